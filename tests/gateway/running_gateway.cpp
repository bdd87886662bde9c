/*
 * Starts the gateway binary as a child process, gathers what it writes to standard error, and
 * gives tests HTTP, WebSocket and raw TCP clients for it. RunningGateway forks the child through
 * startGateway, and a reader thread drains the pipe into a log under a mutex, which waitForLog
 * polls. The HTTP and WebSocket clients each run an io context of their own in the calling thread
 * until a handler sets a flag. stop and the destructor end the child before they join the reader,
 * since the pipe ends only when its last writer has gone.
 */
#include "running_gateway.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/error.hpp>
#include <cerrno>
#include <stdexcept>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// A socket listening on a free port of 127.0.0.1.
int listeningSocket(int& port) {
  // Close-on-exec keeps this descriptor out of the gateway; startGateway hands it over on purpose
  // as descriptor 3. The address has port 0, so bind takes a free port of the kernel's choice and
  // getsockname tells which.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      ::listen(fd, 4096) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size))
    throw std::runtime_error("no free port");
  port = ntohs(address.sin_port);
  return fd;
}

// A port no one listens on at the moment; the gateway binds it a moment later.
int freePort() {
  int port = 0;
  ::close(listeningSocket(port));
  return port;
}

// "LISTEN_PID=" and the number, written without allocating: in the child, between fork and exec.
void writeListenPid(char (&into)[32]) {
  // The digits come out last first and are then copied in reverse: 407 gives 7, 0, 4 and ends as
  // LISTEN_PID=407. The text fits in 32 bytes: 11 for the name and its equals sign, at most 16
  // digits, and the final zero.
  char digits[16];
  int n = 0;
  for (auto pid = static_cast<unsigned long>(::getpid()); n == 0 || pid > 0; pid /= 10)
    digits[n++] = static_cast<char>('0' + pid % 10);
  std::size_t at = 0;
  for (const char* c = "LISTEN_PID="; *c != '\0'; ++c) into[at++] = *c;
  while (n > 0) into[at++] = digits[--n];
  into[at] = '\0';
}

// In the child: a network namespace of its own (in a user namespace, so that no privilege is
// needed), with only a loopback device that is down.
bool isolateNetwork() {
  // A new user namespace is refused to a process with several threads, so this runs in a forked
  // child, which has one.
  return ::unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
}

