#include "game_record.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "diag_log.hpp"
#include "ending_names.hpp"

namespace {

// The date and time in front of every log line (diag_log.hpp), and its line end.
constexpr std::size_t FRAME = std::string_view("YYYY/MM/DD HH:MM:SS \n").size();
constexpr std::size_t MAX_NAME = 32;

// The last part of a level file's name, in bytes that a log line can hold as they are.
std::string nameOf(const std::string& file) {
  std::string name = std::filesystem::path(file).filename().string().substr(0, MAX_NAME);
  for (char& c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-' || c == '+';
    if (!plain) c = '?';
  }
  return name;
}

}  // namespace

// A word for every ending, the last one's included.
static_assert(ENDING_NAMES.size() == static_cast<std::size_t>(Ending::NoProofOfWork) + 1);

std::string_view endingName(Ending ending) {
  const auto index = static_cast<std::size_t>(ending);
  return index < ENDING_NAMES.size() ? ENDING_NAMES[index] : ENDING_NAMES.front();
}

void GameRecord::started(const GameStart& start) {
  if (const auto* random = std::get_if<RandomStart>(&start)) {
    game_ = "random:" + std::to_string(random->size);
    return;
  }
  const LevelStart& level = std::get<LevelStart>(start);
  if (level.shipped)
    game_ = level.file == "level1.lvl" ? "menu:3" : "menu:4";
  else
    game_ = "file:" + nameOf(level.file);
}

bool GameRecord::gameEnded() const {
  return ending_ == Ending::Bomb || ending_ == Ending::FakeFlag || ending_ == Ending::RealFlag;
}

void GameRecord::ended(Ending how) {
  if (!gameEnded()) ending_ = how;
}

void GameRecord::tally(const Game& game) {
  steps_ = game.steps();
  if (game.ending() == Outcome::Bomb) ending_ = Ending::Bomb;
  if (game.ending() == Outcome::LastFlag)
    ending_ = game.wonRealFlag() ? Ending::RealFlag : Ending::FakeFlag;
}

std::string GameRecord::text(const ClientAddress& client, std::chrono::nanoseconds lasted) const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(lasted).count();
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%lld.%03lld", static_cast<long long>(ms / 1000),
                static_cast<long long>(ms % 1000));
  std::string text = "game ended: client=" + client.address + " port=" + client.port +
                     " game=" + game_ + " outcome=" + std::string(endingName(ending_)) +
                     " steps=" + std::to_string(steps_) + " seconds=" + seconds;
  // Every field is bounded already; this holds the line to its bound whatever they hold.
  text.resize(std::min(text.size(), MAX_LINE - FRAME));
  return text;
}

RunLog::RunLog(bool on) : on_(on), began_(std::chrono::steady_clock::now()) {
  if (on_)
    client_ = clientAddress(STDIN_FILENO, [](const char* name) { return std::getenv(name); });
}

void RunLog::write(const GameRecord& record) const {
  if (on_) writeLogLine(logLine(record.text(client_, std::chrono::steady_clock::now() - began_)));
}
