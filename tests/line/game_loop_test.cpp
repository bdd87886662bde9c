// The line dialogue's game loop run in this process, on a console over files.
#include "line_dialogue.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "level_fixtures.hpp"
#include "screen_texts.hpp"

namespace {

using File = std::unique_ptr<FILE, decltype(&std::fclose)>;

File scratchFile() {
  return File(std::tmpfile(), &std::fclose);
}

struct Played {
  std::string out;
  int status;
};

// Plays maze through the game loop with `input`. The loop runs in a child: the console ends the
// process at the end of input or when a write fails, and that must end the child, not the test.
// Output goes to a file, so that however much the loop writes, it never waits for a reader.
Played playLoop(Maze maze, const std::string& input) {
  const File in = scratchFile();
  const File out = scratchFile();
  if (::write(fileno(in.get()), input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    return {"cannot write the input", -1};
  ::lseek(fileno(in.get()), 0, SEEK_SET);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // A loop that never ends fails the test instead of holding it.
    ::alarm(60);
    Console io(fileno(in.get()), fileno(out.get()));
    Game game(std::move(maze));
    runGameLoop(io, game);
    std::_Exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Played played{{}, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
  const off_t size = ::lseek(fileno(out.get()), 0, SEEK_END);
  played.out.resize(static_cast<std::size_t>(size));
  if (::pread(fileno(out.get()), played.out.data(), played.out.size(), 0) != size)
    played.out = "cannot read the output";
  return played;
}

// Maze::String() of m with the player on (0, j): the drawing made in one buffer.
std::string drawingWithPlayerOn(Maze& m, std::int64_t j) {
  m.cell[0][j] = PLAYER;
  std::string drawing = m.String();
  m.cell[0][j] = SPACE;
  return drawing;
}

// The loop writes a drawing in pieces of whole lines, 256 KiB / (4n + 2) lines each for side n,
// and the text that follows it with the last piece. The sides below put the end of a piece
// everywhere it can fall against the 2n + 1 lines of the drawing.
TEST(GameLoopTest, DrawingsInPiecesAreTheDrawingInOneBuffer) {
  struct Case {
    std::int64_t side;
    const char* pieces;
  };
  const Case cases[] = {
      {2, "one piece, far from full"},
      {180, "one piece of 361 lines, the largest that fits one"},
      {181, "361 lines, then a last piece of 2"},
      {255, "256 lines, then a last piece of 255, one short of full"},
      {313, "three full pieces of 209 lines"},
      {570, "ten pieces of 114 lines, then a last piece of 1"},
      {599, "eleven full pieces of 109 lines"},
      {600, "eleven pieces of 109 lines, then a last piece of 2"},
      {1007, "31 full pieces of 65 lines"},
  };
  for (const Case& c : cases) {
    Maze level = corridorLevel(c.side);
    level.cell[1][1] = BOMB;
    const std::string at_start = drawingWithPlayerOn(level, 0);
    const std::string moved = drawingWithPlayerOn(level, 1);
    const std::string after = "\nCurrent flags count: 0/0\n" + STEP_PROMPT_TEXT;
    // A refused step, a step, and the bomb, which ends the game without a drawing.
    const Played played = playLoop(std::move(level), "w\nd\ns\n");
    const std::string expected = at_start + after + "Sorry, can't move upper. \n" + at_start +
                                 after + "You went d. \n" + moved + after +
                                 "The Game is over: boom . You have found a bomb\n";
    EXPECT_EQ(played.status, 0) << c.side << ": " << c.pieces;
    // Compared as a whole; on a difference, only where it starts is shown: the texts are
    // megabytes long.
    EXPECT_EQ(played.out.size(), expected.size()) << c.side << ": " << c.pieces;
    const auto differs =
        std::mismatch(played.out.begin(), played.out.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(differs.first - played.out.begin());
    EXPECT_EQ(played.out.substr(at, 80), expected.substr(at, 80))
        << c.side << ": " << c.pieces << ", byte " << at;
  }
}

}  // namespace
