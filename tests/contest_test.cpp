// A contest as its operator runs it: a flag level and digest of the operator's own, settings
// that cannot be used, and the record line each game writes as it ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "flag_token.hpp"
#include "level_file.hpp"
#include "level_fixtures.hpp"
#include "level_writer.hpp"
#include "md5.hpp"
#include "sanitizer.hpp"
#include "screen_texts.hpp"
#include "solver.hpp"

namespace {

const std::string DEMO = std::string(LEVELS_DIR) + "/level1.lvl";
const std::string FLAG_LEVEL = std::string(LEVELS_DIR) + "/level2.lvl";

Maze loaded(const std::string& file) {
  Result<Level> level = readLevelFile(file);
  if (!level) throw std::runtime_error(level.why());
  return std::move(level->maze);
}

// The walk that wins a level, one step per line.
std::string walkOf(const Maze& m) {
  const Result<std::string> walk = solveLevel(m);
  if (!walk) throw std::runtime_error(walk.why());
  std::string lines;
  for (const char step : *walk) lines += std::string(1, step) + "\n";
  return lines;
}

std::string hexFlag(const Maze& m) {
  return toHex(foldAllFlags(m));
}

// A flag level of the operator's own in a folder as a Secret is mounted: level2.lvl and
// flag-digest, whose digest makes its flag real.
class ContestTest : public ScratchDirTest {
 protected:
  void SetUp() override {
    ScratchDirTest::SetUp();
    level_.cell[3][0] = level_.cell[3][3] = level_.cell[1][2] = FLAG;
    level_.cell[2][1] = BOMB;
    level_.all_flags = 3;
    writeFile(dir_ + "/level2.lvl", encodeLevel(level_, 3));
    std::ofstream(dir_ + "/flag-digest") << toHex(md5(foldAllFlags(level_))) << "\n";
  }

  RunResult play(std::vector<std::string> args, const std::string& input) {
    return runWith(input, LEVELS_DIR, TRAPWALK_BIN, args);
  }

  Maze level_ = corridorLevel(4);
};

TEST_F(ContestTest, TheOperatorsFlagLevelEarnsTheRealFlagAndTheShippedOneOnlyAFakeOne) {
  const std::string digest = "--flag-digest-file=" + dir_ + "/flag-digest";
  const RunResult own = play({"--level-dir", dir_, digest}, "y\n4\n" + walkOf(level_));
  EXPECT_EQ(own.status, 0);
  EXPECT_TRUE(own.out.ends_with("Your flag is qarn{" + hexFlag(level_) + "}\n")) << own.out;
  EXPECT_EQ(own.err, "");

  const Maze shipped = loaded(FLAG_LEVEL);
  const RunResult sample = play({digest}, "y\n4\n" + walkOf(shipped));
  EXPECT_TRUE(sample.out.ends_with("Your fake flag is fakeflag{" + hexFlag(shipped) + "}\n"))
      << sample.out;

  // Without the settings, the shipped flag level is the one, as it always was.
  const RunResult plain = play({}, "y\n4\n" + walkOf(shipped));
  EXPECT_TRUE(plain.out.ends_with("Your flag is qarn{" + hexFlag(shipped) + "}\n"));
}

// The folder holds the flag level alone: the demo level comes from where it is shipped.
TEST_F(ContestTest, ALevelTheOperatorsFolderLacksIsTheShippedOne) {
  const Maze demo = loaded(DEMO);
  const RunResult r = play({"--level-dir", dir_}, "y\n3\n" + walkOf(demo));
  EXPECT_TRUE(r.out.ends_with("Your fake flag is fakeflag{" + hexFlag(demo) + "}\n")) << r.out;
  EXPECT_EQ(r.out.substr(0, BANNER.size() + MENU.size()), BANNER + MENU);
}

TEST_F(ContestTest, ASettingThatCannotBeUsedStopsTheGameBeforeItsBanner) {
  std::ofstream(dir_ + "/short") << toHex(md5(foldAllFlags(level_))).substr(1) << "\n";
  const std::string digest = toHex(md5(foldAllFlags(level_)));
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--flag-digest-file", dir_ + "/missing"},
       "cannot read the flag digest file " + dir_ + "/missing: No such file or directory"},
      {{"--flag-digest-file", dir_ + "/short"},
       "the flag digest file " + dir_ +
           "/short does not hold a digest: 32 hexadecimal digits, as trapwalk-level flag prints "
           "them"},
      {{"--flag-digest-file", dir_},
       "cannot read the flag digest file " + dir_ + ": Is a directory"},
      {{"--level-dir", dir_ + "/missing"},
       "the level folder " + dir_ + "/missing: No such file or directory"},
      {{"--level-dir", dir_ + "/level2.lvl"},
       "the level folder " + dir_ + "/level2.lvl: Not a directory"},
      {{"--keys", "--level-dir", dir_ + "/missing"},
       "the level folder " + dir_ + "/missing: No such file or directory"},
  };
  for (const Case& c : cases) {
    const RunResult r = play(c.args, "y\n4\n");
    EXPECT_EQ(r.status, 2) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err, "trapwalk: " + c.err + "\n");
    EXPECT_EQ(r.err.find(digest.substr(1, 8)), std::string::npos) << "the digest was printed";
  }
}

