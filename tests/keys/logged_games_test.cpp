// Key play's games in a host's log (--log-games): one record line each, written once the
// terminal is the shell's again, which says how the game ended and who played it.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "key_terminal.hpp"
#include "level_file.hpp"
#include "solver.hpp"

namespace {

std::string winningWalk(const std::string& path) {
  Result<Level> level = readLevelFile(path);
  if (!level) throw std::runtime_error(level.why());
  const Result<std::string> walk = solveLevel(level->maze);
  if (!walk) throw std::runtime_error(walk.why());
  return *walk;
}

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(KeyPlayRecordTest, EachWayAGameEndsIsRecorded) {
  const std::string walk = winningWalk(std::string(LEVELS_DIR) + "/level2.lvl");
  std::string arrows;
  for (const char step : walk) arrows += arrowKey(step);
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string_view first_screen;
    std::string keys;  // typed once the first screen is up; none for a signal or the idle limit
    int signal;
    std::string record;  // what the record line holds after its date
  } cases[] = {
      {"the flag level won",
       {},
       "> (y/N)",
       "y4" + arrows + " ",
       0,
       "game=menu:4 outcome=real-flag steps=" + std::to_string(walk.size()) + " "},
      {"q",
       {"--random", "9", "--seed", "5"},
       "0:00  ",
       "dq",
       0,
       "game=random:9 outcome=left steps=1 "},
      {"N", {}, "> (y/N)", "N", 0, "game=none outcome=declined steps=0 "},
      {"the idle limit",
       {"--idle-timeout", "1"},
       "> (y/N)",
       "",
       0,
       "game=none outcome=idle steps=0 "},
      {"SIGTERM",
       {"--random", "9", "--seed", "5"},
       "0:00  ",
       "",
       SIGTERM,
       "game=random:9 outcome=stopped steps=0 "},
  };
  // Of this process alone: the sandboxed copy of this test runs beside it.
  const std::string file = testing::TempDir() + "/key_play_logged_" + std::to_string(getpid());
  // The gateway names its player so: the game plays on a terminal, which has no peer.
  ::setenv("TRAPWALK_CLIENT_ADDR", "192.0.2.44", 1);
  ::setenv("TRAPWALK_CLIENT_PORT", "40000", 1);
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("--log-games");
    KeyTerminal t({args, file});
    t.readUntil(c.first_screen);
    if (!c.keys.empty()) t.send(c.keys);
    if (c.signal != 0) t.sendSignal(c.signal);
    t.finish();
    const std::string err = contents(file);
    const std::string expected =
        "game ended: client=192.0.2.44 port=40000 " + c.record + "seconds=";
    EXPECT_NE(err.find(expected), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(err.find("game ended"), err.rfind("game ended")) << c.name << ": one line only";
  }
  ::unsetenv("TRAPWALK_CLIENT_ADDR");
  ::unsetenv("TRAPWALK_CLIENT_PORT");
}

}  // namespace
