#include "commands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "any_level.hpp"
#include "carving.hpp"
#include "files.hpp"
#include "flag_digest_file.hpp"
#include "flag_token.hpp"
#include "game.hpp"
#include "level_check.hpp"
#include "level_file.hpp"
#include "level_writer.hpp"
#include "md5.hpp"
#include "probe.hpp"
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

// The level in file as the game would load it; a refusal is the game's own reason.
Result<Maze> loadLevel(const std::string& file) {
  Result<Level> level = readLevelFile(file);
  if (!level) return Failure{level.why()};
  return std::move(level->maze);
}

// Whether path is the file standard output writes to, as with -o /dev/stdout: a line printed
// there would land in the level file.
bool isStandardOutput(const std::string& path) {
  struct stat file, out;
  return ::stat(path.c_str(), &file) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
         file.st_dev == out.st_dev && file.st_ino == out.st_ino;
}

// Writes m to output, then says what was written in one line: the file, the side, `more` (the
// seed of a random level), the flags and the bombs.
int writeLevel(const Maze& m, const std::string& output, const std::string& more = "") {
  const auto written = writeBytes(output, encodeLevel(m, static_cast<std::uint32_t>(m.all_flags)));
  if (!written) return fail(written.why());
  if (isStandardOutput(output)) return EXIT_DONE;
  std::cout << output << ": side " << m.rows << ", " << more
            << counted(cellsHolding(m, FLAG), "flag") << ", "
            << counted(cellsHolding(m, BOMB), "bomb") << '\n';
  return EXIT_DONE;
}

// The digest in digest_file (--flag-digest-file), or the game's built-in one without it.
Result<std::string> expectedDigest(const std::string& digest_file) {
  if (digest_file.empty()) return std::string(EXPECTED_FLAG_DIGEST);
  return readFlagDigestFile(digest_file);
}

}  // namespace

int buildLevel(const std::string& source, const std::string& output) {
  const Result<Maze> level = readTextForm(source);
  if (!level) return fail(level.why());
  return writeLevel(*level, output);
}

int showLevel(const std::string& file) {
  const Result<Maze> m = loadLevel(file);
  if (!m) return fail(m.why());
  if (const auto count = checkFlagCount(*m, cellsHolding(*m, FLAG)); !count)
    std::cerr << file << ": warning: " << count.why()
              << "; the text form keeps no count, build counts the flag cells\n";
  writeLevelText(*m, std::cout);
  return EXIT_DONE;
}

int checkLevel(const std::string& file) {
  const Result<Maze> m = loadLevel(file);
  if (!m) return fail(m.why());
  const std::vector<std::string> warnings = levelWarnings(*m);
  for (const std::string& warning : warnings) std::cout << file << ": warning: " << warning << '\n';
  if (!warnings.empty()) return EXIT_FINDINGS;
  std::cout << file << ": ok: side " << m->rows << ", " << counted(m->all_flags, "flag") << ", "
            << counted(cellsHolding(*m, BOMB), "bomb") << "; every flag can be collected\n";
  return EXIT_DONE;
}

int solveLevelFile(const std::string& file) {
  const Result<Maze> m = loadLevel(file);
  if (!m) return fail(m.why());
  Result<WinningWalk> walk = planWalk(*m);
  if (!walk) return fail(file + ": no walk wins this level: " + walk.why(), EXIT_FINDINGS);
  std::string out;
  walk->play([&out](std::string_view steps) {
    for (const char step : steps) {
      out += step;
      out += '\n';
    }
    std::cout << out;
    out.clear();
  });
  return EXIT_DONE;
}

int flagOfLevel(const std::string& file, const std::string& digest_file) {
  const Result<std::string> digest = expectedDigest(digest_file);
  if (!digest) return fail(digest.why());
  const Result<Maze> m = loadLevel(file);
  if (!m) return fail(m.why());
  if (const auto ending = checkFlagEnding(*m); !ending)
    return fail(file + ": " + ending.why(), EXIT_FINDINGS);
  const Flag accumulator = foldAllFlags(*m);
  std::cout << finalFlagMessage(accumulator, *digest) << '\n'
            << "digest for a real flag: " << toHex(md5(accumulator)) << '\n';
  return EXIT_DONE;
}

int randomLevel(std::int64_t size, std::int64_t seed, const std::string& output) {
  const RandomLevel level = randomMaze(size, seed);
  return writeLevel(level.maze, output, "seed " + std::to_string(seed) + ", ");
}

int probeServer(const ProbeAddress& at, const std::string& level, std::string_view menu_choice,
                const std::string& digest_file, std::int64_t timeout) {
  const Result<std::string> digest = expectedDigest(digest_file);
  if (!digest) return fail(digest.why());
  const Result<Maze> m = loadLevel(level);
  if (!m) return fail(m.why());
  const Result<std::string> walk = solveLevel(*m);
  if (!walk) return fail(level + ": no walk wins this level: " + walk.why(), EXIT_FINDINGS);
  if (const std::size_t bytes = probeBytes(walk->size(), static_cast<std::size_t>(m->rows),
                                           static_cast<std::size_t>(m->cols));
      bytes > MAX_PROBE_BYTES)
    return fail(level + ": too large to probe: its game sends some " + std::to_string(bytes >> 20) +
                " MiB, more than " + std::to_string(MAX_PROBE_BYTES >> 20));
  const Result<ProbeScript> script = probeScript(level, *walk, menu_choice, *digest);
  if (!script) return fail(script.why());
  const Result<Done> played = runProbe(at, *script, std::chrono::seconds(timeout));
  if (!played) return fail("trapwalk-level probe: " + played.why(), EXIT_FINDINGS);
  std::cout << at.name << ": " << level << " won, " << counted(script->steps, "step") << " to the "
            << (script->real_flag ? "real" : "fake") << " flag\n";
  return EXIT_DONE;
}

int renderLevelFile(const std::string& file, const std::string& output, RenderOptions options,
                    bool solution) {
  const Result<Maze> m = loadLevel(file);
  if (!m) return fail(m.why());
  std::optional<Result<WinningWalk>> walk;
  if (solution) {
    walk.emplace(planWalk(*m));
    if (!*walk) return fail(file + ": no walk wins this level: " + walk->why(), EXIT_FINDINGS);
    options.walk = walkOf(**walk);
  }
  OutputFile out(output);
  renderLevel(*m, options, [&out](std::string_view piece) { out.write(piece); });
  const auto written = out.commit();
  return written ? EXIT_DONE : fail(written.why());
}
