// Random games played to their end through the real program, checked against the log record.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace {

const std::string PROMPT = "Enter where to go (w, a, s, d): ";

// The walls a drawing shows, as the player sees them.
struct SeenMaze {
  int n = 0;
  std::vector<std::string> lines;
  bool open(int i, int j, char step) const {
    switch (step) {
      case 'w':
        return i > 0 && lines[2 * i].substr(4 * j + 1, 3) == "   ";
      case 's':
        return i + 1 < n && lines[2 * i + 2].substr(4 * j + 1, 3) == "   ";
      case 'a':
        return j > 0 && lines[2 * i + 1][4 * j] == ' ';
      default:
        return j + 1 < n && lines[2 * i + 1][4 * j + 4] == ' ';
    }
  }
};

SeenMaze parseDrawing(const std::string& text, int n) {
  SeenMaze m{n, {}};
  std::size_t at = 0;
  for (int k = 0; k < 2 * n + 1; ++k) {
    const std::size_t end = text.find('\n', at);
    m.lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return m;
}

std::string drawingOf(const SeenMaze& m, int pi, int pj) {
  std::string out;
  for (int k = 0; k < 2 * m.n + 1; ++k) {
    std::string line = m.lines[k];
    for (char& c : line)
      if (c == 'Y') c = ' ';
    if (k == 2 * pi + 1) line[4 * pj + 2] = 'Y';
    out += line + "\n";
  }
  return out;
}

struct Record {
  std::string hex;
  int mines, flags;
};

Record parseRecord(const std::string& err) {
  static const std::regex shape(
      R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} \n([0-9a-f]{32})\nMines:(\d+) Flags:(\d+)\n)");
  std::smatch parts;
  EXPECT_TRUE(std::regex_match(err, parts, shape)) << err;
  if (parts.empty()) return {};
  return {parts[1], std::stoi(parts[2]), std::stoi(parts[3])};
}

const char* const STEPS = "wsad";
const int DI[] = {-1, 1, 0, 0};
const int DJ[] = {0, 0, -1, 1};

// Plays one game by walking the whole tree depth first, checking every screen on the way.
// Returns the last line the game printed.
std::string playOne(int choice, int n) {
  Session s;
  s.readUntil("> (y/N) ");
  s.send("y\n");
  s.readUntil("> ");
  s.send(std::to_string(choice) + "\n");
  const std::string first = s.readUntil(PROMPT);
  const SeenMaze maze = parseDrawing(first, n);
  const std::size_t count_at = first.find("Current flags count: 0/");
  if (count_at == std::string::npos) {
    ADD_FAILURE() << first;
    return "no count line";
  }
  EXPECT_EQ(first.substr(0, count_at), drawingOf(maze, 0, 0) + "\n");
  const int all = std::stoi(first.substr(count_at + 23));

  // A wall bump first: the top border always refuses.
  s.send("w\n");
  EXPECT_EQ(s.readUntil(PROMPT), "Sorry, can't move upper. \n" + drawingOf(maze, 0, 0) +
                                     "\nCurrent flags count: 0/" + std::to_string(all) + "\n" +
                                     PROMPT);

  std::vector<std::pair<int, int>> path = {{0, 0}};
  std::vector<bool> seen(n * n);
  seen[0] = true;
  int found = 0;
  for (;;) {
    const auto [i, j] = path.back();
    int k = 0;
    while (k < 4 && !(maze.open(i, j, STEPS[k]) && !seen[(i + DI[k]) * n + j + DJ[k]])) ++k;
    std::pair<int, int> to;
    if (k < 4) {
      to = {i + DI[k], j + DJ[k]};
      seen[to.first * n + to.second] = true;
      path.push_back(to);
    } else {
      path.pop_back();
      if (path.empty()) return "walked every cell";
      to = path.back();
      for (k = 0; k < 4; ++k)
        if (i + DI[k] == to.first && j + DJ[k] == to.second) break;
    }
    s.send(std::string(1, STEPS[k]) + "\n");
    const std::string screen = s.readUntil(PROMPT);
    if (screen.starts_with("The Game is over: ")) {
      EXPECT_EQ(s.finish(), 0);
      const Record record = parseRecord(s.err());
      EXPECT_EQ(record.flags, all);
      if (screen.starts_with("The Game is over: Flag!  ")) {
        EXPECT_EQ(found + 1, all);
        EXPECT_EQ(screen,
                  "The Game is over: Flag!  You have successfully collected all the flags. Your "
                  "fake flag is fakeflag{" +
                      record.hex + "}\n");
      } else {
        EXPECT_EQ(screen, "The Game is over: boom . You have found a bomb\n");
      }
      return screen;
    }
    std::string said = "You went " + std::string(1, STEPS[k]) + ". \n";
    if (screen.starts_with("You went " + std::string(1, STEPS[k]) + ". you found a flag\n")) {
      said = "You went " + std::string(1, STEPS[k]) + ". you found a flag\n";
      ++found;
    }
    EXPECT_EQ(screen, said + drawingOf(maze, to.first, to.second) + "\nCurrent flags count: " +
                          std::to_string(found) + "/" + std::to_string(all) + "\n" + PROMPT);
  }
}

TEST(RandomGameTest, GamesEndOnABombOrWithTheLoggedAccumulator) {
  int won = 0, lost = 0;
  for (int game = 0; game < 150; ++game) {
    const bool hard = game % 2 == 1;
    const std::string last = playOne(hard ? 2 : 1, hard ? 5 : 3);
    ASSERT_NE(last, "walked every cell") << "a game with no flag and no bomb cannot end";
    (last.find("boom") != std::string::npos ? lost : won)++;
  }
  EXPECT_GT(won, 0);
  EXPECT_GT(lost, 0);
}

}  // namespace
