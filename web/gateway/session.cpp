#include "session.hpp"

#include <signal.h>

#include <boost/asio/write.hpp>
#include <boost/beast/websocket/error.hpp>
#include <cstdio>
#include <ctime>
#include <vector>

#include "server.hpp"
#include "size_message.hpp"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using boost::system::error_code;

namespace {

// A page sends its size at once; a socket that does not within this time is closed.
constexpr std::chrono::seconds kFirstMessage{10};
// How long a game asked to end may take over it before it is killed.
constexpr std::chrono::seconds kEndGrace{2};
// Larger messages close the socket with 1009: a few keys, or a size, are far smaller.
constexpr std::size_t kMaxMessage = 4096;

std::string stamp(std::chrono::system_clock::time_point when) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

Session::Session(Server& server, beast::tcp_stream stream, Counted connection, Player player)
    : server_(server),
      socket_(gateway::PlayerStream(std::move(stream))),
      connection_(std::move(connection)),
      player_(std::move(player)),
      // Room beyond the largest message, so that a message split into frames meets the size
      // limit (1009) before the buffer's own, which would close the socket without a word.
      keys_(2 * kMaxMessage),
      timer_(server.io()),
      send_deadline_(server.io()),
      run_deadline_(server.io()) {}

Session::~Session() {
  // Every way out goes through finish(); should one not, the server must not keep a pointer here.
  if (seat_) server_.remove(this);
}

void Session::start(beast::http::request<beast::http::empty_body> request) {
  beast::get_lowest_layer(socket_).expires_never();
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = gateway::kCloseTimeout;
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  socket_.set_option(timeouts);
  socket_.set_option(websocket::stream_base::decorator(
      // Beast names itself and its version unless told a name.
      [](websocket::response_type& response) {
        response.set(beast::http::field::server, "trapwalk-web");
      }));
  socket_.read_message_max(kMaxMessage);
  socket_.auto_fragment(false);
  socket_.binary(true);
  socket_.async_accept(request, [self = shared_from_this()](error_code e) { self->onAccepted(e); });
}

void Session::onAccepted(error_code error) {
  if (error) return;  // the connection goes with the session
  auto seat = server_.admission().admit(player_.address);
  if (!seat) return closeSocket(Ending::Refused, seat.why());
  seat_ = std::move(*seat);
  server_.add(this);
  phase_ = Phase::AwaitingSize;
  timer_.expires_after(kFirstMessage);
  timer_.async_wait([self = shared_from_this()](error_code e) {
    if (!e && self->phase_ == Phase::AwaitingSize) self->closeSocket(Ending::NoSize);
  });
  readFirst();
}

void Session::readFirst() {
  socket_.async_read(keys_,
                     [self = shared_from_this()](error_code e, std::size_t) { self->onFirst(e); });
}

void Session::onFirst(error_code error) {
  timer_.cancel();
  if (error) return socketDone(error);
  const auto data = keys_.cdata();
  const auto size = socket_.got_text()
                        ? parseSize({static_cast<const char*>(data.data()), data.size()})
                        : std::nullopt;
  keys_.consume(keys_.size());
  // Closing already: no size came in time, or the server is stopping.
  if (phase_ != Phase::AwaitingSize) return readKeys();
  if (!size) {
    closeSocket(Ending::NotASize);
    return readKeys();
  }
  startGame(*size);
}

void Session::startGame(TerminalSize size) {
  phase_ = Phase::Starting;
  // The game names its player in its record by these: on a terminal, it has no peer to ask.
  std::vector<std::string> client{"TRAPWALK_CLIENT_ADDR=" + player_.address};
  if (!player_.port.empty()) client.push_back("TRAPWALK_CLIENT_PORT=" + player_.port);
  PtyGame::start(server_.io(), server_.spawner(),
                 std::make_shared<const Launch>(server_.launch().with(client)), size,
                 [self = shared_from_this()](Result<std::unique_ptr<PtyGame>> game) {
                   self->onGame(std::move(game));
                 });
}

void Session::onGame(Result<std::unique_ptr<PtyGame>> game) {
  if (!game) {
    Server::log("no game for " + player_.address + ": " + game.why());
    closeSocket(Ending::NoGame);
    return readKeys();
  }
  game_ = std::move(*game);
  started_ = std::chrono::system_clock::now();
  started_monotonic_ = Clock::now();
  game_->watch([this](const std::string& line) { relay(line); },
               [self = shared_from_this()] { self->onGameEnded(); });
  run_deadline_.expires_after(std::chrono::seconds(server_.settings().run_seconds));
  run_deadline_.async_wait([self = shared_from_this()](error_code e) {
    if (!e) self->timeOut();
  });
  if (phase_ >= Phase::Closing) {
    // The server began to stop while the game started: it ends at once.
    endGame();
    return readKeys();
  }
  phase_ = Phase::Playing;
  readScreen();
  readKeys();
}

void Session::readKeys() {
  socket_.async_read(keys_,
                     [self = shared_from_this()](error_code e, std::size_t) { self->onKeys(e); });
}

void Session::onKeys(error_code error) {
  if (error) return socketDone(error);
  if (phase_ != Phase::Playing || game_->status()) {
    keys_.consume(keys_.size());  // no game to take them
    return readKeys();
  }
  if (!socket_.got_text()) return writeKeys();
  const auto data = keys_.cdata();
  const auto size = parseSize({static_cast<const char*>(data.data()), data.size()});
  keys_.consume(keys_.size());
  if (size) {
    game_->resize(*size);
  } else {
    closeSocket(Ending::BadMessage);
  }
  readKeys();
}

void Session::writeKeys() {
  // Until the game has taken the keys, the socket is not read: a player's keys then wait in the
  // socket, and the page is held back.
  asio::async_write(game_->terminal(), keys_.cdata(),
                    [self = shared_from_this()](error_code e, std::size_t) {
                      self->keys_.consume(self->keys_.size());
                      // EIO: the game has gone, and its keys with it.
                      if (e && e != asio::error::operation_aborted && e.value() != EIO)
                        self->end(Ending::TerminalFailed);
                      self->readKeys();
                    });
}

void Session::readScreen() {
  game_->terminal().async_read_some(
      asio::buffer(screen_),
      [self = shared_from_this()](error_code e, std::size_t n) { self->onScreen(e, n); });
}

void Session::onScreen(error_code error, std::size_t bytes) {
  // Cancelled when the game ended with keys waiting (its output is still to be read), or the
  // terminal was given up.
  if (error == asio::error::operation_aborted) {
    if (game_->terminal().is_open()) readScreen();
    return;
  }
  // EIO: no process holds the terminal any more, and all it wrote has been sent.
  if (error) return closeSocket(Ending::GameEnded);
  // The page is being told goodbye: what the game still writes goes nowhere.
  if (phase_ >= Phase::Closing) return readScreen();
  send_deadline_.expires_after(std::chrono::seconds(server_.settings().idle_seconds));
  send_deadline_.async_wait([self = shared_from_this()](error_code e) {
    if (!e) self->abandon(Ending::PageStoppedReading);
  });
  socket_.async_write(asio::buffer(screen_.data(), bytes),
                      [self = shared_from_this()](error_code e, std::size_t) {
                        self->send_deadline_.cancel();
                        if (!e) self->readScreen();
                      });
}

void Session::onGameEnded() {
  if (phase_ >= Phase::SocketGone) return finish();
  // Keys the game never read would wait for ever: the kernel reports a terminal whose game has
  // gone as always writable, and always full. The read of its last output starts again.
  game_->terminal().cancel();
}

void Session::relay(const std::string& line) const {
  Server::log("game " + std::to_string(game_->pid()) + ": " + line);
}

void Session::end(Ending ending) {
  if (ending_ == Ending::Undecided) ending_ = ending;
}

void Session::closeSocket(Ending ending, std::string_view reason) {
  end(ending);
  if (phase_ >= Phase::Closing) return;
  phase_ = Phase::Closing;
  const Closing closing = closingOf(ending_);
  const std::string_view text = ending_ == ending && !reason.empty() ? reason : closing.reason;
  socket_.async_close({closing.code, text}, [self = shared_from_this()](error_code) {});
}

void Session::socketDone(error_code error) {
  if (phase_ >= Phase::SocketGone) return;
  phase_ = Phase::SocketGone;
  timer_.cancel();
  send_deadline_.cancel();
  // Closed otherwise than by the gateway, if nothing else ended it: by the page, or for a message
  // over the size limit (1009). The code says which; the page's reason, if any, is its own text
  // and stays out of the log.
  page_code_ = 1006;
  if (error == websocket::error::closed) page_code_ = socket_.reason().code;
  if (error == websocket::error::message_too_big) page_code_ = websocket::close_code::too_big;
  end(Ending::PageClosed);
  if (game_ && !game_->status()) endGame();
  finish();
}

void Session::endGame() {
  game_->closeTerminal();
  timer_.expires_after(kEndGrace);
  timer_.async_wait([self = shared_from_this()](error_code e) {
    if (!e) self->game_->signal(SIGKILL);
  });
}

void Session::finish() {
  if (phase_ != Phase::SocketGone || (game_ && !game_->status())) return;
  phase_ = Phase::Finished;
  timer_.cancel();
  run_deadline_.cancel();
  if (game_) log();
  if (seat_) {
    seat_.reset();
    server_.remove(this);
  }
}

void Session::abandon(Ending ending) {
  end(ending);
  error_code ignored;
  beast::get_lowest_layer(socket_).socket().close(ignored);
  // The socket may have no read waiting to learn of it: one waits for the game to take keys.
  socketDone(asio::error::operation_aborted);
}

void Session::timeOut() {
  end(Ending::RanOutOfTime);
  game_->signal(SIGHUP);
  timer_.expires_after(kEndGrace);
  timer_.async_wait([self = shared_from_this()](error_code e) {
    if (!e) self->game_->signal(SIGKILL);
  });
}

void Session::stop() {
  closeSocket(Ending::ServerStopped);
}

void Session::kill() {
  if (game_) game_->signal(SIGKILL);
  abandon(Ending::ServerStopped);
}

void Session::log() const {
  const auto duration = std::chrono::duration<double>(Clock::now() - started_monotonic_);
  const auto ended =
      started_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", duration.count());
  const GameOutput& output = game_->output();
  // The outcome is the game's to tell; without its record, the gateway knows only how it ended.
  const std::string outcome =
      output.outcome().empty() ? "no record" : "outcome " + output.outcome();
  const std::string left_out = output.leftOut() == 0 ? ""
                                                     : ", " + std::to_string(output.leftOut()) +
                                                           " lines of its output left out";
  Server::log("game " + std::to_string(game_->pid()) + " for " + player_.address + ": " +
              stamp(started_) + " to " + stamp(ended) + ", " + seconds + " s, " +
              describeStatus(game_->status()) + ", " + outcome + ", " +
              describe(ending_, page_code_) + left_out);
}
