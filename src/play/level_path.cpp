#include "level_path.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef TRAPWALK_INSTALLED_LEVEL_DIR
#error "the build fixes TRAPWALK_INSTALLED_LEVEL_DIR from the install prefix"
#endif

namespace {

// A file that exists but cannot be read still counts as found: opening it then gives the message
// that says why, rather than a "no such file" about some other place.
bool isThere(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace

std::string levelDir(const char* override_dir) {
  if (override_dir != nullptr && *override_dir != '\0') return override_dir;
  return TRAPWALK_INSTALLED_LEVEL_DIR;
}

std::string levelPath(const std::string& name, std::string_view level_dir) {
  if (isThere(name) || level_dir.empty()) return name;
  const std::filesystem::path installed = std::filesystem::path(level_dir) / name;
  return isThere(installed) ? installed.string() : name;
}

std::string findLevel(const std::string& name) {
  return levelPath(name, levelDir(std::getenv("TRAPWALK_LEVEL_DIR")));
}
