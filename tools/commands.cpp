#include "commands.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>

#include "carving.hpp"
#include "files.hpp"
#include "flag_token.hpp"
#include "game.hpp"
#include "level_check.hpp"
#include "level_file.hpp"
#include "md5.hpp"
#include "solver.hpp"
#include "text_form.hpp"

namespace {

// "1 flag", "2 flags".
std::string counted(std::int64_t n, const std::string& thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

int fail(const std::string& line, int status = EXIT_FAILED) {
  std::cerr << line << '\n';
  return status;
}

// The level in file as the game would load it; on a refusal, the game's own reason is reported.
std::optional<Maze> loadLevel(const std::string& file) {
  LevelLoad load = readLevelFile(file);
  if (!load.maze) fail(load.error);
  return std::move(load.maze);
}

int writeLevel(const Maze& m, const std::string& output) {
  const std::string error =
      writeBytes(output, encodeLevel(m, static_cast<std::uint32_t>(m.all_flags)));
  return error.empty() ? EXIT_DONE : fail(error);
}

// randomMaze writes the game's diagnostic record to standard error; the toolkit reports the
// counts on standard output and keeps standard error for errors, so the record is sent away.
class QuietStandardError {
 public:
  QuietStandardError() : saved_(::dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) ::dup2(null, STDERR_FILENO), ::close(null);
  }
  ~QuietStandardError() {
    if (saved_ >= 0) ::dup2(saved_, STDERR_FILENO), ::close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_;
};

}  // namespace

int buildLevel(const std::string& source, const std::string& output) {
  InputFile file(source);
  if (!file.error().empty()) return fail(file.error());
  std::istream in(&file);
  const TextLevel level = parseLevelText(in, source);
  if (!file.error().empty()) return fail(file.error());
  if (!level.maze) return fail(level.error);
  return writeLevel(*level.maze, output);
}

int showLevel(const std::string& file) {
  const std::optional<Maze> m = loadLevel(file);
  if (!m) return EXIT_FAILED;
  if (auto problem = flagCountProblem(*m, cellsHolding(*m, FLAG)))
    std::cerr << file << ": warning: " << *problem
              << "; the text form keeps no count, build counts the flag cells\n";
  writeLevelText(*m, std::cout);
  return EXIT_DONE;
}

int checkLevel(const std::string& file) {
  const std::optional<Maze> m = loadLevel(file);
  if (!m) return EXIT_FAILED;
  const std::vector<std::string> warnings = levelWarnings(*m);
  for (const std::string& warning : warnings) std::cout << file << ": warning: " << warning << '\n';
  if (!warnings.empty()) return EXIT_FINDINGS;
  std::cout << file << ": ok: side " << m->rows << ", " << counted(m->all_flags, "flag") << ", "
            << counted(cellsHolding(*m, BOMB), "bomb") << "; every flag can be collected\n";
  return EXIT_DONE;
}

int solveLevelFile(const std::string& file) {
  const std::optional<Maze> m = loadLevel(file);
  if (!m) return EXIT_FAILED;
  const Walk walk = solveLevel(*m);
  if (!walk.found) return fail(file + ": no walk wins this level: " + walk.reason, EXIT_FINDINGS);
  std::string out;
  for (const char step : walk.steps) {
    out += step;
    out += '\n';
    if (out.size() >= (1 << 16)) std::cout << out, out.clear();
  }
  std::cout << out;
  return EXIT_DONE;
}

int flagOfLevel(const std::string& file) {
  const std::optional<Maze> m = loadLevel(file);
  if (!m) return EXIT_FAILED;
  if (auto problem = flagEndingProblem(*m)) return fail(file + ": " + *problem, EXIT_FINDINGS);
  // XOR makes the accumulator the same whatever order the flags are collected in.
  Flag accumulator{};
  for (std::int64_t i = 0; i < m->rows; ++i)
    for (std::int64_t j = 0; j < m->cols; ++j)
      if (m->cell[i][j] == FLAG) foldToken(accumulator, *m, i, j);
  std::cout << finalFlagMessage(accumulator) << '\n'
            << "digest for a real flag: " << toHex(md5(accumulator)) << '\n';
  return EXIT_DONE;
}

int randomLevel(std::int64_t size, std::int64_t seed, const std::string& output) {
  std::optional<Maze> m;
  {
    const QuietStandardError quiet;
    m = randomMaze(size, seed);
  }
  if (const int status = writeLevel(*m, output); status != EXIT_DONE) return status;
  std::cout << output << ": side " << size << ", seed " << seed << ", "
            << counted(m->all_flags, "flag") << ", " << counted(cellsHolding(*m, BOMB), "bomb")
            << '\n';
  return EXIT_DONE;
}
