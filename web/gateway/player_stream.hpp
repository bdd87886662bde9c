// The connection under a game's WebSocket, with a closing of its own. Beast's own, after it has
// sent a closing frame and shut down its side, stops at the first bytes it reads, so a page still
// sending (a frame over the size limit, say) gets a reset that can overtake the closing frame:
// the page then sees a dropped connection instead of its closing code. Here the connection waits
// for the page to close, reading and dropping what it still sends up to a bound, for at most the
// closing handshake's time.
#pragma once

#include <array>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <chrono>
#include <memory>

namespace gateway {

// What a page may still send after its closing frame, read and dropped; past it, the connection
// only waits. Eight pages sending a megabyte each cost the gateway less than a megabyte of reading.
inline constexpr std::size_t kDrainMost = 64 * 1024;
// How long a closing waits for the page.
inline constexpr std::chrono::seconds kCloseTimeout{3};

class PlayerStream : public boost::beast::tcp_stream {
 public:
  explicit PlayerStream(boost::beast::tcp_stream&& stream)
      : boost::beast::tcp_stream(std::move(stream)) {}
};

template <class Handler>
class Teardown : public std::enable_shared_from_this<Teardown<Handler>> {
 public:
  Teardown(boost::asio::ip::tcp::socket& socket, Handler handler)
      : socket_(socket), handler_(std::move(handler)), timer_(socket.get_executor()) {}

  void start() {
    boost::system::error_code ignored;
    socket_.shutdown(boost::asio::socket_base::shutdown_send, ignored);
    timer_.expires_after(kCloseTimeout);
    timer_.async_wait(
        [self = this->shared_from_this()](boost::system::error_code) { self->finish(); });
    drain();
  }

 private:
  void drain() {
    if (taken_ >= kDrainMost) return;
    socket_.async_read_some(
        boost::asio::buffer(dropped_),
        [self = this->shared_from_this()](boost::system::error_code e, std::size_t n) {
          if (self->done_) return;
          if (e) return self->finish();  // the page has closed, or gone
          self->taken_ += n;
          self->drain();
        });
  }

  void finish() {
    if (done_) return;
    done_ = true;
    timer_.cancel();
    boost::system::error_code ignored;
    socket_.close(ignored);
    handler_(boost::system::error_code{});
  }

  boost::asio::ip::tcp::socket& socket_;
  Handler handler_;
  boost::asio::steady_timer timer_;
  std::array<char, 2048> dropped_;
  std::size_t taken_ = 0;
  bool done_ = false;
};

template <class Handler>
void async_teardown(boost::beast::role_type, PlayerStream& stream, Handler&& handler) {
  std::make_shared<Teardown<std::decay_t<Handler>>>(stream.socket(), std::forward<Handler>(handler))
      ->start();
}

inline void teardown(boost::beast::role_type, PlayerStream& stream,
                     boost::system::error_code& error) {
  stream.socket().shutdown(boost::asio::socket_base::shutdown_both, error);
  stream.socket().close(error);
}

}  // namespace gateway
