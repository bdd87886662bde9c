#include "game_walker.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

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

const char* const STEPS = "wsad";
const int DI[] = {-1, 1, 0, 0};
const int DJ[] = {0, 0, -1, 1};

void checkLastScreen(const WalkEnd& end) {
  static const std::regex won(
      "The Game is over: Flag!  You have successfully collected all the flags\\. Your fake flag "
      "is fakeflag\\{[0-9a-f]{32}\\}\n");
  if (end.last.starts_with("The Game is over: Flag! ")) {
    EXPECT_EQ(end.found + 1, end.all);
    EXPECT_TRUE(std::regex_match(end.last, won)) << end.last;
  } else {
    EXPECT_EQ(end.last, "The Game is over: boom . You have found a bomb\n");
  }
}

}  // namespace

WalkEnd walkRandomGame(GameChannel& game, int choice, int n) {
  game.readUntil("> (y/N) ");
  game.send("y\n");
  game.readUntil("> ");
  game.send(std::to_string(choice) + "\n");
  const std::string first = game.readUntil(STEP_PROMPT_TEXT);
  const SeenMaze maze = parseDrawing(first, n);
  const std::size_t count_at = first.find("Current flags count: 0/");
  if (count_at == std::string::npos) {
    ADD_FAILURE() << first;
    return {"no count line"};
  }
  EXPECT_EQ(first.substr(0, count_at), drawingOf(maze, 0, 0) + "\n");
  WalkEnd end{"", false, std::stoi(first.substr(count_at + 23)), 0};
  const std::string count = "/" + std::to_string(end.all) + "\n";

  // A wall bump first: the top border always refuses.
  game.send("w\n");
  EXPECT_EQ(game.readUntil(STEP_PROMPT_TEXT),
            "Sorry, can't move upper. \n" + drawingOf(maze, 0, 0) + "\nCurrent flags count: 0" +
                count + STEP_PROMPT_TEXT);

  std::vector<std::pair<int, int>> path = {{0, 0}};
  std::vector<bool> seen(n * n);
  seen[0] = true;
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
      if (path.empty()) return {"walked every cell", false, end.all, end.found};
      to = path.back();
      for (k = 0; k < 4; ++k)
        if (i + DI[k] == to.first && j + DJ[k] == to.second) break;
    }
    const std::string step(1, STEPS[k]);
    game.send(step + "\n");
    const std::string screen = game.readUntil(STEP_PROMPT_TEXT);
    if (screen.starts_with("The Game is over: ")) {
      end.last = screen;
      end.over = true;
      checkLastScreen(end);
      return end;
    }
    std::string said = "You went " + step + ". \n";
    if (screen.starts_with("You went " + step + ". you found a flag\n")) {
      said = "You went " + step + ". you found a flag\n";
      ++end.found;
    }
    EXPECT_EQ(screen, said + drawingOf(maze, to.first, to.second) + "\nCurrent flags count: " +
                          std::to_string(end.found) + count + STEP_PROMPT_TEXT);
  }
}
