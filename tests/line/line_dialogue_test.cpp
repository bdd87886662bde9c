// The line dialogue played in process: its input from a text the test holds, its standard output
// and standard error into memory files, and the status that main would end the process with.
#include "line_dialogue.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "level_file.hpp"
#include "level_fixtures.hpp"
#include "level_writer.hpp"
#include "screen_texts.hpp"
#include "stop_source.hpp"
#include "text_source.hpp"

namespace {

struct Dialogue {
  std::string out, err;
  int status = -1;
};

// How the test's console behaves besides the input text.
struct Conditions {
  bool read_fails_at_end = false;   // a failed read instead of the end of input
  bool idle_passes_at_end = false;  // the idle limit of 5 s passes instead of the end of input
  int stop_at_end = 0;       // this signal ends the game instead of the end of input (0: none)
  bool output_full = false;  // standard output is /dev/full
  std::size_t longest_line = 0;
};

// Plays the dialogue on input, handed out 3 bytes at a time.
Dialogue converse(const std::string& input, const Conditions& setup = {},
                  const std::optional<GameStart>& first = std::nullopt) {
  const int out = setup.output_full ? ::open("/dev/full", O_WRONLY) : ::memfd_create("out", 0);
  const int err = ::memfd_create("err", 0);
  LineReader::ReadFn text = piecesOf(input, 3);
  auto left = std::make_shared<std::size_t>(input.size());
  LineReader reader([text, left, setup](char* buffer, std::size_t size) -> long {
    const long got = text(buffer, size);
    *left -= static_cast<std::size_t>(got);
    if (*left == 0 && got == 0 && setup.read_fails_at_end) {
      errno = EIO;
      return -1;
    }
    return got;
  });
  const std::chrono::milliseconds idle =
      setup.idle_passes_at_end ? std::chrono::seconds(5) : std::chrono::milliseconds(0);
  // The wait says input is ready while there is some, and lets the idle limit pass after, or the
  // stop's signal come, as the real one would wake the wait.
  LineReader::WaitFn wait;
  if (setup.idle_passes_at_end || setup.stop_at_end != 0) {
    wait = [left, setup](std::chrono::nanoseconds&) {
      if (*left > 0) return Waited::Ready;
      if (setup.stop_at_end == 0) return Waited::TimedOut;
      std::raise(setup.stop_at_end);
      return Waited::Stopped;
    };
  }
  reader.setLimits({setup.longest_line, idle}, wait);
  std::unique_ptr<StopSource> stops;
  if (setup.stop_at_end != 0) {
    Result<std::unique_ptr<StopSource>> opened = StopSource::open();
    EXPECT_TRUE(opened) << opened.why();
    if (opened) stops = std::move(*opened);
  }
  Console io(std::move(reader), out, err, idle, stops.get());
  Dialogue d;
  d.status = playLineDialogue(io, first);
  d.out = contents(out);
  d.err = contents(err);
  ::close(out);
  ::close(err);
  return d;
}

const std::string CORRIDOR_3 =
    "+---+---+---+\n"
    "| Y         |\n"
    "+   +   +   +\n"
    "|   |   |   |\n"
    "+   +   +   +\n"
    "|   |   |   |\n"
    "+---+---+---+\n";

// A level file of the 3 x 3 corridor with the given flag count, in the scratch folder.
LevelStart corridorFile(const std::string& dir) {
  writeFile(dir + "/corridor.lvl", encodeLevel(corridorLevel(3), 0));
  return {dir + "/corridor.lvl", false};
}

// Every way a run ends, with what the player and standard error see and the status main gets.
TEST(LineDialogueTest, EveryWayOutReturnsItsStatusWithTheSameBytes) {
  const std::string ENDED = "\n";
  const struct Case {
    const char* what;
    std::string input;
    Conditions setup;
    std::string out, err;
    int status;
  } cases[] = {
      {"N", "N\n", {}, BANNER + "Bye!\n\n", "", 0},
      {"end of input at the banner", "", {}, BANNER + ENDED, "", 0},
      {"end of input at the menu", "y\n", {}, BANNER + MENU + ENDED, "", 0},
      {"over-long answers are invalid",
       "yy\ny\n",
       {.longest_line = 1},
       BANNER + INVALID + BANNER + MENU + ENDED,
       "",
       0},
      {"idle at the banner",
       "x\n",
       {.idle_passes_at_end = true},
       BANNER + INVALID + BANNER + "\nNo input for 5 seconds: goodbye.\n",
       "",
       0},
      {"the server stopping at the banner",
       "x\n",
       {.stop_at_end = SIGTERM},
       BANNER + INVALID + BANNER + "\nThe server is stopping: goodbye.\n",
       "",
       0},
      {"the run time passing at the menu",
       "y\n",
       {.stop_at_end = runTimeSignal()},
       BANNER + MENU + "\nTime is up: goodbye.\n",
       "",
       0},
      {"a failed read at the menu",
       "y\n",
       {.read_fails_at_end = true},
       BANNER + MENU + "\n",
       "read standard input: Input/output error\n",
       1},
      {"output that fails",
       "y\n3\n",
       {.output_full = true},
       "",
       "write standard output: No space left on device\n",
       1},
  };
  for (const Case& c : cases) {
    const Dialogue d = converse(c.input, c.setup);
    EXPECT_EQ(d.out, c.out) << c.what;
    EXPECT_EQ(d.err, c.err) << c.what;
    EXPECT_EQ(d.status, c.status) << c.what;
  }
}

// The game loop to its end, on a level named at once: the load line, the drawing after every
// step, and the outcome line ending the run with status 0.
class LineDialogueGameTest : public ScratchDirTest {};

TEST_F(LineDialogueGameTest, ALevelIsPlayedStepByStepAfterItsLoadLine) {
  const Dialogue d = converse(" d \nw\n", {}, corridorFile(dir_));
  const std::string moved = CORRIDOR_3.substr(0, 14) + "|     Y     |\n" + CORRIDOR_3.substr(28);
  EXPECT_EQ(d.out, "3 3 0\n" + CORRIDOR_3 + "\nCurrent flags count: 0/0\n" + STEP_PROMPT_TEXT +
                       "You went d. \n" + moved + "\nCurrent flags count: 0/0\n" +
                       STEP_PROMPT_TEXT + "Sorry, can't move upper. \n" + moved +
                       "\nCurrent flags count: 0/0\n" + STEP_PROMPT_TEXT + "\n");
  EXPECT_EQ(d.err, "");
  EXPECT_EQ(d.status, 0);
}

TEST_F(LineDialogueGameTest, ALevelThatCannotBePlayedIsOneLineAndStatusTwo) {
  const Dialogue d = converse("", {}, LevelStart{dir_ + "/none.lvl", false});
  EXPECT_EQ(d.out, "");
  EXPECT_EQ(d.err, "open " + dir_ + "/none.lvl: No such file or directory\n");
  EXPECT_EQ(d.status, 2);
}

TEST(LineDialogueRandomTest, ARandomMazeRecordsItsPlacementBehindTheDateFirst) {
  const Dialogue d = converse("", {}, RandomStart{1, 5});
  EXPECT_EQ(d.out, "+---+\n| Y |\n+---+\n\nCurrent flags count: 0/0\n" + STEP_PROMPT_TEXT + "\n");
  const std::regex record(
      R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \n00000000000000000000000000000000\nMines:0 Flags:0\n)");
  EXPECT_TRUE(std::regex_match(d.err, record)) << d.err;
  EXPECT_EQ(d.status, 0);
}

// The menu's shipped levels found nowhere: the player is told where the game looked.
TEST_F(LineDialogueGameTest, AShippedLevelFoundNowhereNamesWhereTheGameLooked) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_);
  ::setenv("TRAPWALK_LEVEL_DIR", dir_.c_str(), 1);
  const Dialogue d = converse("y\n4\n");
  ::unsetenv("TRAPWALK_LEVEL_DIR");
  std::filesystem::current_path(previous);
  EXPECT_EQ(d.out, BANNER + MENU);
  EXPECT_TRUE(
      d.err.starts_with("open level2.lvl: No such file or directory (looked in the "
                        "working directory, " +
                        dir_ + ", "))
      << d.err;
  EXPECT_TRUE(d.err.ends_with("; TRAPWALK_LEVEL_DIR names another folder)\n")) << d.err;
  EXPECT_EQ(d.status, 2);
}

}  // namespace
