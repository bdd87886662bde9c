#include "session.hpp"

#include <signal.h>

#include <boost/asio/write.hpp>
#include <boost/beast/websocket/error.hpp>
#include <cstdio>
#include <ctime>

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

Session::Session(Server& server, beast::tcp_stream stream, ConnectionCount count)
    : server_(server),
      socket_(gateway::PlayerStream(std::move(stream))),
      count_(std::move(count)),
      // Room beyond the largest message, so that a message split into frames meets the size
      // limit (1009) before the buffer's own, which would close the socket without a word.
      keys_(2 * kMaxMessage),
      timer_(server.io()),
      ending_{websocket::close_code::normal, "the game ended"} {}

Session::~Session() {
  // Every way out goes through finish(); should one not, the server must not keep a pointer here.
  if (admitted_) {
    server_.admission().release(count_.address());
    server_.remove(this);
  }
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
  if (auto refusal = server_.admission().admit(count_.address())) {
    closing_ = true;
    socket_.async_close({websocket::close_code::try_again_later, *refusal},
                        [self = shared_from_this()](error_code) {});
    return;
  }
  admitted_ = true;
  server_.add(this);
  timer_.expires_after(kFirstMessage);
  timer_.async_wait([self = shared_from_this()](error_code e) {
    if (!e && !self->game_)
      self->closeSocket({websocket::close_code::policy_error, "no terminal size came"});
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
  if (!size || closing_) {
    if (!size)
      closeSocket(
          {websocket::close_code::policy_error, "the first message must be the terminal's size"});
    return readKeys();
  }
  startGame(*size);
}

void Session::startGame(TerminalSize size) {
  PtyGame::start(server_.io(), server_.spawner(), server_.launch(), size,
                 [self = shared_from_this()](std::unique_ptr<PtyGame> game, std::string why) {
                   self->onGame(std::move(game), why);
                 });
}

void Session::onGame(std::unique_ptr<PtyGame> game, const std::string& why) {
  if (!game) {
    Server::log("no game for " + count_.address() + ": " + why);
    closeSocket(
        {websocket::close_code::try_again_later, "no game could be started; try again later"});
    return readKeys();
  }
  game_ = std::move(game);
  started_ = std::chrono::system_clock::now();
  started_monotonic_ = Clock::now();
  game_->onEnd([self = shared_from_this()] { self->onGameEnded(); });
  if (closing_ || socket_done_) {
    // The page left, or the server began to stop, while the game started: it ends at once.
    game_->closeTerminal();
    return readKeys();
  }
  readScreen();
  readKeys();
}

void Session::readKeys() {
  socket_.async_read(keys_,
                     [self = shared_from_this()](error_code e, std::size_t) { self->onKeys(e); });
}

void Session::onKeys(error_code error) {
  if (error) return socketDone(error);
  if (!game_ || closing_ || game_->status()) {
    keys_.consume(keys_.size());  // no game to take them
    return readKeys();
  }
  if (socket_.got_text()) {
    const auto data = keys_.cdata();
    const auto size = parseSize({static_cast<const char*>(data.data()), data.size()});
    keys_.consume(keys_.size());
    if (size) {
      game_->resize(*size);
    } else {
      note_ = "a message that is neither keys nor a size";
      closeSocket(
          {websocket::close_code::policy_error, "a message that is neither keys nor a size"});
    }
    return readKeys();
  }
  // Until the game has taken the keys, the socket is not read: a player's keys then wait in the
  // socket, and the page is held back.
  writing_keys_ = true;
  asio::async_write(game_->terminal(), keys_.cdata(),
                    [self = shared_from_this()](error_code e, std::size_t) {
                      self->writing_keys_ = false;
                      self->keys_.consume(self->keys_.size());
                      // EIO: the game has gone, and its keys with it.
                      if (e && e != asio::error::operation_aborted && e.value() != EIO)
                        self->note_ = "the terminal failed: " + e.message();
                      self->readKeys();
                    });
}

void Session::readScreen() {
  game_->terminal().async_read_some(
      asio::buffer(screen_),
      [self = shared_from_this()](error_code e, std::size_t n) { self->onScreen(e, n); });
}

void Session::onScreen(error_code error, std::size_t bytes) {
  if (error) {
    // Cancelled when the game ended with keys waiting (its output is still to be read), or the
    // terminal was given up.
    if (error == asio::error::operation_aborted) {
      if (game_->terminal().is_open()) readScreen();
      return;
    }
    // EIO: no process holds the terminal any more.
    screen_ended_ = true;
    if (game_->status()) closeSocket(ending_);
    return;
  }
  sending_since_ = Clock::now();
  socket_.async_write(asio::buffer(screen_.data(), bytes),
                      [self = shared_from_this()](error_code e, std::size_t) {
                        self->sending_since_.reset();
                        if (!e) self->readScreen();
                      });
}

void Session::onGameEnded() {
  if (socket_done_) return finish();
  // Keys the game never read would wait for ever: the kernel reports a terminal whose game has
  // gone as always writable, and always full.
  if (writing_keys_) game_->terminal().cancel();
  if (screen_ended_) closeSocket(ending_);
}

void Session::closeSocket(Ending ending) {
  if (closing_) return;
  closing_ = true;
  if (ending.code == websocket::close_code::normal && note_ == "the page left")
    note_ = "the game ended";
  socket_.async_close({ending.code, ending.reason}, [self = shared_from_this()](error_code) {});
}

void Session::socketDone(error_code error) {
  if (socket_done_) return;
  socket_done_ = true;
  timer_.cancel();
  if (note_ == "the page left") {
    // Closed otherwise than by the gateway: by the page, or for a message over the size limit
    // (1009). The code says which; the page's reason, if any, is its own text and stays out of
    // the log.
    int code = 1006;
    if (error == websocket::error::closed) code = socket_.reason().code;
    if (error == websocket::error::message_too_big) code = websocket::close_code::too_big;
    note_ = "the connection closed with code " + std::to_string(code);
  }
  if (game_ && !game_->status()) {
    game_->closeTerminal();
    timer_.expires_after(kEndGrace);
    timer_.async_wait([self = shared_from_this()](error_code e) {
      if (!e) self->game_->signal(SIGKILL);
    });
  }
  finish();
}

void Session::finish() {
  if (finished_ || !socket_done_ || (game_ && !game_->status())) return;
  finished_ = true;
  timer_.cancel();
  if (game_) log();
  if (admitted_) {
    admitted_ = false;
    server_.admission().release(count_.address());
    server_.remove(this);
  }
}

Session::Clock::duration Session::stalledFor(Clock::time_point now) const {
  return sending_since_ ? now - *sending_since_ : Clock::duration::zero();
}

bool Session::pastRunTime(Clock::time_point now) const {
  return game_ && !timed_out_ &&
         now - started_monotonic_ > std::chrono::seconds(server_.settings().run_seconds);
}

void Session::abandon(const char* why) {
  note_ = why;
  error_code ignored;
  beast::get_lowest_layer(socket_).socket().close(ignored);
  // The socket may have no read waiting to learn of it: one waits for the game to take keys.
  socketDone(asio::error::operation_aborted);
}

void Session::timeOut() {
  timed_out_ = true;
  ending_ = {websocket::close_code::policy_error, "the game ran out of time"};
  note_ = ending_.reason;
  game_->signal(SIGHUP);
  timer_.expires_after(kEndGrace);
  timer_.async_wait([self = shared_from_this()](error_code e) {
    if (!e) self->game_->signal(SIGKILL);
  });
}

void Session::stop() {
  note_ = "the server stopped";
  ending_ = {websocket::close_code::going_away, ""};
  closeSocket(ending_);
}

void Session::kill() {
  if (game_) game_->signal(SIGKILL);
}

void Session::log() const {
  const auto duration = std::chrono::duration<double>(Clock::now() - started_monotonic_);
  const auto ended =
      started_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(duration);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", duration.count());
  Server::log("game " + std::to_string(game_->pid()) + " for " + count_.address() + ": " +
              stamp(started_) + " to " + stamp(ended) + ", " + seconds + " s, " +
              describeStatus(game_->status()) + ", " + note_);
}