// What a record line says, taken apart.
struct Record {
  std::string client, port, game, outcome;
  long steps = -1;
};

// The record: the last line on standard error, after a random maze's diagnostic record or a
// refused level's message.
Record recordIn(const std::string& err) {
  static const std::regex LINE(
      R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d game ended: client=(\S+) port=(\S+) game=(\S+) )"
      R"(outcome=(\S+) steps=(\d+) seconds=\d+\.\d{3}\n$)");
  const std::size_t before = err.size() < 2 ? std::string::npos : err.rfind('\n', err.size() - 2);
  const std::string last = before == std::string::npos ? err : err.substr(before + 1);
  std::smatch m;
  if (!std::regex_match(last, m, LINE)) return {};
  return {m[1], m[2], m[3], m[4], std::stol(m[5])};
}

long stepsOf(const std::string& walk) {
  return static_cast<long>(walk.size() / 2);
}

TEST_F(ContestTest, EveryGameEndsWithOneRecordLine) {
  const std::string demo = walkOf(loaded(DEMO));
  const std::string shipped = walkOf(loaded(FLAG_LEVEL));
  const std::string own = walkOf(level_);
  const std::string bomb_file = dir_ + "/bomb.lvl";
  Maze bomb = corridorLevel(2);
  bomb.cell[0][1] = BOMB;
  writeFile(bomb_file, encodeLevel(bomb, 0));
  const std::string digest = dir_ + "/flag-digest";
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string game, outcome;
    long steps;
  };
  const Case cases[] = {
      {{}, "N\n", "none", "declined", 0},
      {{}, "y\n", "none", "input-ended", 0},
      {{}, "y\n7\n", "none", "input-ended", 0},
      {{}, "y\n3\n" + demo, "menu:3", "fake-flag", stepsOf(demo)},
      {{}, "y\n4\nw\nx\n" + shipped, "menu:4", "real-flag", stepsOf(shipped) + 2},
      {{"--level-dir", dir_, "--flag-digest-file", digest},
       "y\n4\n" + own,
       "menu:4",
       "real-flag",
       stepsOf(own)},
      {{"--level-dir", dir_}, "y\n4\n" + own, "menu:4", "fake-flag", stepsOf(own)},
      {{"--random", "3", "--seed", "5"}, "w\nw\n", "random:3", "input-ended", 2},
      {{bomb_file}, "d\n", "file:bomb.lvl", "bomb", 1},
      {{dir_ + "/missing.lvl"}, "", "file:missing.lvl", "refused-level", 0},
      {{"--max-line", "8"}, "y\n4\n" + std::string(100, 'd') + "\n", "menu:4", "input-ended", 1},
      {{"--proof-of-work", "1"}, "s.AAAA.AAAA\n", "none", "no-proof-of-work", 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--log-games");
    const RunResult r = play(args, c.input);
    const Record record = recordIn(r.err);
    const std::string where = c.game + " " + c.outcome + "\n" + r.err;
    EXPECT_EQ(record.client, "unknown") << where;
    EXPECT_EQ(record.port, "unknown") << where;
    EXPECT_EQ(record.game, c.game) << where;
    EXPECT_EQ(record.outcome, c.outcome) << where;
    EXPECT_EQ(record.steps, c.steps) << where;
  }
}

