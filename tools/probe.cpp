#include "probe.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "console.hpp"
#include "games.hpp"
#include "line_dialogue.hpp"
#include "player_texts.hpp"
#include "rule_texts.hpp"
#include "whole_number.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// A descriptor closed when it goes.
struct Fd {
  explicit Fd(int fd = -1) : fd(fd) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int release() { return std::exchange(fd, -1); }
  int fd;
};

// Everything written to fd from its start.
std::string contents(int fd) {
  std::string text;
  char buffer[1 << 16];
  ::lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

// The game's answers to `lines`, as the line dialogue writes them to a player.
Result<std::string> transcript(const std::string& level, const std::string& lines) {
  const Fd out(::memfd_create("probe-transcript", MFD_CLOEXEC));
  const Fd err(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (out.fd < 0 || err.fd < 0) return systemFailure("memfd_create");
  std::size_t at = 0;
  LineReader in([&lines, &at](char* buffer, std::size_t size) -> long {
    const std::size_t n = std::min(size, lines.size() - at);
    std::memcpy(buffer, lines.data() + at, n);
    at += n;
    return static_cast<long>(n);
  });
  Console io(std::move(in), out.fd, err.fd);
  playGame(io, LevelStart{level, false});
  return contents(out.fd);
}

// Bytes as a message may quote them: at most `most` of them, control bytes escaped.
std::string quoted(std::string_view bytes, std::size_t most = 40) {
  std::string text = "\"";
  for (const char c : bytes.substr(0, most)) {
    if (c == '\n') {
      text += "\\n";
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      text += hex;
    } else {
      text += c;
    }
  }
  return text + (bytes.size() > most ? "...\"" : "\"");
}

std::string seconds(std::chrono::milliseconds limit) {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
  return std::to_string(s) + (s == 1 ? " second" : " seconds");
}

// The connection, once connected within the time left; non-blocking.
Result<int> connectTo(const ProbeAddress& at, Clock::time_point deadline,
                      std::chrono::milliseconds limit) {
  Fd fd(::socket(at.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.fd < 0) return systemFailure("socket");
  int error = 0;
  if (::connect(fd.fd, reinterpret_cast<const sockaddr*>(&at.address), at.size) != 0) {
    error = errno;
    if (error == EINPROGRESS) {
      pollfd done{fd.fd, POLLOUT, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (::poll(&done, 1, static_cast<int>(std::max<long>(0, left.count()))) != 1)
        return Failure{"no connection to " + at.name + " within " + seconds(limit)};
      socklen_t size = sizeof error;
      ::getsockopt(fd.fd, SOL_SOCKET, SO_ERROR, &error, &size);
    }
  }
  if (error != 0) return systemFailure("cannot connect to " + at.name, error);
  return fd.release();
}

// The bytes that a message quotes from where they differ, read first if they come in time.
constexpr std::size_t QUOTED = 120;

// What the probe makes of the bytes that came, when they are not the game's.
struct Reading {
  const ProbeScript& script;
  std::string came;

  // Where the bytes that came first differ from those expected; came.size() when they agree.
  std::size_t firstDifference() const {
    const std::size_t n = std::min(came.size(), script.expected.size());
    return static_cast<std::size_t>(
        std::mismatch(came.begin(), came.begin() + static_cast<long>(n), script.expected.begin())
            .first -
        came.begin());
  }

  std::string expectedAt(std::size_t at) const {
    if (at >= script.flag_line)
      return "the flag line the level earns (not shown: it may be a contest's real flag)";
    return quoted(std::string_view(script.expected).substr(at));
  }

  std::string wrongByte(std::size_t at) const {
    if (at == 0 && came.starts_with("The server is full"))
      return "the server is full: " + quoted(came.substr(0, came.find('\n')), QUOTED);
    const auto line =
        std::count(script.expected.begin(), script.expected.begin() + static_cast<long>(at), '\n') +
        1;
    const std::string where = "byte " + std::to_string(at) + " (line " + std::to_string(line) + ")";
    if (at >= script.flag_line)
      return "the flag line differs from the one the level earns, at " + where;
    return where + " differs from the game's: expected " + expectedAt(at) + ", got " +
           quoted(std::string_view(came).substr(at));
  }

  std::string cut(const std::string& how) const {
    return how + " after " + std::to_string(came.size()) + " of " +
           std::to_string(script.expected.size()) + " bytes, before " + expectedAt(came.size());
  }
};

}  // namespace

Result<ProbeAddress> probeAddress(std::string_view text) {
  const Failure wrong{"HOST:PORT must be an address and a port, such as 127.0.0.1:4747, not '" +
                      std::string(text) + "'"};
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return wrong;
  std::string host(text.substr(0, colon));
  const bool bracketed = host.size() >= 2 && host.front() == '[' && host.back() == ']';
  if (bracketed) host = host.substr(1, host.size() - 2);
  const auto port = wholeNumber(text.substr(colon + 1), 1, 65535);
  if (host.empty() || !port) return wrong;
  if (host == "localhost") host = "127.0.0.1";
  ProbeAddress at;
  at.name = std::string(text);
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  if (!bracketed && ::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(*port));
    std::memcpy(&at.address, &v4, sizeof v4);
    at.size = sizeof v4;
    return at;
  }
  if (bracketed && ::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(*port));
    std::memcpy(&at.address, &v6, sizeof v6);
    at.size = sizeof v6;
    return at;
  }
  return Failure{
      "HOST must be an IPv4 address, an IPv6 address in brackets or localhost (the "
      "probe looks up no names), not '" +
      host + "'"};
}

Result<ProbeScript> probeScript(const std::string& level, std::string_view walk,
                                std::string_view menu_choice, std::string_view digest) {
  std::string steps;
  for (const char step : walk) steps += std::string(1, step) + "\n";
  setContest(Contest{"", std::string(digest)});
  const Result<std::string> game = transcript(level, steps);
  if (!game) return Failure{game.why()};
  ProbeScript script;
  script.input = "y\n" + std::string(menu_choice) + "\n" + steps;
  script.expected = std::string(START_BANNER) + std::string(GAME_MENU) + *game;
  script.flag_line = script.expected.rfind('\n', script.expected.size() - 2) + 1;
  script.steps = walk.size();
  script.real_flag = script.expected.find(REAL_FLAG, script.flag_line) != std::string::npos;
  return script;
}

Result<Done> runProbe(const ProbeAddress& at, const ProbeScript& script,
                      std::chrono::milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  const Result<int> connected = connectTo(at, deadline, limit);
  if (!connected) return Failure{connected.why()};
  const Fd socket(*connected);
  Reading reading{script, {}};
  // The probe answers once the start question is there, as a player does: an engine that turns
  // the connection away (a full server) then closes a connection that holds nothing unread, and
  // its line is not lost to the reset that closing it unread would send.
  const std::size_t answer_after = START_BANNER.size();
  std::size_t sent = 0;
  std::optional<std::size_t> wrong;  // the first byte that differs from the game's
  Clock::time_point settled{};       // once one does: until when more is read, to quote it
  const auto fail = [&](const std::string& how) {
    return Failure{at.name + ": " + (wrong ? reading.wrongByte(*wrong) : reading.cut(how))};
  };
  char buffer[1 << 16];
  for (;;) {
    if (!wrong && reading.came.size() >= script.expected.size()) return Done{};
    if (wrong && reading.came.size() >= *wrong + QUOTED) return fail("");
    const Clock::time_point until = wrong ? std::min(settled, deadline) : deadline;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    const bool answering = reading.came.size() >= answer_after && sent < script.input.size();
    pollfd ready{socket.fd, static_cast<short>(POLLIN | (answering ? POLLOUT : 0)), 0};
    if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) == 0)
      return fail("no end within " + seconds(limit));
    if (ready.revents & POLLOUT) {
      const ssize_t n =
          ::send(socket.fd, script.input.data() + sent, script.input.size() - sent, MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    if (!(ready.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t n = ::recv(socket.fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) return fail(std::string("the connection failed (") + std::strerror(errno) + ")");
    if (n == 0) return fail("the connection ended");
    reading.came.append(buffer, static_cast<std::size_t>(n));
    if (const std::size_t at_byte = reading.firstDifference();
        !wrong && at_byte < reading.came.size()) {
      wrong = at_byte;
      settled = Clock::now() + std::chrono::milliseconds(200);
    }
  }
}
