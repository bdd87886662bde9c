// The gateway's server: connections admitted within the limits, the page's files, the games, and
// a stop that leaves no game behind.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <set>
#include <string>

#include "admission.hpp"
#include "listener.hpp"
#include "options.hpp"
#include "page.hpp"
#include "pty_game.hpp"
#include "refusal_log.hpp"

class Session;

class Server {
 public:
  // Serves on listener's socket, which it takes over.
  Server(Settings settings, Page page, Launch launch, const Listener& listener);

  // Serves until SIGTERM, SIGINT or SIGHUP; then ends every game. Returns the exit status.
  int serve();

  static void log(const std::string& line);
  // A connection turned away, in the log within its bound (refusal_log.hpp).
  void refused(const std::string& address, std::string_view reason);

  boost::asio::io_context& io() { return io_; }
  Spawner& spawner() { return spawner_; }
  const Launch& launch() const { return launch_; }
  const Page& page() const { return page_; }
  const Settings& settings() const { return settings_; }
  Admission& admission() { return admission_; }
  bool stopping() const { return stopping_; }

  void add(Session* session) { sessions_.insert(session); }
  void remove(Session* session);

 private:
  void accept();
  // The count of refusals left out of the log, once their second is over by now.
  void flushRefusals(std::chrono::steady_clock::time_point now);
  void onStop();
  void killAll();
  void stopped();

  Settings settings_;
  Page page_;
  Launch launch_;
  AdmissionLimits limits_;
  Admission admission_;
  std::string where_;  // host:port, for the log
  boost::asio::io_context io_{1};
  // Two at a time: a start waits for the child, it does not work; more threads would only cost
  // memory.
  Spawner spawner_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  boost::asio::signal_set signals_{io_};
  RefusalLog refusal_log_;
  boost::asio::steady_timer refusals_{io_};
  bool refusals_due_ = false;  // refusals_ waits for a second's end
  boost::asio::steady_timer accept_retry_{io_};
  boost::asio::steady_timer stop_deadline_{io_};
  std::set<Session*> sessions_;
  bool stopping_ = false;
};
