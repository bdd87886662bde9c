#include "spawner.hpp"

#include <sched.h>
#include <unistd.h>

#include <boost/asio/steady_timer.hpp>
#include <latch>
#include <memory>

Spawner::Spawner(boost::asio::io_context& io, int threads, int listening)
    : pool_(static_cast<std::size_t>(threads)) {
  // A thread posts to io by waking io's event loop through a descriptor of its own, which must
  // therefore be in the table the thread keeps: a timer makes io open them now, if not yet.
  { const boost::asio::steady_timer opens_the_event_loop(io); }
  // One such task for each thread: each waits until all have started, so no thread takes two.
  // Shared, for a thread may still be leaving its wait when this one has returned from its own.
  // Should a thread get no table of its own, its starts copy the gateway's: slower, no other harm.
  const auto started = std::make_shared<std::latch>(threads);
  for (int k = 0; k < threads; ++k)
    post([started, listening] {
      if (::unshare(CLONE_FILES) == 0) ::close(listening);
      started->arrive_and_wait();
    });
  started->wait();
}
