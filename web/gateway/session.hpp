// One player's socket: the terminal's size first, then keys to the game and its screen back,
// until the game ends or the socket closes.
//
// The page sends its terminal's size as a text message, {"cols": C, "rows": R}, first and after
// every resize; keys as binary messages, passed to the game as they are. The game's output goes
// back as binary messages, as it was read. The socket's closing code and reason tell the page how
// it ended: 1000 the game ended, 1001 the server is stopping, 1008 a limit or a message the
// gateway does not take, 1013 no game for now (the reason says why).
#pragma once

#include <array>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "admission.hpp"
#include "ending.hpp"
#include "player_stream.hpp"
#include "pty_game.hpp"
#include "result.hpp"

class Server;

// Who plays: the address a game is counted and logged for, the connection's or the one a trusted
// proxy names, and the connection's port, empty where a proxy named the player (it names no port).
struct Player {
  std::string address;
  std::string port;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  using Socket = boost::beast::websocket::stream<gateway::PlayerStream>;
  using Clock = std::chrono::steady_clock;

  Session(Server& server, boost::beast::tcp_stream stream, Counted connection, Player player);
  ~Session();

  // Completes the WebSocket handshake of request, then plays.
  void start(boost::beast::http::request<boost::beast::http::empty_body> request);

  // Ends the game and tells the page that the server is stopping.
  void stop();
  // Kills the game and drops the socket: for a stop that has waited long enough.
  void kill();

 private:
  // Where a session is: it only ever moves on, in this order, though it may skip steps.
  enum class Phase {
    Opening,       // the WebSocket handshake
    AwaitingSize,  // admitted to a game: the page's terminal size comes first
    Starting,      // the game is being started
    Playing,
    Closing,     // the closing handshake is under way
    SocketGone,  // the connection is closed; the game, if any, is being ended
    Finished,    // logged and counted out
  };

  void onAccepted(boost::system::error_code error);
  void readFirst();
  void onFirst(boost::system::error_code error);
  void startGame(TerminalSize size);
  void onGame(Result<std::unique_ptr<PtyGame>> game);
  void readKeys();
  void onKeys(boost::system::error_code error);
  void writeKeys();
  void readScreen();
  void onScreen(boost::system::error_code error, std::size_t bytes);
  void onGameEnded();
  // A line the game wrote on its standard error, for the log.
  void relay(const std::string& line) const;
  // Sets how the session ended, unless something ended it already.
  void end(Ending ending);
  // Sends the closing frame for how the session ended; reason, if given, in place of its own.
  void closeSocket(Ending ending, std::string_view reason = {});
  void socketDone(boost::system::error_code error);
  void endGame();
  void finish();
  void log() const;
  // Drops the socket at once, without a closing handshake.
  void abandon(Ending ending);
  // Ends the game, past its run time.
  void timeOut();

  Server& server_;
  Socket socket_;
  Counted connection_;
  Player player_;
  std::optional<Counted> seat_;  // the game's place among the limits, once admitted
  boost::beast::flat_buffer keys_;
  // As much as one read takes from the terminal: its line discipline hands over at most 4 KiB.
  std::array<char, 4096> screen_;
  boost::asio::steady_timer timer_;  // the first message's deadline, then a game's grace period
  // Each send to the page must end within the idle timeout: a page that reads nothing for that
  // long is dropped. (Not the stream's own timeout, which covers the reads of keys too.)
  boost::asio::steady_timer send_deadline_;
  boost::asio::steady_timer run_deadline_;  // the game's end, whatever it does
  std::unique_ptr<PtyGame> game_;
  std::chrono::system_clock::time_point started_;
  Clock::time_point started_monotonic_;
  Phase phase_ = Phase::Opening;
  Ending ending_ = Ending::Undecided;
  int page_code_ = 0;  // the closing code of a page that closed the socket
};
