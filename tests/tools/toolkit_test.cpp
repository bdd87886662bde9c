// trapwalk-level run as a user runs it: its files, its output, its errors and exit statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "child_process.hpp"
#include "flag_token.hpp"
#include "level_file.hpp"
#include "level_fixtures.hpp"
#include "level_writer.hpp"
#include "render.hpp"
#include "sanitizer.hpp"
#include "solver.hpp"
#include "svg_reader.hpp"
#include "text_form.hpp"

namespace {

class ToolkitTest : public ScratchDirTest {
 protected:
  RunResult tool(const std::vector<std::string>& args) {
    return runWith("", dir_, TRAPWALK_LEVEL_BIN, args);
  }
  std::string read(const std::string& file) {
    std::ifstream in(dir_ + "/" + file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write(const std::string& file, const std::string& text) {
    std::ofstream(dir_ + "/" + file, std::ios::binary) << text;
  }
  // The level file of a text-form level, its flag count given.
  void writeLevel(const std::string& file, const std::string& text, std::uint32_t flags) {
    std::istringstream in(text);
    const Result<Maze> level = parseLevelText(in, file);
    ASSERT_TRUE(level) << level.why();
    writeFile(dir_ + "/" + file, encodeLevel(*level, flags));
  }
  // The names in the scratch folder, sorted.
  std::set<std::string> files() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }
};

const std::string WON = "The Game is over: Flag!  You have successfully collected all the flags. ";

TEST_F(ToolkitTest, SolveWinsBothShippedLevelsInTheGame) {
  struct Case {
    const char* file;
    const char* choice;
    std::string last_line;
  };
  const Case cases[] = {
      {"level1.lvl", "3", WON + "Your fake flag is fakeflag{2f40ebd2aacbbe8708c26b89e927c5a2}\n"},
      {"level2.lvl", "4", WON + "Your flag is qarn{8c8768418c26016a2699da32967f592e}\n"},
  };
  for (const Case& c : cases) {
    const RunResult walk = runWith("", LEVELS_DIR, TRAPWALK_LEVEL_BIN, {"solve", c.file});
    ASSERT_EQ(walk.status, 0) << walk.err;
    const RunResult game = runWith("y\n" + std::string(c.choice) + "\n" + walk.out, LEVELS_DIR);
    ASSERT_GE(game.out.size(), c.last_line.size());
    EXPECT_EQ(game.out.substr(game.out.size() - c.last_line.size()), c.last_line) << c.file;
    EXPECT_EQ(game.status, 0);
  }
}

TEST_F(ToolkitTest, CheckAndFlagOnTheFlagLevel) {
  const RunResult check = runWith("", LEVELS_DIR, TRAPWALK_LEVEL_BIN, {"check", "level2.lvl"});
  EXPECT_EQ(check.out, "level2.lvl: ok: side 17, 7 flags, 9 bombs; every flag can be collected\n");
  EXPECT_EQ(check.status, 0);
  const RunResult flag = runWith("", LEVELS_DIR, TRAPWALK_LEVEL_BIN, {"flag", "level2.lvl"});
  EXPECT_EQ(flag.out,
            "You have successfully collected all the flags. Your flag is "
            "qarn{8c8768418c26016a2699da32967f592e}\ndigest for a real flag: " +
                std::string(EXPECTED_FLAG_DIGEST) + "\n");
  EXPECT_EQ(flag.status, 0);
}

// What a contest's digest makes of a flag: the demo level's flag real under its own digest, and
// the shipped flag level's fake under another; the digest read as the game reads it.
TEST_F(ToolkitTest, FlagUnderAContestsDigest) {
  const std::string demo = std::string(LEVELS_DIR) + "/level1.lvl";
  const RunResult own = tool({"flag", demo});
  const std::string digest = own.out.substr(own.out.rfind(' ') + 1);
  write("flag-digest", digest);
  const RunResult real = tool({"flag", demo, "--flag-digest-file", "flag-digest"});
  EXPECT_EQ(real.out,
            "You have successfully collected all the flags. Your flag is "
            "qarn{2f40ebd2aacbbe8708c26b89e927c5a2}\ndigest for a real flag: " +
                digest);
  const RunResult fake =
      runWith("", LEVELS_DIR, TRAPWALK_LEVEL_BIN,
              {"flag", "level2.lvl", "--flag-digest-file", dir_ + "/flag-digest"});
  EXPECT_TRUE(
      fake.out.starts_with("You have successfully collected all the flags. Your fake flag "
                           "is fakeflag{8c8768418c26016a2699da32967f592e}\n"))
      << fake.out;
  write("short", digest.substr(2));
  const RunResult wrong = tool({"flag", demo, "--flag-digest-file", "short"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err,
            "the flag digest file short does not hold a digest: 32 hexadecimal digits, "
            "as trapwalk-level flag prints them\n");
}

TEST_F(ToolkitTest, RandomIsDeterministicAndShowThenBuildGivesItBack) {
  for (const std::string size : {"1", "23"}) {
    EXPECT_EQ(tool({"random", "--size", size, "--seed", "-42", "-o", "a.lvl"}).status, 0);
    EXPECT_EQ(tool({"random", "--seed", "-42", "-o", "b.lvl", "--size", size}).status, 0);
    EXPECT_EQ(tool({"random", "--size", size, "--seed", "43", "-o", "c.lvl"}).status, 0);
    EXPECT_EQ(read("a.lvl"), read("b.lvl")) << size;
    if (size != "1") {
      EXPECT_NE(read("a.lvl"), read("c.lvl"));
    }

    const RunResult shown = tool({"show", "a.lvl"});
    ASSERT_EQ(shown.status, 0) << shown.err;
    write("a.txt", shown.out);
    ASSERT_EQ(tool({"build", "a.txt", "-o", "d.lvl"}).status, 0);
    EXPECT_EQ(read("d.lvl"), read("a.lvl")) << size;
  }
}

// The one-line summaries of random and check, with counts of none and of one.
TEST_F(ToolkitTest, SummariesCountInWords) {
  const RunResult one = tool({"random", "--size", "1", "--seed", "5", "-o", "one.lvl"});
  EXPECT_EQ(one.out, "one.lvl: side 1, seed 5, 0 flags, 0 bombs\n");
  writeLevel("calm.lvl",
             "+---+---+\n"
             "|     F |\n"
             "+---+---+\n"
             "|       |\n"
             "+---+---+\n",
             1);
  const RunResult calm = tool({"check", "calm.lvl"});
  EXPECT_EQ(calm.out, "calm.lvl: ok: side 2, 1 flag, 0 bombs; every flag can be collected\n");
  EXPECT_EQ(calm.status, 0);
  const std::pair<std::string, std::string> built[] = {
      {"+---+---+\n"
       "|     F |\n"
       "+---+   +\n"
       "| B     |\n"
       "+---+---+\n",
       "b.lvl: side 2, 1 flag, 1 bomb\n"},
      {"+---+---+---+\n"
       "| B   F   B |\n"
       "+   +---+---+\n"
       "| F   F     |\n"
       "+---+---+---+\n"
       "|           |\n"
       "+---+---+---+\n",
       "b.lvl: side 3, 3 flags, 2 bombs\n"},
      {"+---+\n|   |\n+---+\n", "b.lvl: side 1, 0 flags, 0 bombs\n"},
  };
  for (const auto& [text, line] : built) {
    write("b.txt", text);
    const RunResult r = tool({"build", "b.txt", "-o", "b.lvl"});
    EXPECT_EQ(r.out, line);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

// A level written to standard output is the whole of it: no line on what was written joins it,
// and a pipe is written in place, as it cannot be replaced.
TEST_F(ToolkitTest, ALevelOrPictureWrittenToStandardOutputIsAllItHolds) {
  const std::string text = "+---+---+\n|     F |\n+---+   +\n|       |\n+---+---+\n";
  write("t.txt", text);
  ASSERT_EQ(tool({"build", "t.txt", "-o", "t.lvl"}).status, 0);
  const RunResult built = tool({"build", "t.txt", "-o", "/dev/stdout"});
  EXPECT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, read("t.lvl"));
  ASSERT_EQ(tool({"random", "--size", "5", "--seed", "9", "-o", "r.lvl"}).status, 0);
  const RunResult random = tool({"random", "--size", "5", "--seed", "9", "-o", "/dev/stdout"});
  EXPECT_EQ(random.status, 0) << random.err;
  EXPECT_EQ(random.out, read("r.lvl"));
  const RunResult picture = tool({"render", "t.lvl", "-o", "/dev/stdout"});
  EXPECT_EQ(picture.status, 0) << picture.err;
  EXPECT_EQ(readSvg(picture.out).error, "");
}

// A file that is not a level is refused by every command that reads one with the line the game
// gives, and the same status.
TEST_F(ToolkitTest, TheGameAndTheToolkitRefuseAFileThatIsNoLevelAlike) {
  const std::string text_form = "# mine\n+---+---+\n|   | F |\n+---+   +\n|       |\n+---+---+\n";
  write("mine.txt", text_form);
  write("empty.lvl", "");
  write("notes.lvl", "a shopping list, nothing more\n");
  write("short.lvl", std::string("\x01\x02", 2));
  writeFile(dir_ + "/huge.lvl", levelFile(5000, 5000, 1, {}));
  const std::pair<std::string, std::string> files[] = {
      {"mine.txt",
       "mine.txt: this is a level's text form, not a level file: make one with trapwalk-level "
       "build\n"},
      {"empty.lvl", "empty.lvl: the file is empty, not a level file\n"},
      {"notes.lvl", "notes.lvl: the file is text, not a level this game can play\n"},
      {"short.lvl",
       "short.lvl: the file is 2 bytes long, shorter than the 32-byte header of a "
       "level file\n"},
      {"huge.lvl",
       "huge.lvl: the file is not a level this game can play: its header counts more "
       "rows or columns than the largest side, 4096\n"},
  };
  for (const auto& [file, line] : files) {
    const RunResult game = runWith("", dir_, TRAPWALK_BIN, {file});
    EXPECT_EQ(game.err, line);
    EXPECT_EQ(game.out, "");
    EXPECT_EQ(game.status, 2);
    for (const std::vector<std::string>& args : {std::vector<std::string>{"show", file},
                                                 {"check", file},
                                                 {"solve", file},
                                                 {"flag", file},
                                                 {"render", file, "-o", "x.svg"}}) {
      const RunResult r = tool(args);
      EXPECT_EQ(r.err, line) << args[0];
      EXPECT_EQ(r.out, "") << args[0];
      EXPECT_EQ(r.status, 2) << args[0];
    }
  }
}

// Text from a named pipe is refused from its header alone: what may follow is not waited for,
// since the writer may never send it. The pipe is held open until the game answers, or for 20 s.
TEST_F(ToolkitTest, TextFromANamedPipeIsRefusedWithoutWaitingForMore) {
  const std::string fifo = dir_ + "/level.lvl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string text = "# a level's text form, with a note longer than the header\n+---+\n";
  ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  std::atomic<bool> answered = false, closed = false;
  std::thread watch([&] {
    for (int k = 0; k < 200 && !answered; ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    closed = !answered;
    ::close(writer);
  });
  const RunResult r = runWith("", dir_, TRAPWALK_BIN, {"level.lvl"});
  answered = true;
  watch.join();
  EXPECT_FALSE(closed) << "the game waited for the pipe's writer";
  EXPECT_EQ(r.err, "level.lvl: the file is text, not a level this game can play\n");
  EXPECT_EQ(r.status, 2);
}

// Every option of the command line at its documented bounds: the bound itself is taken, one past
// it is refused with its rule, and no value is half read.
TEST_F(ToolkitTest, OptionsAtTheirBounds) {
  writeLevel("calm.lvl", "+---+---+\n|     F |\n+---+---+\n|       |\n+---+---+\n", 1);
  const std::string size_rule =
      "trapwalk-level random: --size must be a whole number from 1 to "
      "4096 (see trapwalk-level random --help)\n";
  const std::string seed_rule =
      "trapwalk-level random: --seed must be a signed 64-bit whole "
      "number (see trapwalk-level random --help)\n";
  const std::string cell_rule =
      "trapwalk-level render: --cell must be a whole number from 2 to "
      "256 (see trapwalk-level render --help)\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"random", "--size", "1", "--seed", "0", "-o", "r.lvl"}, 0, ""},
      {{"random", "--size", "0", "-o", "r.lvl"}, 64, size_rule},
      {{"random", "--size", "-1", "-o", "r.lvl"}, 64, size_rule},
      {{"random", "--size", "4097", "-o", "r.lvl"}, 64, size_rule},
      {{"random", "--size", "", "-o", "r.lvl"}, 64, size_rule},
      {{"random", "--size", " 5", "-o", "r.lvl"}, 64, size_rule},
      {{"random", "--size", "+5", "-o", "r.lvl"}, 64, size_rule},
      {{"random", "--size", "5 ", "-o", "r.lvl"}, 64, size_rule},
      {{"random", "--size", "0x10", "-o", "r.lvl"}, 64, size_rule},
      {{"random", "--size", "99999999999999999999", "-o", "r.lvl"}, 64, size_rule},
      // The largest side passes: the seed is what is refused, before anything is carved.
      {{"random", "--size", "4096", "--seed", "x", "-o", "r.lvl"}, 64, seed_rule},
      {{"random", "--size", "1", "--seed", "-9223372036854775808", "-o", "r.lvl"}, 0, ""},
      {{"random", "--size", "1", "--seed", "9223372036854775807", "-o", "r.lvl"}, 0, ""},
      {{"random", "--size", "1", "--seed", "9223372036854775808", "-o", "r.lvl"}, 64, seed_rule},
      {{"random", "--size", "1", "--seed", "-9223372036854775809", "-o", "r.lvl"}, 64, seed_rule},
      {{"random", "--size", "1", "--seed", "1.5", "-o", "r.lvl"}, 64, seed_rule},
      {{"render", "calm.lvl", "-o", "x.svg", "--cell", "2"}, 0, ""},
      {{"render", "calm.lvl", "-o", "x.svg", "--cell", "256"}, 0, ""},
      {{"render", "calm.lvl", "-o", "x.svg", "--cell", "1"}, 64, cell_rule},
      {{"render", "calm.lvl", "-o", "x.svg", "--cell", "257"}, 64, cell_rule},
      {{"render", "calm.lvl", "-o", "x.svg", "--cell", "0"}, 64, cell_rule},
      {{"render", "calm.lvl", "-o", "x.svg", "--cell", "24px"}, 64, cell_rule},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& arg : c.args) what += arg + " ";
    const RunResult r = tool(c.args);
    EXPECT_EQ(r.status, c.status) << what << r.err;
    if (c.status != 0) {
      EXPECT_EQ(r.err, c.err) << what;
      EXPECT_EQ(r.out, "") << what;
    }
  }
  // The seeds at the bounds are the seeds asked for, and the sides the picture's.
  EXPECT_EQ(tool({"random", "--size", "1", "--seed", "9223372036854775807", "-o", "r.lvl"}).out,
            "r.lvl: side 1, seed 9223372036854775807, 0 flags, 0 bombs\n");
  EXPECT_EQ(tool({"random", "--size", "1", "--seed", "-9223372036854775808", "-o", "r.lvl"}).out,
            "r.lvl: side 1, seed -9223372036854775808, 0 flags, 0 bombs\n");
  const Maze calm = levelFromText("+---+---+\n|     F |\n+---+---+\n|       |\n+---+---+\n");
  for (const int cell : {MIN_CELL, MAX_CELL}) {
    ASSERT_EQ(tool({"render", "calm.lvl", "-o", "x.svg", "--cell", std::to_string(cell)}).status,
              0);
    std::string drawn;
    RenderOptions options;
    options.cell = cell;
    renderLevel(calm, options, [&](std::string_view piece) { drawn += piece; });
    EXPECT_EQ(read("x.svg"), drawn) << cell;
  }
}

// getopt_long's forms: options before, between and after the file, values joined to their
// option, "--" before a file that starts with a dash, abbreviations that name one option.
TEST_F(ToolkitTest, OptionsInEveryFormGetoptLongTakes) {
  write("t.txt", "+---+---+\n|     F |\n+---+   +\n|       |\n+---+---+\n");
  write("-t.txt", "+---+---+\n|     F |\n+---+   +\n|       |\n+---+---+\n");
  ASSERT_EQ(tool({"build", "t.txt", "-o", "a.lvl"}).status, 0);
  const std::vector<std::string> forms[] = {
      {"build", "-o", "b.lvl", "t.txt"},
      {"build", "-ob.lvl", "t.txt"},
      {"build", "-o", "b.lvl", "--", "-t.txt"},
  };
  for (const std::vector<std::string>& args : forms) {
    std::filesystem::remove(dir_ + "/b.lvl");
    const RunResult r = tool(args);
    EXPECT_EQ(r.status, 0) << args[1] << " " << r.err;
    EXPECT_EQ(read("b.lvl"), read("a.lvl")) << args[1];
  }
  ASSERT_EQ(tool({"random", "--size", "7", "--seed", "3", "-o", "a.lvl"}).status, 0);
  const std::vector<std::string> random_forms[] = {
      {"random", "--size=7", "--seed=3", "-o", "b.lvl"},
      {"random", "-o", "b.lvl", "--seed", "3", "--size", "7"},
      {"random", "--si", "7", "--se=3", "-ob.lvl"},
      {"random", "--seed=-3", "--seed", "3", "--size", "7", "-o", "b.lvl"},
  };
  for (std::size_t k = 0; k < std::size(random_forms); ++k) {
    std::filesystem::remove(dir_ + "/b.lvl");
    const RunResult r = tool(random_forms[k]);
    if (k == 3) {  // given twice, even with another value
      EXPECT_EQ(r.status, 64);
      EXPECT_EQ(r.err,
                "trapwalk-level random: option --seed given twice (see trapwalk-level "
                "random --help)\n");
      continue;
    }
    EXPECT_EQ(r.status, 0) << k << ": " << r.err;
    EXPECT_EQ(read("b.lvl"), read("a.lvl")) << k;
  }
}

// A walk far longer than the pieces solve prints it in comes out whole, one step a line.
TEST_F(ToolkitTest, SolvePrintsAWalkOfManyPiecesWhole) {
  ASSERT_EQ(tool({"random", "--size", "300", "--seed", "11", "-o", "big.lvl"}).status, 0);
  const Result<Level> level = readLevelFile(dir_ + "/big.lvl");
  ASSERT_TRUE(level) << level.why();
  const Result<std::string> walk = solveLevel(level->maze);
  ASSERT_TRUE(walk) << walk.why();
  std::string lines;
  for (const char step : *walk) lines += std::string(1, step) + "\n";
  ASSERT_GT(lines.size(), 2u << 16);
  const RunResult r = tool({"solve", "big.lvl"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.size(), lines.size());
  EXPECT_TRUE(r.out == lines);
}

TEST_F(ToolkitTest, VersionIsTheProjects) {
  for (const std::string option : {"--version", "-V"}) {
    const RunResult r = tool({option});
    EXPECT_EQ(r.out, std::string("trapwalk-level ") + TRAPWALK_VERSION + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(ToolkitTest, ErrorsAreOneLineWithTheirStatus) {
  write("bad.txt", "+---+\n| Q |\n+---+\n");
  writeFile(dir_ + "/square.lvl", levelFile(3, 4, 0, {}));
  // The flag is walled off, and no bomb lies anywhere.
  const std::string blocked =
      "+---+---+\n"
      "|   | F |\n"
      "+---+   +\n"
      "|       |\n"
      "+---+---+\n";
  // Every way to the flag steps on the bomb.
  writeLevel("bombed.lvl",
             "+---+---+\n"
             "|     B |\n"
             "+---+   +\n"
             "| F     |\n"
             "+---+---+\n",
             1);
  writeLevel("blocked.lvl", blocked, 1);
  writeLevel("miscounted.lvl", blocked, 2);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // its start
    std::string out;  // all of it
  };
  const Case cases[] = {
      {{"build", "bad.txt", "-o", "bad.lvl"}, 2, "bad.txt:2:3: unknown cell mark 'Q'", ""},
      {{"build", "none.txt", "-o", "x.lvl"}, 2, "open none.txt: No such file or directory", ""},
      {{"show", "none.lvl"}, 2, "open none.lvl: No such file or directory", ""},
      {{"check", "square.lvl"}, 2, "square.lvl: the level is not square: 3 rows, 4 columns", ""},
      {{"solve", "blocked.lvl"},
       1,
       "blocked.lvl: no walk wins this level: the flag at (0, 1) is walled off: no way leads to "
       "it from (0, 0)\n",
       ""},
      {{"check", "blocked.lvl"},
       1,
       "",
       "blocked.lvl: warning: the flag at (0, 1) is walled off: no way leads to it from (0, 0)\n"},
      {{"solve", "bombed.lvl"},
       1,
       "bombed.lvl: no walk wins this level: the flag at (1, 0) cannot be reached from (0, 0) "
       "without stepping on a bomb\n",
       ""},
      {{"check", "bombed.lvl"},
       1,
       "",
       "bombed.lvl: warning: the flag at (1, 0) cannot be reached from (0, 0) without stepping on "
       "a bomb\n"},
      {{"flag", "miscounted.lvl"}, 1, "miscounted.lvl: the level's flag count is 2 but 1 cell", ""},
      {{"check", "miscounted.lvl"},
       1,
       "",
       "miscounted.lvl: warning: the level's flag count is 2 but 1 cell holds a flag, so no game "
       "on it ends with a flag\n"
       "miscounted.lvl: warning: the flag at (0, 1) is walled off: no way leads to it from (0, "
       "0)\n"},
      {{"show", "miscounted.lvl"},
       0,
       "miscounted.lvl: warning: the level's flag count is 2 but 1 cell holds a flag, so no game "
       "on it ends with a flag; the text form keeps no count, build counts the flag cells\n",
       blocked},
      {{"random", "--size", "4097", "-o", "r.lvl"}, 64, "trapwalk-level random: --size must", ""},
      // The largest size passes, so the seed is what the line names; nothing is carved.
      {{"random", "--size", "4096", "--seed", "1e3", "-o", "r.lvl"},
       64,
       "trapwalk-level random: --seed must",
       ""},
      {{"build", "a.txt", "b.txt", "-o", "c.lvl"},
       64,
       "trapwalk-level build: unexpected argument 'b.txt'",
       ""},
      {{"solve"}, 64, "trapwalk-level solve: missing FILE.lvl", ""},
      {{"render", "none.lvl", "-o", "x.svg"}, 2, "open none.lvl: No such file or directory", ""},
      {{"render", "square.lvl", "-o", "x.svg"}, 2, "square.lvl: the level is not square", ""},
      {{"render", "blocked.lvl", "-o", "x.svg", "--solution"},
       1,
       "blocked.lvl: no walk wins this level: the flag at (0, 1) is walled off",
       ""},
      {{"render", "blocked.lvl", "-o", "no/x.svg"}, 2, "open no/x.svg: No such file or dir", ""},
      {{"render", "blocked.lvl", "-o", "/dev/full"}, 2, "write /dev/full: No space left", ""},
      {{"render", "blocked.lvl", "-o", "."}, 2, "open .: Is a directory", ""},
      {{"render", "blocked.lvl"}, 64, "trapwalk-level render: missing -o OUT.svg", ""},
      {{"render", "-o", "x.svg"}, 64, "trapwalk-level render: missing FILE.lvl", ""},
      {{"render", "blocked.lvl", "-o", "x.svg", "--cell", "1"},
       64,
       "trapwalk-level render: --cell must be a whole number from 2 to 256",
       ""},
      {{"render", "blocked.lvl", "-o", "x.svg", "--cell", "257"},
       64,
       "trapwalk-level render: --cell",
       ""},
      {{"render", "blocked.lvl", "-o", "x.svg", "--cell", "24px"},
       64,
       "trapwalk-level render: --cell",
       ""},
      {{"render", "blocked.lvl", "-o", "x.svg", "--cell"},
       64,
       "trapwalk-level render: option --cell needs a value",
       ""},
      {{"render", "blocked.lvl", "--contents", "-o", "x.svg", "--contents"},
       64,
       "trapwalk-level render: option --contents given twice",
       ""},
      {{"render", "blocked.lvl", "-o", "x.svg", "--solutions"},
       64,
       "trapwalk-level render: unknown option '--solutions'",
       ""},
      {{"render", "blocked.lvl", "-o", "x.svg", "--contents=yes"},
       64,
       "trapwalk-level render: option --contents takes no value",
       ""},
      {{"render", "blocked.lvl", "-x", "x.svg"},
       64,
       "trapwalk-level render: unknown option '-x'",
       ""},
      {{"render", "blocked.lvl", "-o"}, 64, "trapwalk-level render: option -o needs a value", ""},
      {{"random", "--s", "3", "-o", "r.lvl"},
       64,
       "trapwalk-level random: option '--s' is ambiguous: --size or --seed",
       ""},
      {{"random", "--size", "3", "-o", "r.lvl", "extra"},
       64,
       "trapwalk-level random: unexpected argument 'extra'",
       ""},
      {{"random", "-o", "r.lvl"}, 64, "trapwalk-level random: missing --size N", ""},
      {{"random", "--size", "3"}, 64, "trapwalk-level random: missing -o OUT.lvl", ""},
      {{"build", "a.txt"}, 64, "trapwalk-level build: missing -o OUT.lvl", ""},
      {{"show", "--size", "3", "x.lvl"}, 64, "trapwalk-level show: unknown option '--size'", ""},
      {{"mend", "x.lvl"}, 64, "trapwalk-level: unknown command 'mend'", ""},
      {{"--mend"}, 64, "trapwalk-level: unknown option '--mend'", ""},
      {{"--version=2"}, 64, "trapwalk-level: option --version takes no value", ""},
      // A letter inside a cluster, after a long option with its value joined.
      {{"random", "--size=3", "-xo", "r.lvl"},
       64,
       "trapwalk-level random: unknown option '-x'",
       ""},
      {{"-q", "show", "x.lvl"}, 64, "trapwalk-level: unknown option '-q'", ""},
      {{}, 64, "trapwalk-level: missing COMMAND", ""},
  };
  for (const Case& c : cases) {
    const RunResult r = tool(c.args);
    const std::string what = c.args.empty() ? "(nothing)" : c.args[0];
    EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << what;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_TRUE(r.err.empty() || r.err.find('\n') == r.err.size() - 1) << what << ": " << r.err;
  }
  // Nothing was written: no picture, no level, no temporary file.
  EXPECT_EQ(files(), (std::set<std::string>{"bad.txt", "blocked.lvl", "bombed.lvl",
                                            "miscounted.lvl", "square.lvl"}));
}

TEST_F(ToolkitTest, RenderDrawsTheDemoLevelWithAndWithoutContentsAndWalk) {
  const std::string demo = std::string(LEVELS_DIR) + "/level1.lvl";
  struct Case {
    std::vector<std::string> options;
    bool contents, walk;
  };
  const Case cases[] = {
      {{}, false, false},
      {{"--contents"}, true, false},
      {{"--solution", "--cell", "40"}, false, true},
      {{"--contents", "--solution"}, true, true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"render", demo, "-o", "demo.svg"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = tool(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const SvgPicture picture = readSvg(read("demo.svg"));
    ASSERT_EQ(picture.error, "");
    EXPECT_EQ(picture.title, "trapwalk level: 5 \u00d7 5 cells, 3 flags");
    EXPECT_EQ(picture.paths.count("flag"), c.contents ? 1u : 0u);
    EXPECT_EQ(picture.paths.count("bomb"), c.contents ? 1u : 0u);
    EXPECT_EQ(picture.paths.count("walk"), c.walk ? 1u : 0u);
    EXPECT_EQ(picture.paths.count("numbers"), c.walk ? 1u : 0u);
  }
  EXPECT_EQ(files(), std::set<std::string>{"demo.svg"});
}

// The README shows docs/level1.svg as the picture of the demo level: it must be what render draws.
TEST_F(ToolkitTest, TheReadmesPictureIsTheDemoLevelAsRenderDrawsIt) {
  const RunResult r = tool({"render", std::string(LEVELS_DIR) + "/level1.lvl", "-o", "demo.svg",
                            "--contents", "--solution", "--cell", "40"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream shown(std::string(DOCS_DIR) + "/level1.svg", std::ios::binary);
  std::ostringstream text;
  text << shown.rdbuf();
  EXPECT_EQ(text.str(), read("demo.svg"))
      << "draw it again: build/trapwalk-level render build/level1.lvl -o docs/level1.svg "
         "--contents --solution --cell 40";
}

// A picture that cannot be written whole leaves the file it was to replace as it was; a written
// one takes the old file's place, with its mode, and goes through a symbolic link to its file.
TEST_F(ToolkitTest, RenderReplacesItsOutputOnlyOnceWrittenWhole) {
  ASSERT_EQ(tool({"random", "--size", "100", "--seed", "3", "-o", "big.lvl"}).status, 0);
  write("old.svg", "old");
  std::filesystem::permissions(
      dir_ + "/old.svg", std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A file size limit makes the writes fail part way, as a full disk would.
  const RunResult limited =
      runWith("", dir_, "/bin/sh",
              {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"", TRAPWALK_LEVEL_BIN, "render",
               "big.lvl", "-o", "old.svg", "--contents"});
  EXPECT_EQ(limited.status, 2);
  EXPECT_EQ(limited.err, "write old.svg: File too large\n");
  EXPECT_EQ(read("old.svg"), "old");
  EXPECT_EQ(files(), (std::set<std::string>{"big.lvl", "old.svg"}));

  ASSERT_EQ(tool({"render", "big.lvl", "-o", "old.svg"}).status, 0);
  EXPECT_EQ(readSvg(read("old.svg")).error, "");
  EXPECT_EQ(std::filesystem::status(dir_ + "/old.svg").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  std::filesystem::create_directory(dir_ + "/pictures");
  std::filesystem::create_symlink("pictures/real.svg", dir_ + "/link.svg");
  ASSERT_EQ(tool({"render", "big.lvl", "-o", "link.svg"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/link.svg"));
  EXPECT_EQ(read("pictures/real.svg"), read("old.svg"));
}

// A relative link names its file from the link's own folder, at each link of a chain: followed
// from the working folder, the picture would land beside the caller and the link stay dangling.
TEST_F(ToolkitTest, AnOutputThroughLinksInOtherFoldersReachesTheirFile) {
  ASSERT_EQ(tool({"random", "--size", "5", "--seed", "3", "-o", "small.lvl"}).status, 0);
  std::filesystem::create_directory(dir_ + "/out");
  std::filesystem::create_directory(dir_ + "/pictures");
  std::filesystem::create_symlink("../pictures/hop.svg", dir_ + "/out/link.svg");
  std::filesystem::create_symlink("real.svg", dir_ + "/pictures/hop.svg");
  const RunResult render = tool({"render", "small.lvl", "-o", "out/link.svg"});
  ASSERT_EQ(render.status, 0) << render.err;
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/out/link.svg"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/pictures/hop.svg"));
  EXPECT_EQ(readSvg(read("pictures/real.svg")).error, "");
  EXPECT_EQ(files(), (std::set<std::string>{"out", "pictures", "small.lvl"}));
  EXPECT_EQ(read("out/link.svg"), read("pictures/real.svg"));
}

// Standard output that cannot take what a command prints (a full disk, here /dev/full) fails the
// command as an unwritable file does, whatever status the command would have had: a script must
// not take a level, a walk or a flag it never got for a success.
TEST_F(ToolkitTest, AFailedWriteToStandardOutputFailsEveryCommandThatPrints) {
  const std::string calm =
      "+---+---+\n"
      "|     F |\n"
      "+---+---+\n"
      "|       |\n"
      "+---+---+\n";
  writeLevel("calm.lvl", calm, 1);
  writeLevel("miscounted.lvl", calm, 2);
  write("calm.txt", calm);
  const std::vector<std::string> commands[] = {
      {"show", "calm.lvl"},
      {"check", "calm.lvl"},
      {"check", "miscounted.lvl"},  // its warnings go to standard output, with status 1
      {"solve", "calm.lvl"},
      {"flag", "calm.lvl"},
      {"random", "--size", "3", "--seed", "7", "-o", "r.lvl"},
      {"--help"},
      {"--version"},
      {"build", "calm.txt", "-o", "b.lvl"},  // its one line on what it wrote
      {"build", "--help"},
      {"show", "--help"},
      {"check", "--help"},
      {"solve", "--help"},
      {"flag", "--help"},
      {"random", "--help"},
  };
  for (const std::vector<std::string>& args : commands) {
    Session s(ChildSetup{.dir = dir_, .args = args, .output = OutputStream::Full},
              TRAPWALK_LEVEL_BIN);
    std::string what;
    for (const std::string& arg : args) what += arg + " ";
    EXPECT_EQ(s.finish(), 2) << what;
    EXPECT_EQ(s.err(), "trapwalk-level: cannot write standard output\n") << what;
  }
}

// Memory that runs out, here for a random level of the largest side under a small limit, ends
// the command with one line and status 2, as a level that cannot be written does, not in an abort.
TEST_F(ToolkitTest, RunningOutOfMemoryIsOneLine) {
#ifdef UNDER_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#endif
  Session s(ChildSetup{.dir = dir_,
                       .args = {"random", "--size", "4096", "-o", "big.lvl"},
                       .addressSpaceLimit = std::size_t{64} << 20},
            TRAPWALK_LEVEL_BIN);
  EXPECT_EQ(s.finish(), 2);
  EXPECT_EQ(s.err(), "trapwalk-level: out of memory\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/big.lvl"));
}

// -h or --help anywhere after a command gives its help, even beside a wrong argument.
TEST_F(ToolkitTest, EveryCommandHasHelp) {
  for (const std::string command :
       {"build", "show", "check", "solve", "flag", "random", "render", "probe"}) {
    const RunResult r = tool({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_EQ(r.out.rfind("Usage: trapwalk-level " + command + " ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Exit status:"), std::string::npos) << command;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{command, "-h"}, {command, "x.lvl", "--bogus", "--help"}}) {
      const RunResult again = tool(args);
      EXPECT_EQ(again.out, r.out) << args.back();
      EXPECT_EQ(again.status, 0) << args.back();
    }
  }
  for (const std::string option : {"--help", "-h"}) {
    const RunResult r = tool({option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: trapwalk-level COMMAND ARGUMENTS...\n", 0), 0u) << r.out;
  }
}

}  // namespace
