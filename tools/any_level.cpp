#include "any_level.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <vector>

#include "files.hpp"
#include "level_file.hpp"
#include "text_form.hpp"

namespace {

// The most of a level file that is read: its header and the planes of the largest side as zlib
// compresses them at worst. The game reads no more than its level needs, so a file that goes on
// past this (the end of /dev/zero) is refused as the game would refuse it.
std::size_t mostLevelFileBytes() {
  return LEVEL_HEADER_SIZE + compressBound(3 * MAX_LEVEL_SIDE * MAX_LEVEL_SIDE);
}

Result<Maze> parsed(InputFile& file, const std::string& name) {
  std::istream in(&file);
  Result<Maze> level = parseLevelText(in, name);
  // A read that failed is the cause of whatever the parser then says.
  if (!file.status()) return file.status().failure();
  return level;
}

Result<Maze> loaded(InputFile& file, const std::string& name) {
  std::vector<std::uint8_t> bytes;
  char piece[1 << 16];
  for (std::streamsize got;
       bytes.size() < mostLevelFileBytes() && (got = file.sgetn(piece, sizeof piece)) > 0;)
    bytes.insert(bytes.end(), piece, piece + got);
  if (!file.status()) return file.status().failure();
  Result<Level> level = readLevelBytes(bytes, name);
  if (!level) return Failure{level.why()};
  return std::move(level->maze);
}

}  // namespace

Result<Maze> readTextForm(const std::string& source) {
  InputFile file(source);
  if (!file.status()) return file.status().failure();
  return parsed(file, source);
}

Result<Maze> readAnyLevel(const std::string& file) {
  InputFile in(file);
  if (!in.status()) return in.status().failure();
  const std::span<const char> start = in.peek(LEVEL_HEADER_SIZE);
  if (!in.status()) return in.status().failure();
  // A level file's header holds zero bytes, in the high bytes of its side, as no text does; a
  // text form may well have a comment in UTF-8 on its first line.
  const bool text = !start.empty() && std::find(start.begin(), start.end(), '\0') == start.end();
  return text ? parsed(in, file) : loaded(in, file);
}
