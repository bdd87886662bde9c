// The built gateway as a player meets it: a process of its own on a free port of 127.0.0.1, its
// log collected, and plain clients for its page and its game sockets.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <chrono>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "page_folder.hpp"

// A game for the tests, on the terminal the gateway gives it: says "ready", then echoes each line
// it reads as "got LINE" until it reads "end".
std::vector<std::string> echoGame();

// How the gateway comes by its listening socket.
enum class Listen {
  Passed,  // made by the test and passed as systemd passes one (LISTEN_FDS)
  Itself,  // bound by the gateway to --port
};

struct GatewaySetup {
  std::vector<std::string> options{};          // the gateway's own, before --
  std::vector<std::string> game = echoGame();  // after --
  long open_files = 0;                         // its RLIMIT_NOFILE; 0: the test's own
  Listen listen = Listen::Passed;
  bool own_network = false;  // run in a network namespace of its own, with no way out
};

// Whether this machine lets a test give a process a network namespace of its own.
bool canIsolateNetwork();

struct Finished {
  int status = -1;  // 128 + N for signal N
  std::string out, err;
};

// Runs the gateway with these arguments until it ends by itself (after --help, or a refusal of
// its command line or its socket); passed, if not -1, is a socket passed as systemd passes one.
Finished runGateway(const std::vector<std::string>& arguments, int passed = -1);

class RunningGateway {
 public:
  // Starts the gateway and waits until it serves; a gateway that does not fails the test.
  explicit RunningGateway(GatewaySetup setup = {});
  ~RunningGateway();
  RunningGateway(const RunningGateway&) = delete;
  RunningGateway& operator=(const RunningGateway&) = delete;

  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  // The Host a browser sends for the page on 127.0.0.1, and the page's own origin.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string origin() const { return "http://" + host(); }

  // Its standard error so far.
  std::string log() const;
  // Waits until the log holds text; false when it still does not after limit.
  bool waitForLog(std::string_view text,
                  std::chrono::milliseconds limit = std::chrono::seconds(10));
  // SIGTERM, then its exit status once it has ended (128 + N for signal N).
  int stop();
  // SIGTERM only: the gateway begins to stop.
  void beginStop();

 private:
  void readLog(int fd);

  PageFolder page_;
  int port_ = 0;
  pid_t pid_ = -1;
  int status_ = -1;
  mutable std::mutex log_lock_;
  std::string log_;
  std::thread reader_;
};

struct HttpReply {
  int status = 0;  // 0: no answer came
  std::map<std::string, std::string> headers;
  std::string body;
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One GET of target on a new connection from the loopback address `from`, with these headers (a
// Host for the gateway unless they name one).
HttpReply httpGet(const RunningGateway& gateway, const std::string& target,
                  const HeaderList& headers = {}, const std::string& from = "127.0.0.1");

// How a game's socket ended: its closing code and reason; 1006 when it closed without either.
struct Closing {
  int code = 0;
  std::string reason;
  bool operator==(const Closing&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Closing& closing);

// A game's socket as the page holds it: opened from `from` with the page's origin unless told
// another, then the terminal's size, then keys; everything the game writes is collected.
class GameSocket {
 public:
  struct Options {
    std::string from = "127.0.0.1";
    std::string origin{};  // empty: the gateway's own
    HeaderList headers{};  // more headers for the handshake
    int cols = 80, rows = 24;
    bool send_size = true;
    int receive_buffer = 0;       // bytes of the socket's receive buffer; 0: the kernel's own
    std::size_t frame_bytes = 0;  // a message split into frames of this size; 0: one frame
  };
  GameSocket(const RunningGateway& gateway, Options options);
  explicit GameSocket(const RunningGateway& gateway) : GameSocket(gateway, Options{}) {}

  // Whether the handshake succeeded; if not, the HTTP status of the refusal (-1 if none came).
  bool opened() const { return refusal_ == 0; }
  int refusal() const { return refusal_; }

  // Reads until the game's output holds text; false if the socket closed or nothing came first.
  bool waitFor(std::string_view text, std::chrono::seconds limit = std::chrono::seconds(10));
  const std::string& output() const { return output_; }
  void sendKeys(std::string_view keys);
  void sendText(std::string_view text);
  // Reads until the socket closes and says how; a socket still open after limit counts as 0.
  Closing closing(std::chrono::seconds limit = std::chrono::seconds(15));
  // Closes it from the page's side with code and waits for the gateway's answer.
  void close(int code);
  // Drops the connection without a closing handshake, as a page that vanishes does.
  void drop();

 private:
  bool readOne(std::chrono::seconds limit);

  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::flat_buffer buffer_;
  std::string output_;
  int refusal_ = 0;
  bool closed_ = false;
  Closing closing_;
};

// What a client sending these raw bytes on a new connection reads back: everything until the
// gateway closes the connection, or until it has been silent for `quiet`.
struct Exchange {
  std::string received;
  bool closed = false;  // the gateway closed the connection
};
Exchange exchangeBytes(const RunningGateway& gateway, std::string_view bytes,
                       std::chrono::milliseconds quiet = std::chrono::milliseconds(1500));

// A bare TCP connection to the gateway from `from`, which sends nothing: what a client that
// only holds connections opens. Closed when it goes.
class BareConnection {
 public:
  BareConnection(const RunningGateway& gateway, const std::string& from);
  ~BareConnection();
  BareConnection(BareConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  BareConnection(const BareConnection&) = delete;
  // Whether the gateway has closed it (an end of file or a reset waits to be read).
  bool closedByGateway() const;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};
