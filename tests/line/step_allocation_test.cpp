// A step of the line dialogue allocates nothing. A served game wakes once per step, after
// thousands of others have run, and every allocation then is heap it touches and work it does for
// nothing. The benchmarks' counting operator new counts them, so this executable is kept apart
// from the other tests, whose sanitizer builds check new and delete themselves.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "alloc_count.hpp"
#include "console.hpp"
#include "game.hpp"
#include "level_fixtures.hpp"
#include "line_dialogue.hpp"
#include "stop_source.hpp"

namespace {

// The allocations of one game on a corridor maze, from its first drawing to the end of input,
// played as a served game is: over a socket, with an idle limit, a longest line and the stops.
// The loop runs in a child, which sends the count back through a pipe; -1 when it could not.
long allocationsOfAGame(const std::string& input) {
  int players[2];
  int counted[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, players) != 0 || ::pipe(counted) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(60);
    ::close(players[0]);
    Game game(corridorLevel(5));
    const Result<std::unique_ptr<StopSource>> stops = StopSource::open();
    if (!stops) std::_Exit(1);
    Console io(players[1], players[1],
               {.longest_line = 8, .idle = std::chrono::seconds(60), .stops = stops->get()});
    const auto before = static_cast<long>(allocationCount());
    runGameLoop(io, game);
    const long count = static_cast<long>(allocationCount()) - before;
    std::_Exit(::write(counted[1], &count, sizeof count) == sizeof count ? 0 : 1);
  }
  ::close(players[1]);
  ::close(counted[1]);
  if (pid < 0) return -1;
  // The input goes in while the screens are read, so that neither side waits for the other.
  bool sent = false;
  std::thread player([&] {
    sent = ::write(players[0], input.data(), input.size()) == static_cast<ssize_t>(input.size());
    ::shutdown(players[0], SHUT_WR);
  });
  char screens[4096];
  while (::read(players[0], screens, sizeof screens) > 0) {
  }
  player.join();
  long count = -1;
  if (!sent || ::read(counted[0], &count, sizeof count) != sizeof count) count = -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  for (const int fd : {players[0], counted[0]}) ::close(fd);
  return count;
}

// Steps that move (along the top row), steps refused by a wall, lines that name no direction,
// padded ones, and one longer than the longest line. Each line fits a string's own storage (15
// bytes here): a longer one is held on the heap, which a player's step never needs.
std::string steps(int rounds) {
  std::string input;
  for (int k = 0; k < rounds; ++k)
    input += "d\nd\na\nw\n  a  \nx\nleft\n\n" + std::string(20, 'd') + "\na\n";
  return input;
}

// The line buffer may grow once, while the first chunk of input has a part-line behind it; from
// then on, ten times the steps cost no allocation more.
TEST(StepAllocationTest, TenTimesTheStepsAllocateNothingMore) {
  const long hundred = allocationsOfAGame(steps(100));
  const long thousand = allocationsOfAGame(steps(1000));
  ASSERT_GE(hundred, 0) << "the game's count did not come back";
  EXPECT_EQ(thousand, hundred) << "allocations grow with the steps: some step allocates";
}

}  // namespace
