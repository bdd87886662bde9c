#include "contest_settings.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "flag_digest_file.hpp"

Result<Contest> readContest(const std::optional<std::string>& level_dir,
                            const std::optional<std::string>& flag_digest_file) {
  Contest contest;
  if (level_dir) {
    struct stat folder {};
    if (::stat(level_dir->c_str(), &folder) != 0)
      return Failure{"the level folder " + *level_dir + ": " + std::strerror(errno)};
    if (!S_ISDIR(folder.st_mode))
      return Failure{"the level folder " + *level_dir + ": " + std::strerror(ENOTDIR)};
    contest.level_dir = *level_dir;
  }
  if (flag_digest_file) {
    Result<std::string> digest = readFlagDigestFile(*flag_digest_file);
    if (!digest) return Failure{digest.why()};
    contest.flag_digest = std::move(*digest);
  }
  return contest;
}
