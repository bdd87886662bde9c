#include "level_path.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef TRAPWALK_INSTALLED_LEVEL_DIR
#error "the build fixes TRAPWALK_INSTALLED_LEVEL_DIR from the install prefix"
#endif

namespace fs = std::filesystem;

namespace {

bool isThere(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(path, ignored);
}

void addOnce(std::vector<std::string>& dirs, const fs::path& dir) {
  const std::string normal = dir.lexically_normal().string();
  if (std::find(dirs.begin(), dirs.end(), normal) == dirs.end()) dirs.push_back(normal);
}

// "first, the working directory, a, b and c".
std::string listed(const std::string& first, const std::vector<std::string>& dirs) {
  std::string text = first.empty() ? "the working directory" : first + ", the working directory";
  for (std::size_t k = 0; k < dirs.size(); ++k)
    text += (k + 1 == dirs.size() ? " and " : ", ") + dirs[k];
  return text;
}

}  // namespace

std::vector<std::string> levelDirs(const char* override_dir, const std::string& program) {
  std::vector<std::string> dirs;
  if (override_dir != nullptr && *override_dir != '\0') addOnce(dirs, override_dir);
  if (!program.empty()) {
    const fs::path bin = fs::path(program).parent_path();
    addOnce(dirs, bin);
    addOnce(dirs, bin / ".." / "share" / "trapwalk");
  }
  addOnce(dirs, TRAPWALK_INSTALLED_LEVEL_DIR);
  return dirs;
}

Result<std::string> levelPath(const std::string& name, const std::vector<std::string>& dirs,
                              const std::string& first) {
  if (!first.empty())
    if (const fs::path path = fs::path(first) / name; isThere(path)) return path.string();
  if (isThere(name)) return name;
  for (const std::string& dir : dirs)
    if (const fs::path path = fs::path(dir) / name; isThere(path)) return path.string();
  return Failure{"open " + name + ": " + std::strerror(ENOENT) + " (looked in " +
                 listed(first, dirs) + "; TRAPWALK_LEVEL_DIR names another folder)"};
}

Result<std::string> findLevel(const std::string& name, const std::string& first) {
  std::error_code unknown;
  const fs::path program = fs::read_symlink("/proc/self/exe", unknown);
  return levelPath(name, levelDirs(std::getenv("TRAPWALK_LEVEL_DIR"), program.string()), first);
}
