// The record of bests: per game, the fewest steps and the shortest time of a win, kept in
// $XDG_STATE_HOME/trapwalk/bests (~/.local/state/trapwalk/bests by default) between runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "games.hpp"
#include "maze.hpp"
#include "result.hpp"

// One game's bests. The key names the game: "random 5" for a random maze of that side, "demo
// level" and "flag level" for the menu's levels, "level " and a digest of its contents for a level
// file, whatever its name; the label is what a person calls it (the file's name), without
// control characters.
struct Best {
  std::string key;
  std::int64_t steps = 0;
  std::int64_t millis = 0;
  std::string label;
};

// What a win did to the record.
struct BestsChange {
  bool first = false;  // no win on this game was kept before
  std::optional<Best> before;
  bool fewer_steps = false;
  bool shorter_time = false;
};

// The key of the game that `start` made, m as it was made; none for a game that has no key.
std::optional<std::string> bestsKey(const GameStart& start, const Maze& m);
// What a person calls the game: "a random maze of 5 x 5", "the demo level", a file's name.
std::string bestsLabel(const GameStart& start);

class BestsFile {
 public:
  // $XDG_STATE_HOME/trapwalk/bests, or else ~/.local/state/trapwalk/bests (XDG_STATE_HOME only
  // when absolute, as the base directory rules say); a failure without either.
  static Result<BestsFile> atHome();
  explicit BestsFile(std::string path) : path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  // The bests kept, in the file's order: none when there is no file yet; a failure naming the
  // file when it cannot be read or is damaged.
  Result<std::vector<Best>> read() const;
  // Keeps a win if it beats what is kept, under a lock that other games' writes wait for, and
  // through a temporary file renamed over the old one: a crash leaves the old file or the new,
  // never half of one. A damaged file is replaced (the change's `warning` says so).
  Result<BestsChange> record(const Best& win, std::string* warning = nullptr) const;

 private:
  std::string path_;
};

// The bests kept, a line per game, for a person to read: "No bests are kept yet" when there are
// none; a failure when the file cannot be read or is damaged.
Result<std::string> bestsText(const BestsFile& file);

// The time of a best as m:ss.t.
std::string bestTime(std::int64_t millis);

// What a win did to the bests, for the player: "New best: 34 steps (was 40)!". A time that beats
// the one kept by less than a tenth is told to the millisecond, so that it still reads as beaten.
std::string bestsNews(const BestsChange& change, const Best& win);
