// The threads that start games, so that the wait for a child to start holds up no socket.
//
// A child of posix_spawn starts with a copy of the descriptor table of the thread that spawned
// it, and closes all but the first three again before it runs the game. The gateway's table
// holds a socket, a terminal and a process handle for every game, thousands of them; so each of
// these threads takes a table of its own as it starts, a copy of the gateway's few descriptors
// at that moment, and a start then costs the same whatever the number of games.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <utility>

class Spawner {
 public:
  // Threads that hand what they start back to io. Their tables keep none of the gateway's
  // listening socket, so that a stop that closes it refuses new connections at once.
  Spawner(boost::asio::io_context& io, int threads, int listening);

  // Runs task on one of the threads. It may post to io; any other descriptor it uses, it opens
  // and closes itself.
  template <class Task>
  void post(Task&& task) {
    boost::asio::post(pool_, std::forward<Task>(task));
  }
  // Runs what was posted, then ends the threads.
  void join() { pool_.join(); }

 private:
  boost::asio::thread_pool pool_;
};
