// The toolkit's play in key play, on a pseudo-terminal as an author's terminal window: the level's
// warnings before the game takes the screen, the game played with the keys, and the level revealed
// once it is over.
#include <gtest/gtest.h>

#include <csignal>

#include <fstream>
#include <string>

#include "key_terminal.hpp"
#include "level_fixtures.hpp"

namespace {

// xterm's smcup: the screen key play draws on.
constexpr std::string_view ENTER_SCREEN = "\x1b[?1049h";

class ToolkitPlayTest : public ScratchDirTest {};

TEST_F(ToolkitPlayTest, ATextFormIsPlayedLostAndRevealed) {
  const std::string level = dir_ + "/bomb.txt";
  // A bomb to the right of the start, a flag below it, and a cell of an unusual code.
  std::ofstream(level) << "+---+---+\n"
                          "|     B |\n"
                          "+   +---+\n"
                          "| F  #07|\n"
                          "+---+---+\n";
  KeyTerminal t({.args = {}, .command = {TRAPWALK_LEVEL_BIN, "play", level}});
  const std::string start = t.readUntil("Flags 0/1");
  const std::size_t screen = start.find(ENTER_SCREEN);
  ASSERT_NE(screen, std::string::npos) << start;
  EXPECT_EQ(start.substr(0, screen).find(level + ": warning: cell (1, 1) holds the unusual code "
                                                 "0x07"),
            0u)
      << start;
  t.send(arrowKey('d'));
  t.readUntil("any other key shows the maze");
  t.send(" ");
  const std::string revealed = t.readUntil("a winning walk (1 step)");
  EXPECT_NE(revealed.find("* bomb  F flag"), std::string::npos) << revealed;
  t.send(" ");
  EXPECT_EQ(t.finish(), 0);
  const std::string after = t.rest();
  EXPECT_NE(after.find("You have found a bomb", after.rfind(LEAVE_SCREEN)), std::string::npos)
      << after;
  EXPECT_TRUE(sameSettings(t.settings(), t.before()));
}

// A stop ends the toolkit's game as it ends the game's: the terminal given back, and the run ended
// by the signal, which the shell sees.
TEST_F(ToolkitPlayTest, AStopEndsPlayByItsSignal) {
  for (const int signal : {SIGTERM, SIGINT}) {
    KeyTerminal t(
        {.args = {},
         .errors_to = "/dev/null",
         .command = {TRAPWALK_LEVEL_BIN, "play", std::string(LEVELS_DIR) + "/level1.lvl"}});
    t.readUntil("Flags 0/3");
    if (signal == SIGINT)
      t.send("\x03");
    else
      t.sendSignal(signal);
    EXPECT_EQ(t.finish(), 128 + signal) << signal;
    EXPECT_NE(t.rest().find(LEAVE_SCREEN), std::string::npos) << signal;
    EXPECT_TRUE(sameSettings(t.settings(), t.before())) << signal;
  }
}

}  // namespace