// The pointers lead into the strings of words, which must stay alive and unchanged until execve
// has read them.
std::vector<char*> argvOf(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Everything fd gives until its end; then closes it.
std::string readAll(int fd) {
  std::string all;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    all.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return all;
}

// Runs the io context until done is set; every operation the tests start has a deadline.
void runUntil(asio::io_context& io, const bool& done) {
  // A context that once ran out of work stays stopped, and without this run_one would return 0 at
  // once.
  io.restart();
  while (!done && io.run_one() > 0) {
  }
}

// The gateway started with these arguments: its standard error into errors, and, when passed is
// a socket, that socket passed as systemd passes one.
pid_t startGateway(const std::vector<std::string>& arguments, int passed, long open_files,
                   bool own_network, int errors, int out = -1) {
  // Everything that allocates is done before the fork: the test process may have other threads,
  // and an allocator lock one of them held would stay held for good in the child.
  std::vector<std::string> words{TRAPWALK_WEB_BIN};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = argvOf(words);
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry(*variable);
    // LISTEN_ variables the test itself inherited would tell the gateway of sockets it was not
    // given.
    if (!entry.starts_with("LISTEN_")) environment.emplace_back(entry);
  }
  if (passed >= 0) environment.emplace_back("LISTEN_FDS=1");
  std::vector<char*> envp = argvOf(environment);
  // Its place in the list is taken now, before the closing null, but the child fills it in, for
  // only there is the right pid known.
  char listen_pid[32] = "";
  if (passed >= 0) envp.insert(envp.end() - 1, listen_pid);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::dup2(errors, STDERR_FILENO);
  if (out >= 0) ::dup2(out, STDOUT_FILENO);
  // The standard streams are already copied by now, so descriptor 3 may be overwritten even if it
  // was one of the pipes.
  if (passed >= 0) {
    // dup2 of a descriptor onto itself does nothing and would leave close-on-exec set, so the flag
    // is cleared by hand; any other number gets a copy without the flag.
    if (passed == 3) ::fcntl(3, F_SETFD, 0);
    ::dup2(passed, 3);
    writeListenPid(listen_pid);
  }
  if (open_files > 0) {
    const rlimit limit{static_cast<rlim_t>(open_files), static_cast<rlim_t>(open_files)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  // A passed socket still takes the tests' connections, for it stays in the network namespace it
  // was made in. Status 126 tells a failed isolation from 127, a failed exec.
  if (own_network && !isolateNetwork()) ::_exit(126);
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

// The gateway's listening address.
tcp::endpoint endpointOf(const RunningGateway& gateway) {
  return {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(gateway.port())};
}

// Opens socket to connect from the loopback address `from`.
bool openFrom(tcp::socket& socket, const std::string& from) {
  error_code error;
  socket.open(tcp::v4(), error);
  // Port 0 leaves the local port to the kernel. On Linux every 127.x.y.z address is local, so one
  // machine can play many players.
  if (!error) socket.bind({asio::ip::make_address(from), 0}, error);
  return !error;
}

}  // namespace

std::vector<std::string> echoGame() {
  return {"/bin/sh", "-c",
          "echo ready; while read -r line; do [ \"$line\" = end ] && exit 0; "
          "echo \"got $line\"; done"};
}

bool canIsolateNetwork() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(isolateNetwork() ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Finished runGateway(const std::vector<std::string>& arguments, int passed) {
  int out[2], errors[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(errors, O_CLOEXEC) != 0)
    throw std::runtime_error("no pipe");
  const pid_t pid = startGateway(arguments, passed, 0, false, errors[1], out[1]);
  ::close(out[1]);
  ::close(errors[1]);
  // The write ends are closed by now, or the reads below would never see the end of the pipes. The
  // thread fills in status while this one fills in out and err, and the join comes before the
  // result is returned.
  Finished finished;
  // A gateway that does not end by itself ends here, and fails the test.
  std::thread watch([pid, &finished] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int raw = 0;
    while (::waitpid(pid, &raw, WNOHANG) == 0) {
      // The kill does not leave the loop: waitpid must still collect the process, whose status is
      // then 128 + 9 = 137.
      if (std::chrono::steady_clock::now() > deadline) ::kill(pid, SIGKILL);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    finished.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  });
  finished.out = readAll(out[0]);
  finished.err = readAll(errors[0]);
  watch.join();
  return finished;
}

RunningGateway::RunningGateway(GatewaySetup setup) {
  const int listening = setup.listen == Listen::Passed ? listeningSocket(port_) : -1;
  if (listening < 0) port_ = freePort();
  std::vector<std::string> arguments{"--port", std::to_string(port_), "--page", page_.path()};
  arguments.insert(arguments.end(), setup.options.begin(), setup.options.end());
  arguments.push_back("--");
  arguments.insert(arguments.end(), setup.game.begin(), setup.game.end());
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  pid_ = startGateway(arguments, listening, setup.open_files, setup.own_network, errors[1]);
  ::close(errors[1]);
  // The gateway has its own copy. One kept open here would leave the port taking connections after
  // the gateway has ended.
  if (listening >= 0) ::close(listening);
  // Draining starts at once, so a gateway that logs a lot does not block on a full pipe.
  reader_ = std::thread([this, fd = errors[0]] { readLog(fd); });
  EXPECT_TRUE(waitForLog("trapwalk-web: serving")) << "the gateway did not start:\n" << log();
}

RunningGateway::~RunningGateway() {
  // A status_ of 0 or more means stop has collected the process; its pid may since belong to
  // another, so it is not signalled.
  if (status_ < 0 && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // The thread uses log_ and log_lock_, so it must end before they are destroyed; destroying a
  // joinable std::thread would also terminate the test program.
  if (reader_.joinable()) reader_.join();
}

void RunningGateway::readLog(int fd) {
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // Held only for the append and not across the blocking read, so log can be called while the
    // gateway is silent.
    const std::lock_guard<std::mutex> hold(log_lock_);
    log_.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
}

std::string RunningGateway::log() const {
  const std::lock_guard<std::mutex> hold(log_lock_);
  return log_;
}

bool RunningGateway::waitForLog(std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The whole log is searched afresh each time, so text written before the call counts at once.
  while (log().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void RunningGateway::beginStop() {
  if (status_ < 0) ::kill(pid_, SIGTERM);
}

int RunningGateway::stop() {
  if (status_ >= 0) return status_;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int raw = 0;
  while (::waitpid(pid_, &raw, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the gateway still ran 30 s after SIGTERM";
      ::kill(pid_, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  if (reader_.joinable()) reader_.join();
  return status_;
}

HttpReply httpGet(const RunningGateway& gateway, const std::string& target,
                  const HeaderList& headers, const std::string& from) {
  asio::io_context io;
  beast::tcp_stream stream(io);
  HttpReply reply;
  error_code error;
  if (!openFrom(stream.socket(), from)) return reply;
  http::request<http::empty_body> request(http::verb::get, target, 11);
  request.set(http::field::host, gateway.host());
  for (const auto& [name, value] : headers) request.set(name, value);
  http::response<http::string_body> response;
  beast::flat_buffer buffer;
  bool done = false;
  // One deadline for connect, write and read together; when it passes, the pending operation ends
  // with an error and its handler sets done.
  stream.expires_after(std::chrono::seconds(3));
  stream.async_connect(endpointOf(gateway), [&](error_code e) {
    if (e) return void(done = true);
    http::async_write(stream, request, [&](error_code e, std::size_t) {
      if (e) return void(done = true);
      http::async_read(stream, buffer, response, [&](error_code e, std::size_t) {
        error = e;
        done = true;
      });
    });
  });
  runUntil(io, done);
  if (response.result_int() == 0 || (error && error != http::error::end_of_stream)) return reply;
  reply.status = static_cast<int>(response.result_int());
  for (const auto& field : response)
    reply.headers[std::string(field.name_string())] = field.value();
  reply.body = response.body();
  return reply;
}

GameSocket::GameSocket(const RunningGateway& gateway, Options options) : ws_(io_) {
  auto& lowest = beast::get_lowest_layer(ws_);
  if (!openFrom(lowest.socket(), options.from))
    throw std::runtime_error("cannot connect from " + options.from);
  // Set before connecting, because the window scale is agreed in the TCP handshake and depends on
  // this size.
  if (options.receive_buffer > 0)
    lowest.socket().set_option(asio::socket_base::receive_buffer_size(options.receive_buffer));
  const std::string origin = options.origin.empty() ? gateway.origin() : options.origin;
  ws_.set_option(websocket::stream_base::decorator(
      [origin, headers = options.headers](websocket::request_type& request) {
        request.set(http::field::origin, origin);
        for (const auto& [name, value] : headers) request.insert(name, value);
      }));
  websocket::response_type response;
  bool done = false;
  lowest.expires_after(std::chrono::seconds(10));
  error_code error;
  lowest.async_connect(endpointOf(gateway), [&](error_code e) {
    if (e) return void(done = true);
    ws_.async_handshake(response, gateway.host(), "/game", [&](error_code e) {
      error = e;
      done = true;
    });
  });
  runUntil(io_, done);
  lowest.expires_never();
  if (error) {
    // A refusal answers with its status; a connection that failed has none.
    refusal_ =
        error == websocket::error::upgrade_declined ? static_cast<int>(response.result_int()) : -1;
    closed_ = true;
    return;
  }
  ws_.binary(true);
  ws_.auto_fragment(options.frame_bytes > 0);
  if (options.frame_bytes > 0) ws_.write_buffer_bytes(options.frame_bytes);
  if (options.send_size)
    sendText("{\"cols\": " + std::to_string(options.cols) +
             ", \"rows\": " + std::to_string(options.rows) + "}");
}

std::ostream& operator<<(std::ostream& out, const Closing& closing) {
  return out << closing.code << " '" << closing.reason << "'";
}

bool GameSocket::readOne(std::chrono::seconds limit) {
  if (closed_) return false;
  bool done = false;
  error_code error;
  beast::get_lowest_layer(ws_).expires_after(limit);
  ws_.async_read(buffer_, [&](error_code e, std::size_t) {
    error = e;
    done = true;
  });
  runUntil(io_, done);
  if (!error) {
    output_ += beast::buffers_to_string(buffer_.data());
    // The buffer would otherwise keep this message, and the next read would add to it and put it
    // in output_ twice.
    buffer_.consume(buffer_.size());
    return true;
  }
  // A read that ran out of time ends here too, since the expired deadline has closed the stream
  // beneath; closing_ then keeps code 0.
  closed_ = true;
  // A closing frame read counts, even when the answer to it can no longer be sent.
  if (error == websocket::error::closed || ws_.reason().code != websocket::close_code::none) {
    closing_ = {ws_.reason().code, std::string(ws_.reason().reason.c_str())};
  } else if (error != beast::error::timeout) {
    closing_ = {1006, ""};
  }
  return false;
}

bool GameSocket::waitFor(std::string_view text, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (output_.find(text) == std::string::npos) {
    // Whole seconds, rounded down: of a limit of 10 the first read gets 9. The wait gives up when
    // less than one is left.
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !readOne(left)) return false;
  }
  return true;
}

void GameSocket::sendKeys(std::string_view keys) {
  ws_.binary(true);
  error_code ignored;
  ws_.write(asio::buffer(keys.data(), keys.size()), ignored);
}

void GameSocket::sendText(std::string_view text) {
  ws_.text(true);
  error_code ignored;
  ws_.write(asio::buffer(text.data(), text.size()), ignored);
  ws_.binary(true);
}

Closing GameSocket::closing(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!closed_) {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    readOne(left);
  }
  return closing_;
}

void GameSocket::close(int code) {
  bool done = false;
  // The closing handshake discards messages that arrive before the gateway's closing frame, so
  // they do not reach output_, and closing_ is left as it was.
  beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(10));
  ws_.async_close(websocket::close_reason(static_cast<std::uint16_t>(code)),
                  [&](error_code) { done = true; });
  runUntil(io_, done);
  closed_ = true;
}

void GameSocket::drop() {
  error_code ignored;
  beast::get_lowest_layer(ws_).socket().close(ignored);
  closed_ = true;
}

Exchange exchangeBytes(const RunningGateway& gateway, std::string_view bytes,
                       std::chrono::milliseconds quiet) {
  const BareConnection connection(gateway, "127.0.0.1");
  Exchange exchange;
  // MSG_NOSIGNAL turns a write to a closed connection into an error; the default SIGPIPE would end
  // the test program.
  if (::send(connection.fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(bytes.size()))
    return exchange;
  for (;;) {
    pollfd ready{connection.fd(), POLLIN, 0};
    // The silence is timed anew for each chunk: with 500 ms, bytes that come at 400 ms extend the
    // wait to 900 ms.
    if (::poll(&ready, 1, static_cast<int>(quiet.count())) != 1) return exchange;
    char chunk[4096];
    const ssize_t got = ::recv(connection.fd(), chunk, sizeof chunk, 0);
    if (got <= 0) {
      exchange.closed = true;
      return exchange;
    }
    exchange.received.append(chunk, static_cast<std::size_t>(got));
  }
}

BareConnection::BareConnection(const RunningGateway& gateway, const std::string& from)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  ::inet_pton(AF_INET, from.c_str(), &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<std::uint16_t>(gateway.port()));
  remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0)
    throw std::runtime_error("cannot connect from " + from);
}

BareConnection::~BareConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool BareConnection::closedByGateway() const {
  pollfd ready{fd_, POLLIN | POLLRDHUP, 0};
  // A zero timeout asks about this moment and does not wait; poll reports errors and hang-ups
  // unasked, so a reset counts.
  return ::poll(&ready, 1, 0) == 1;
}
