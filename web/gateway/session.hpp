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

#include "admission.hpp"
#include "player_stream.hpp"
#include "pty_game.hpp"

class Server;

class Session : public std::enable_shared_from_this<Session> {
 public:
  using Socket = boost::beast::websocket::stream<gateway::PlayerStream>;
  using Clock = std::chrono::steady_clock;

  Session(Server& server, boost::beast::tcp_stream stream, ConnectionCount count);
  ~Session();

  // Completes the WebSocket handshake of request, then plays.
  void start(boost::beast::http::request<boost::beast::http::empty_body> request);

  // For the server's watch: how long a send has waited for the page to read, zero when none waits.
  Clock::duration stalledFor(Clock::time_point now) const;
  bool pastRunTime(Clock::time_point now) const;
  // Drops the socket at once, without a closing handshake: for a page that stopped reading.
  void abandon(const char* why);
  // Ends the game, past its run time.
  void timeOut();
  // Ends the game and tells the page that the server is stopping.
  void stop();
  void kill();

 private:
  struct Ending {
    boost::beast::websocket::close_code code;
    const char* reason;
  };

  void onAccepted(boost::system::error_code error);
  void readFirst();
  void onFirst(boost::system::error_code error);
  void startGame(TerminalSize size);
  void onGame(std::unique_ptr<PtyGame> game, const std::string& why);
  void readKeys();
  void onKeys(boost::system::error_code error);
  void readScreen();
  void onScreen(boost::system::error_code error, std::size_t bytes);
  void onGameEnded();
  void closeSocket(Ending ending);
  void socketDone(boost::system::error_code error);
  void finish();
  void log() const;

  Server& server_;
  Socket socket_;
  ConnectionCount count_;
  boost::beast::flat_buffer keys_;
  // As much as one read takes from the terminal: its line discipline hands over at most 4 KiB.
  std::array<char, 4096> screen_;
  boost::asio::steady_timer timer_;  // the first message's deadline, then a game's grace period
  std::unique_ptr<PtyGame> game_;
  std::chrono::system_clock::time_point started_;
  Clock::time_point started_monotonic_;
  std::optional<Clock::time_point> sending_since_;
  Ending ending_;
  std::string note_ = "the page left";  // for the log: how the session ended
  bool admitted_ = false;
  bool writing_keys_ = false;
  bool screen_ended_ = false;  // the game has closed its terminal
  bool closing_ = false;
  bool socket_done_ = false;
  bool finished_ = false;
  bool timed_out_ = false;
};
