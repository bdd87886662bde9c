// The record of bests in a folder of each test's own, as XDG_STATE_HOME names it.
#include "bests.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "carving.hpp"
#include "level_fixtures.hpp"

namespace {

class BestsTest : public ScratchDirTest {
 protected:
  std::string path() const { return dir_ + "/trapwalk/bests"; }
  std::string text() const {
    std::ifstream in(path());
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  void write(const std::string& text) const {
    mkdir((dir_ + "/trapwalk").c_str(), 0700);
    std::ofstream(path()) << text;
  }
};

TEST_F(BestsTest, AWinIsKeptAndBeatenStepsAndTimeApart) {
  const BestsFile file(path());
  const struct {
    std::int64_t steps, millis;
    bool first, fewer_steps, shorter_time;
    std::int64_t kept_steps, kept_millis;
  } wins[] = {
      {40, 20000, true, false, false, 40, 20000},
      {34, 25000, false, true, false, 34, 20000},
      {50, 15000, false, false, true, 34, 15000},
      {34, 15000, false, false, false, 34, 15000},  // equal beats nothing
      {30, 9000, false, true, true, 30, 9000},
  };
  for (const auto& w : wins) {
    const Result<BestsChange> change = file.record({"random 5", w.steps, w.millis, "a maze"});
    ASSERT_TRUE(change) << change.why();
    EXPECT_EQ(change->first, w.first) << w.steps;
    EXPECT_EQ(change->fewer_steps, w.fewer_steps) << w.steps;
    EXPECT_EQ(change->shorter_time, w.shorter_time) << w.steps;
    const Result<std::vector<Best>> kept = file.read();
    ASSERT_TRUE(kept) << kept.why();
    ASSERT_EQ(kept->size(), 1u);
    EXPECT_EQ(kept->front().steps, w.kept_steps);
    EXPECT_EQ(kept->front().millis, w.kept_millis);
  }
  ASSERT_TRUE(file.record({"demo level", 12, 3456, "the demo level"}));
  EXPECT_EQ(text(),
            "trapwalk bests 1\nrandom 5\t30\t9000\ta maze\ndemo level\t12\t3456\tthe demo level\n");
  const Result<std::string> listing = bestsText(file);
  ASSERT_TRUE(listing);
  EXPECT_EQ(*listing, "Bests kept in " + path() +
                          ":\n"
                          "  a maze              30 steps  0:09.0\n"
                          "  the demo level      12 steps  0:03.4\n");
}

// What the player is told of a win, against what was kept.
TEST(BestsNewsTest, SaysWhatWasBeatenSoThatItReadsAsBeaten) {
  const Best kept{"demo level", 25, 9460, "the demo level"};
  const struct {
    BestsChange change;
    Best win;
    std::string told;
  } cases[] = {
      {{true, std::nullopt, false, false},
       {"", 25, 9400, ""},
       "Your first win here: kept as your best."},
      {{false, kept, false, false}, {"", 30, 9900, ""}, "Your bests here: 25 steps, 0:09.4."},
      {{false, kept, true, true},
       {"", 23, 8100, ""},
       "New best: 23 steps (was 25) and 0:08.1 (was 0:09.4)!"},
      {{false, kept, true, false}, {"", 23, 9900, ""}, "New best: 23 steps (was 25)!"},
      // Faster by less than a tenth: to the millisecond, not "0:09.4 (was 0:09.4)".
      {{false, kept, false, true}, {"", 25, 9405, ""}, "New best: 0:09.405 (was 0:09.460)!"},
  };
  for (const auto& c : cases) EXPECT_EQ(bestsNews(c.change, c.win), c.told);
}

// What is kept comes back only from a file that is all there: anything else is a failure that
// names the file, and the next win starts a new one, saying so.
TEST_F(BestsTest, ADamagedFileIsToldAndReplaced) {
  const BestsFile file(path());
  const std::string damaged[] = {
      "",
      "not the header\n",
      "trapwalk bests 1\nrandom 5\t30\n",
      "trapwalk bests 1\nrandom 5\tthirty\t9000\tx\n",
      "trapwalk bests 1\nrandom 5\t0\t9000\tx\n",
      std::string("trapwalk bests 1\n\0\0\0", 20),
  };
  for (const std::string& text : damaged) {
    write(text);
    const Result<std::vector<Best>> kept = file.read();
    ASSERT_FALSE(kept) << text;
    EXPECT_NE(kept.why().find(path() + " is damaged"), std::string::npos) << kept.why();
    std::string warning;
    const Result<BestsChange> change = file.record({"random 3", 5, 100, "x"}, &warning);
    ASSERT_TRUE(change) << change.why();
    EXPECT_TRUE(change->first);
    EXPECT_EQ(warning, kept.why() + "; a new one is started");
    EXPECT_TRUE(file.read()) << "written whole again";
  }
}

TEST_F(BestsTest, NoFileYetIsNoBests) {
  const BestsFile file(path());
  const Result<std::vector<Best>> kept = file.read();
  ASSERT_TRUE(kept) << kept.why();
  EXPECT_TRUE(kept->empty());
  EXPECT_EQ(*bestsText(file), "No bests are kept yet (they go to " + path() + ").\n");
}

// A folder that cannot be made is a failure naming it, and leaves nothing behind.
TEST_F(BestsTest, AFolderThatCannotBeMadeIsAFailure) {
  std::ofstream(dir_ + "/file") << "x";
  const BestsFile file(dir_ + "/file/trapwalk/bests");
  const Result<BestsChange> change = file.record({"random 3", 5, 100, "x"});
  ASSERT_FALSE(change);
  EXPECT_EQ(change.why(), "mkdir " + dir_ + "/file/trapwalk: Not a directory");
}

// Games that end at once each keep their win: the lock makes every write see the one before.
TEST_F(BestsTest, ConcurrentWritersLoseNothing) {
  const BestsFile file(path());
  constexpr int WRITERS = 8, WINS = 25;
  std::vector<std::thread> writers;
  for (int w = 0; w < WRITERS; ++w)
    writers.emplace_back([&file, w] {
      for (int k = 0; k < WINS; ++k) {
        const std::string key = "random " + std::to_string(w * WINS + k + 1);
        EXPECT_TRUE(file.record({key, 10, 1000, key}));
        EXPECT_TRUE(file.read()) << "never half a file";
      }
    });
  for (std::thread& t : writers) t.join();
  const Result<std::vector<Best>> kept = file.read();
  ASSERT_TRUE(kept) << kept.why();
  std::set<std::string> keys;
  for (const Best& b : *kept) keys.insert(b.key);
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(WRITERS * WINS));
}

TEST_F(BestsTest, TheFileIsWhereTheBaseDirectoryRulesSay) {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  const std::string saved_state = state ? state : "", saved_home = home ? home : "";
  setenv("HOME", "/home/player", 1);
  const struct {
    const char* state;
    std::string path;
  } cases[] = {
      {"/var/state", "/var/state/trapwalk/bests"},
      {"relative/state", "/home/player/.local/state/trapwalk/bests"},
      {"", "/home/player/.local/state/trapwalk/bests"},
  };
  for (const auto& c : cases) {
    setenv("XDG_STATE_HOME", c.state, 1);
    const Result<BestsFile> file = BestsFile::atHome();
    ASSERT_TRUE(file) << file.why();
    EXPECT_EQ(file->path(), c.path) << c.state;
  }
  unsetenv("XDG_STATE_HOME");
  setenv("HOME", "", 1);
  EXPECT_FALSE(BestsFile::atHome());
  saved_home.empty() ? unsetenv("HOME") : setenv("HOME", saved_home.c_str(), 1);
  saved_state.empty() ? unsetenv("XDG_STATE_HOME")
                      : setenv("XDG_STATE_HOME", saved_state.c_str(), 1);
}

// A level file is known by what it holds, not by its name; a name from outside is kept without
// control characters, which would otherwise reach the terminal that lists the bests.
TEST_F(BestsTest, ALevelFileIsKnownByItsContents) {
  const Maze a = randomMaze(9, 1).maze, same = randomMaze(9, 1).maze, other = randomMaze(9, 2).maze;
  const GameStart mine = LevelStart{"mine.lvl", false}, yours = LevelStart{"yours.lvl", false};
  EXPECT_EQ(bestsKey(mine, a), bestsKey(yours, same));
  EXPECT_NE(bestsKey(mine, a), bestsKey(mine, other));
  EXPECT_TRUE(bestsKey(mine, a)->starts_with("level "));
  EXPECT_EQ(bestsKey(RandomStart{9, 1}, a), "random 9");
  EXPECT_EQ(bestsKey(LevelStart{"level1.lvl", true}, a), "demo level");
  EXPECT_EQ(bestsKey(LevelStart{"level2.lvl", true}, a), "flag level");
  EXPECT_EQ(bestsLabel(LevelStart{"a\x1b]0;x\a.lvl", false}), "a?]0;x?.lvl");
  const BestsFile file(path());
  ASSERT_TRUE(file.record({"level x", 3, 10, "tab\there\nnewline"}));
  EXPECT_EQ(file.read()->front().label, "tab?here?newline");
}

}  // namespace
