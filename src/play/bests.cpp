#include "bests.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "flag_token.hpp"
#include "md5.hpp"
#include "whole_number.hpp"

namespace {

constexpr std::string_view HEADER = "trapwalk bests 1";

Failure failed(const std::string& what) {
  return Failure{what + ": " + std::strerror(errno)};
}

// A name from outside, for a line of the file and of a terminal: no tab, no line end and no
// escape sequence survives in it.
std::string printable(std::string_view text) {
  std::string out;
  for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
  return out;
}

std::string digestOfLevel(const Maze& m) {
  const auto size = static_cast<std::size_t>(m.rows * m.cols);
  std::string parts =
      std::to_string(m.rows) + " " + std::to_string(m.cols) + " " + std::to_string(m.all_flags);
  for (const std::uint8_t* plane : {m.hor_plane.get(), m.ver_plane.get(), m.cell_plane.get()}) {
    const Digest d = md5({plane, size});
    parts.append(d.begin(), d.end());
  }
  const Digest whole = md5({reinterpret_cast<const std::uint8_t*>(parts.data()), parts.size()});
  return toHex(whole);
}

std::optional<Best> parseLine(const std::string& line) {
  std::istringstream fields(line);
  Best best;
  std::string steps, millis;
  if (!std::getline(fields, best.key, '\t') || !std::getline(fields, steps, '\t') ||
      !std::getline(fields, millis, '\t'))
    return std::nullopt;
  std::getline(fields, best.label);
  const auto s = wholeNumber(steps.c_str(), 1, INT64_MAX);
  const auto t = wholeNumber(millis.c_str(), 0, INT64_MAX);
  if (best.key.empty() || !s || !t) return std::nullopt;
  best.steps = *s;
  best.millis = *t;
  return best;
}

std::string fileText(const std::vector<Best>& bests) {
  std::string text = std::string(HEADER) + "\n";
  for (const Best& b : bests)
    text += printable(b.key) + "\t" + std::to_string(b.steps) + "\t" + std::to_string(b.millis) +
            "\t" + printable(b.label) + "\n";
  return text;
}

// Every folder of path's parent made, private to the user, as the base directory rules ask.
Result<Done> makeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string folder = path.substr(0, slash);
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return failed("mkdir " + folder);
  }
  return Done{};
}

Result<Done> writeWhole(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return failed("write");
    done += static_cast<std::size_t>(wrote);
  }
  return Done{};
}

Result<Done> replaceFile(const std::string& path, const std::string& text) {
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return failed("cannot write " + path);
  const Result<Done> wrote = writeWhole(fd, text);
  const bool synced = wrote && fsync(fd) == 0;
  const int saved = errno;
  ::close(fd);
  if (!synced || rename(temporary.c_str(), path.c_str()) != 0) {
    if (synced) errno = saved;
    const Failure why = failed("cannot write " + path);
    unlink(temporary.c_str());
    return why;
  }
  return Done{};
}

