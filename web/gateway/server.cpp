#include "server.hpp"

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <cstdio>
#include <limits>
#include <vector>

#include "http_connection.hpp"
#include "session.hpp"

namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// How long a stop waits for the games to end as a closed terminal window ends them, before it
// kills the rest: the sockets' closing handshakes and the games' grace period.
constexpr std::chrono::seconds kStopTime{10};
// How long a failed accept waits before the next.
constexpr std::chrono::milliseconds kAcceptRetry{100};

// The limits the settings ask for, within the descriptors the process may open: games past
// them would fail to start, and the room kept for pages lets a player be told that the server is
// full rather than find the connection closed.
AdmissionLimits limitsWithin(const Settings& settings) {
  rlimit open_files{};
  ::getrlimit(RLIMIT_NOFILE, &open_files);
  const int connections = connectionsWithin(
      static_cast<long>(std::min<rlim_t>(open_files.rlim_cur, std::numeric_limits<long>::max())));
  return {std::min(settings.max_games, connections - kSpareConnections), settings.max_per_address,
          connections};
}

}  // namespace

Server::Server(Settings settings, Page page, Launch launch, const Listener& listener)
    : settings_(std::move(settings)),
      page_(std::move(page)),
      launch_(std::move(launch)),
      limits_(limitsWithin(settings_)),
      admission_(limits_, [this](const std::string& address,
                                 std::string_view limit) { refused(address, limit); }),
      where_(listener.host + ":" + std::to_string(listener.port)),
      spawner_(io_, 2, listener.fd) {
  error_code ignored;
  acceptor_.assign(listener.family == AF_INET6 ? tcp::v6() : tcp::v4(), listener.fd, ignored);
}

void Server::log(const std::string& line) {
  // One write per line, so that lines from a stop and a game's end never interleave.
  const std::string whole = "trapwalk-web: " + line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), stderr);
  std::fflush(stderr);
}

int Server::serve() {
  if (limits_.max_games < 1) {
    log("the limit of open files leaves no room for games; raise it (ulimit -n)");
    return 1;
  }
  log("serving the page and games on http://" + where_ + "/ (at most " +
      std::to_string(limits_.max_games) + " games, " + std::to_string(limits_.max_per_address) +
      " per address; " + std::to_string(limits_.max_connections) +
      " connections, by the limit of open files)");
  ::signal(SIGPIPE, SIG_IGN);
  signals_.add(SIGTERM);
  signals_.add(SIGINT);
  signals_.add(SIGHUP);
  signals_.async_wait([this](error_code e, int) {
    if (!e) onStop();
  });
  accept();
  io_.run();
  spawner_.join();
  return 0;
}

void Server::accept() {
  acceptor_.async_accept([this](error_code error, tcp::socket socket) {
    if (!acceptor_.is_open()) return;
    if (!error) {
      answerConnection(*this, std::move(socket));
      return accept();
    }
    // Out of descriptors, say: the connection waits in the queue, and asking again at once
    // would only spin until a game ends and gives some back.
    accept_retry_.expires_after(kAcceptRetry);
    accept_retry_.async_wait([this](error_code e) {
      if (!e) accept();
    });
  });
}

void Server::refused(const std::string& address, std::string_view reason) {
  for (const std::string& line :
       refusal_log_.refused(address, reason, std::chrono::steady_clock::now()))
    log(line);
  if (refusals_due_) return;
  refusals_due_ = true;
  refusals_.expires_at(refusal_log_.secondEnds());
  refusals_.async_wait([this](error_code e) {
    if (!e) flushRefusals(std::chrono::steady_clock::now());
  });
}

void Server::flushRefusals(std::chrono::steady_clock::time_point now) {
  refusals_due_ = false;
  for (const std::string& line : refusal_log_.flush(now)) log(line);
}

void Server::onStop() {
  stopping_ = true;
  // The second need not be over: what it left out is told now, or never.
  flushRefusals(refusal_log_.secondEnds());
  log("stopping: ending " + std::to_string(sessions_.size()) + " games");
  error_code ignored;
  acceptor_.close(ignored);
  refusals_.cancel();
  accept_retry_.cancel();
  for (Session* session : std::vector<Session*>(sessions_.begin(), sessions_.end()))
    session->stop();
  if (sessions_.empty()) return stopped();
  stop_deadline_.expires_after(kStopTime);
  stop_deadline_.async_wait([this](error_code e) {
    if (!e) killAll();
  });
}

void Server::killAll() {
  log(std::to_string(sessions_.size()) + " games still there after " +
      std::to_string(kStopTime.count()) + " s: killed");
  // Whatever held a game up, none outlives the gateway.
  for (Session* session : std::vector<Session*>(sessions_.begin(), sessions_.end()))
    session->kill();
}

void Server::remove(Session* session) {
  sessions_.erase(session);
  if (stopping_ && sessions_.empty()) stopped();
}

void Server::stopped() {
  stop_deadline_.cancel();
  log("stopped");
  io_.stop();
}