// The endings a player or a host brings about while the game waits.
TEST_F(ContestTest, TheEndingsThatComeWhileTheGameWaits) {
  struct Case {
    std::vector<std::string> args;
    std::string outcome;
  };
  const Case cases[] = {
      {{"--idle-timeout", "1"}, "idle"},
      {{"--run-time", "1"}, "time-up"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--log-games");
    Session s(ChildSetup{.dir = LEVELS_DIR, .args = args});
    s.readUntil("> (y/N) ");
    s.send("y\n");
    s.readUntil("> ");
    s.send("3\n");
    s.readUntil(STEP_PROMPT_TEXT);
    s.send("d\n");
    s.readUntil(STEP_PROMPT_TEXT);
    s.readUntil("goodbye.\n");
    EXPECT_EQ(s.finish(), 0) << c.outcome;
    const Record record = recordIn(s.err());
    EXPECT_EQ(record.outcome, c.outcome) << s.err();
    EXPECT_EQ(record.game, "menu:3") << s.err();
    EXPECT_EQ(record.steps, 1) << s.err();
  }
  Session full(
      ChildSetup{.dir = LEVELS_DIR, .args = {"--log-games"}, .output = OutputStream::Full});
  full.closeInput();
  EXPECT_EQ(full.finish(), 1);
  EXPECT_EQ(recordIn(full.err()).outcome, "output-failed") << full.err();
}

// Memory that runs out ends the run in the one place that catches, and the record still says how
// the game ended: it outlives the front end that the throw has left.
TEST_F(ContestTest, AGameThatRunsOutOfMemoryIsRecorded) {
#ifdef UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
  constexpr std::size_t MiB = std::size_t{1} << 20;
  Session s(ChildSetup{.dir = LEVELS_DIR, .args = {"--log-games"}, .addressSpaceLimit = 256 * MiB});
  s.readUntil("> (y/N) ");
  s.send("y\n3\n");
  s.readUntil(STEP_PROMPT_TEXT);
  s.send("d\n");
  s.readUntil(STEP_PROMPT_TEXT);
  ASSERT_TRUE(s.floodOneLine(std::chrono::minutes(1))) << "still reading one line after a minute";
  EXPECT_EQ(s.finish(), 1);
  EXPECT_EQ(s.err().rfind("out of memory\n", 0), 0u) << s.err();
  const Record record = recordIn(s.err());
  EXPECT_EQ(record.outcome, "out-of-memory") << s.err();
  EXPECT_EQ(record.game, "menu:3") << s.err();
}

// A stopping server: the game ends at its prompt and its record says so.
TEST_F(ContestTest, ASignalledStopIsRecorded) {
  int in[2], err[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(err), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(err[1], 2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(in[1]);
    ::close(err[0]);
    if (::chdir(LEVELS_DIR) != 0) ::_exit(126);
    ::execl(TRAPWALK_BIN, TRAPWALK_BIN, "--log-games", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(err[1]);
  ASSERT_EQ(::write(in[1], "y\n", 2), 2);
  // The game is at its menu once it has read the answer; a stop before then is as good.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ::kill(pid, SIGTERM);
  std::string text;
  char buffer[512];
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  EXPECT_EQ(waitChild(pid), 0);
  EXPECT_EQ(recordIn(text).outcome, "stopped") << text;
  ::close(in[1]);
  ::close(err[0]);
}

// The engine's word for the player's address, and only in the form of one.
TEST_F(ContestTest, TheRecordNamesThePlayerAsTheEngineDoes) {
  ::setenv("TCPREMOTEIP", "203.0.113.7", 1);
  ::setenv("TCPREMOTEPORT", "51234", 1);
  const RunResult named = play({"--log-games"}, "N\n");
  ::setenv("TCPREMOTEIP", "203.0.113.7 outcome=real-flag", 1);
  const RunResult forged = play({"--log-games"}, "N\n");
  ::unsetenv("TCPREMOTEIP");
  ::unsetenv("TCPREMOTEPORT");
  EXPECT_EQ(recordIn(named.err).client, "203.0.113.7") << named.err;
  EXPECT_EQ(recordIn(named.err).port, "51234");
  EXPECT_EQ(recordIn(forged.err).client, "unknown") << forged.err;
  EXPECT_EQ(recordIn(forged.err).outcome, "declined");
}

}  // namespace