// An exclusive lock on a file beside the record, for as long as this lives: the record itself
// is replaced by each write, so a lock on it would hold the old file only.
class Lock {
 public:
  explicit Lock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~Lock() {
    if (fd_ >= 0) ::close(fd_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

std::optional<std::string> bestsKey(const GameStart& start, const Maze& m) {
  if (const auto* random = std::get_if<RandomStart>(&start))
    return "random " + std::to_string(random->size);
  const auto& level = std::get<LevelStart>(start);
  if (level.shipped && level.file == "level1.lvl") return std::string("demo level");
  if (level.shipped && level.file == "level2.lvl") return std::string("flag level");
  return "level " + digestOfLevel(m);
}

std::string bestsLabel(const GameStart& start) {
  if (const auto* random = std::get_if<RandomStart>(&start))
    return "a random maze of " + std::to_string(random->size) + " x " +
           std::to_string(random->size);
  const auto& level = std::get<LevelStart>(start);
  if (level.shipped && level.file == "level1.lvl") return "the demo level";
  if (level.shipped && level.file == "level2.lvl") return "the flag level";
  return printable(level.file);
}

Result<BestsFile> BestsFile::atHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return BestsFile(std::string(state) + "/trapwalk/bests");
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return BestsFile(std::string(home) + "/.local/state/trapwalk/bests");
  return Failure{"no place for the bests: neither XDG_STATE_HOME nor HOME is an absolute path"};
}

Result<std::vector<Best>> BestsFile::read() const {
  std::ifstream in(path_);
  if (!in) {
    if (errno == ENOENT) return std::vector<Best>{};
    return failed("cannot read " + path_);
  }
  std::string line;
  if (!std::getline(in, line) || line != HEADER)
    return Failure{path_ + " is damaged: it does not start with \"" + std::string(HEADER) + "\""};
  std::vector<Best> bests;
  for (int number = 2; std::getline(in, line); ++number) {
    const std::optional<Best> best = parseLine(line);
    if (!best) return Failure{path_ + " is damaged at line " + std::to_string(number)};
    bests.push_back(*best);
  }
  if (in.bad()) return failed("cannot read " + path_);
  return bests;
}

Result<BestsChange> BestsFile::record(const Best& win, std::string* warning) const {
  if (const Result<Done> folders = makeFolders(path_); !folders) return Failure{folders.why()};
  const Lock lock(path_ + ".lock");
  if (!lock.held()) return failed("cannot lock " + path_ + ".lock");
  Result<std::vector<Best>> kept = read();
  std::vector<Best> bests;
  if (kept) {
    bests = std::move(*kept);
  } else if (warning != nullptr) {
    *warning = kept.why() + "; a new one is started";
  }
  BestsChange change;
  Best* same = nullptr;
  for (Best& b : bests)
    if (b.key == win.key) same = &b;
  if (same == nullptr) {
    change.first = true;
    bests.push_back(win);
  } else {
    change.before = *same;
    change.fewer_steps = win.steps < same->steps;
    change.shorter_time = win.millis < same->millis;
    if (!change.fewer_steps && !change.shorter_time) return change;
    same->steps = std::min(same->steps, win.steps);
    same->millis = std::min(same->millis, win.millis);
    same->label = win.label;
  }
  if (const Result<Done> replaced = replaceFile(path_, fileText(bests)); !replaced)
    return Failure{replaced.why()};
  return change;
}

namespace {

// m:ss and then `decimals` (1 to 3) of the second.
std::string timeTo(std::int64_t millis, int decimals) {
  const std::int64_t seconds = millis / 1000 % 60;
  std::string fraction = std::to_string(1000 + millis % 1000).substr(1);
  fraction.resize(static_cast<std::size_t>(decimals));
  return std::to_string(millis / 60000) + (seconds < 10 ? ":0" : ":") + std::to_string(seconds) +
         "." + fraction;
}

}  // namespace

std::string bestTime(std::int64_t millis) {
  return timeTo(millis, 1);
}

std::string bestsNews(const BestsChange& change, const Best& win) {
  if (change.first) return "Your first win here: kept as your best.";
  const Best& before = *change.before;
  if (!change.fewer_steps && !change.shorter_time)
    return "Your bests here: " + std::to_string(before.steps) + " steps, " +
           bestTime(before.millis) + ".";
  std::string told = "New best:";
  if (change.fewer_steps)
    told += " " + std::to_string(win.steps) + " steps (was " + std::to_string(before.steps) + ")";
  if (change.fewer_steps && change.shorter_time) told += " and";
  if (change.shorter_time) {
    const int decimals = bestTime(win.millis) == bestTime(before.millis) ? 3 : 1;
    told += " " + timeTo(win.millis, decimals) + " (was " + timeTo(before.millis, decimals) + ")";
  }
  return told + "!";
}

Result<std::string> bestsText(const BestsFile& file) {
  const Result<std::vector<Best>> bests = file.read();
  if (!bests) return Failure{bests.why()};
  if (bests->empty()) return "No bests are kept yet (they go to " + file.path() + ").\n";
  std::size_t width = 0;
  for (const Best& b : *bests) width = std::max(width, b.label.size());
  std::string text = "Bests kept in " + file.path() + ":\n";
  for (const Best& b : *bests) {
    const std::string steps = std::to_string(b.steps);
    text += "  " + b.label + std::string(width - b.label.size() + 2, ' ') +
            std::string(steps.size() < 6 ? 6 - steps.size() : 0, ' ') + steps + " steps  " +
            bestTime(b.millis) + "\n";
  }
  return text;
}
