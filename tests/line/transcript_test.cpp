// Whole runs of the game with scripted input, compared byte for byte with what a player sees.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "child_process.hpp"
#include "level_fixtures.hpp"
#include "screen_texts.hpp"

namespace {

struct Transcript {
  const char* name;
  std::string input;
  std::string out;
  int status;
};

TEST(TranscriptTest, StartBannerAndMenu) {
  const Transcript cases[] = {
      {"no", "N\n", BANNER + "Bye!\n\n", 0},
      {"no without line end", "N", BANNER + "Bye!\n\n", 0},
      {"no with carriage return", "N\r\n", BANNER + "Bye!\n\n", 0},
      {"wrong answers first", "n\nY\nno\n\n   \nN\n",
       BANNER + INVALID + BANNER + INVALID + BANNER + INVALID + BANNER + INVALID + BANNER +
           INVALID + BANNER + "Bye!\n\n",
       0},
      {"end of input at the banner", "", BANNER + "\n", 0},
      {"end of input after a wrong answer", "maybe", BANNER + INVALID + BANNER + "\n", 0},
      {"end of input at the menu", " y \r\n", BANNER + MENU + "\n", 0},
      {"wrong choices", "y\n0\n5\n12\n01\n1)\none\n\n",
       BANNER + MENU + INVALID + MENU + INVALID + MENU + INVALID + MENU + INVALID + MENU + INVALID +
           MENU + INVALID + MENU + INVALID + MENU + "\n",
       0},
      {"unicode blanks around the answer", "\xC2\xA0y\xE3\x80\x80\nN\n",
       BANNER + MENU + INVALID + MENU + "\n", 0},
  };
  for (const Transcript& t : cases) {
    const RunResult r = runWith(t.input);
    EXPECT_EQ(r.out, t.out) << t.name;
    EXPECT_EQ(r.err, "") << t.name;
    EXPECT_EQ(r.status, t.status) << t.name;
  }
}

// The banner and the menu have their known sizes, as the game prints them and as this test's own
// copy holds them: a slip in the copy shows up here and not as a mystery in every transcript.
TEST(TranscriptTest, BannerAndMenuHaveTheirExactLengths) {
  EXPECT_EQ(runWith("N\n").out.size(), 268u + 6u) << "the banner and \"Bye!\\n\\n\"";
  EXPECT_EQ(runWith("y\n").out.size(), 268u + 322u + 1u) << "the banner, the menu and a line end";
  EXPECT_EQ(BANNER.size(), 268u);
  EXPECT_EQ(MENU.size(), 322u);
}

using MissingLevelFileTest = ScratchDirTest;

// A copy of the game with no levels beside it, run where there are none either.
TEST_F(MissingLevelFileTest, StopsWithStatusTwoNamingWhereTheGameLooked) {
  std::filesystem::create_directory(dir_ + "/bin");
  const std::string game = dir_ + "/bin/trapwalk";
  std::filesystem::copy_file(TRAPWALK_BIN, game);
  for (const auto& [choice, file] : {std::pair{"3", "level1.lvl"}, std::pair{"4", "level2.lvl"}}) {
    const RunResult r = runWith(std::string("y\n") + choice + "\n", dir_, game);
    EXPECT_EQ(r.out, BANNER + MENU);
    EXPECT_TRUE(r.err.starts_with(std::string("open ") + file +
                                  ": No such file or directory (looked in the working directory, " +
                                  dir_ + "/bin, " + dir_ + "/share/trapwalk and "))
        << r.err;
    EXPECT_TRUE(r.err.ends_with("; TRAPWALK_LEVEL_DIR names another folder)\n")) << r.err;
    EXPECT_EQ(r.status, 2);
  }
}

TEST(TranscriptTest, PromptsArriveBeforeAnyInput) {
  Session s;
  EXPECT_EQ(s.readUntil("> (y/N) "), BANNER);
  s.send("y\n");
  EXPECT_EQ(s.readUntil("> "), MENU);
  s.send("1\n");
  const std::string first = s.readUntil("Enter where to go (w, a, s, d): ");
  EXPECT_NE(first.find("Current flags count: 0/"), std::string::npos);
  s.closeInput();
  EXPECT_EQ(s.finish(), 0);
}

}  // namespace
