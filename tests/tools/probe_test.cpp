// trapwalk-level probe against served games and servers that fail it in each way: it must win a
// level through a real game, and say in one line what went wrong otherwise.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "flag_token.hpp"
#include "level_file.hpp"
#include "level_fixtures.hpp"
#include "level_writer.hpp"
#include "md5.hpp"

namespace {

// A server on a free port of 127.0.0.1 that answers one connection with `answer`, given the
// connection; meanwhile the test runs the probe.
class OneConnection {
 public:
  explicit OneConnection(std::function<void(int)> answer) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      ADD_FAILURE() << "cannot listen";
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this, answer = std::move(answer)] {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      answer(connection);
      ::close(connection);
    });
  }
  ~OneConnection() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
};

// The game itself on the connection, in `dir`, as an engine starts it.
std::function<void(int)> game(const std::string& dir, std::vector<std::string> args = {}) {
  return [dir, args](int connection) {
    std::vector<char*> argv{const_cast<char*>(TRAPWALK_BIN)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(connection, 0);
      ::dup2(connection, 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::execv(TRAPWALK_BIN, argv.data());
      ::_exit(127);
    }
    waitChild(pid);
  };
}

// Bytes, then the connection closed, or left open for `hold`.
std::function<void(int)> says(std::string bytes, std::chrono::milliseconds hold = {}) {
  return [bytes = std::move(bytes), hold](int connection) {
    if (!bytes.empty() && ::write(connection, bytes.data(), bytes.size()) < 0) return;
    std::this_thread::sleep_for(hold);
  };
}

class ProbeTest : public ScratchDirTest {
 protected:
  RunResult probe(const std::vector<std::string>& args) {
    std::vector<std::string> all{"probe"};
    all.insert(all.end(), args.begin(), args.end());
    return runWith("", LEVELS_DIR, TRAPWALK_LEVEL_BIN, all);
  }
  // A flag level of the operator's own, and its digest beside it, as a contest's Secret holds.
  std::string contest() {
    Maze m = corridorLevel(3);
    m.cell[2][2] = m.cell[0][2] = FLAG;
    m.all_flags = 2;
    const std::string folder = dir_ + "/contest";
    std::filesystem::create_directory(folder);
    writeFile(folder + "/level2.lvl", encodeLevel(m, 2));
    std::ofstream(folder + "/flag-digest") << toHex(md5(foldAllFlags(m))) << "\n";
    return folder;
  }
};

TEST_F(ProbeTest, WinsTheDemoLevelByDefaultAndTheOperatorsFlagLevelWithItsDigest) {
  {
    OneConnection server(game(LEVELS_DIR));
    const RunResult r = probe({server.address()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, server.address() + ": level1.lvl won, 23 steps to the fake flag\n");
    EXPECT_EQ(r.err, "");
  }
  const std::string folder = contest();
  const std::vector<std::string> served = {"--level-dir", folder, "--flag-digest-file",
                                           folder + "/flag-digest"};
  OneConnection server(game(LEVELS_DIR, served));
  const RunResult r = probe({server.address(), folder + "/level2.lvl", "--flag-digest-file",
                             folder + "/flag-digest", "--timeout", "20"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.ends_with("/contest/level2.lvl won, 4 steps to the real flag\n")) << r.out;
}

// What the probe says of a server that does not play the level it holds, without a word of a flag.
TEST_F(ProbeTest, EachWayAServerFailsIsOneLine) {
  const std::string folder = contest();
  const std::string flag_level = std::string(LEVELS_DIR) + "/level2.lvl";
  struct Case {
    const char* what;
    std::function<void(int)> server;
    std::vector<std::string> args;
    std::string says;
  };
  const Case cases[] = {
      {"the server plays another flag level",
       game(LEVELS_DIR, {"--level-dir", folder}),
       {flag_level},
       "byte 590 (line 16) differs from the game's: expected \"17 17 7\\n+---+---+---+---+---+"
       "---+---+---...\", got \"3 3 2\\n+---+---+---+\\n| Y         |\\n+   + ...\""},
      {"the server has another digest",
       game(LEVELS_DIR, {"--flag-digest-file", folder + "/flag-digest"}),
       {flag_level},
       "the flag line differs from the one the level earns, at byte 625967 (line 9440)"},
      {"the server is full",
       says("The server is full (2000 games at most, 16 from one address); try again later.\n"),
       {},
       "the server is full: \"The server is full (2000 games at most, 16 from one address); try "
       "again later.\""},
      {"the connection ends early",
       says("\n ___"),
       {},
       "the connection ended after 5 of 7947 bytes, before "
       "\"________________________________________...\""},
      {"the server says nothing",
       says("", std::chrono::milliseconds(2500)),
       {"--timeout", "1"},
       "no end within 1 second after 0 of 7947 bytes, before "
       "\"\\n ______________________________________...\""},
  };
  for (const Case& c : cases) {
    OneConnection server(c.server);
    std::vector<std::string> args{server.address()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = probe(args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, "trapwalk-level probe: " + server.address() + ": " + c.says + "\n") << c.what;
    EXPECT_EQ(r.err.find("flag{"), std::string::npos) << c.what;
  }
}

TEST_F(ProbeTest, NoServerNoLevelOrAWrongCommandLine) {
  // A port that was free a moment ago, and is again.
  int port;
  {
    OneConnection taken(says(""));
    port = std::stoi(taken.address().substr(10));
    const int knock = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(knock, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::close(knock);
  }
  const std::string nobody = "127.0.0.1:" + std::to_string(port);
  Maze walled = corridorLevel(2);
  walled.cell[1][1] = FLAG;
  walled.hor[1][1] = '-';  // closed above and on the left: no way in
  walled.ver[1][1] = '|';
  walled.all_flags = 1;
  writeFile(dir_ + "/level1.lvl", encodeLevel(walled, 1));
  // A level whose game would send more than the probe holds: it says so before it connects.
  std::filesystem::create_directory(dir_ + "/big");
  ASSERT_EQ(runWith("", dir_, TRAPWALK_LEVEL_BIN,
                    {"random", "--size", "200", "--seed", "1", "-o", "big/level1.lvl"})
                .status,
            0);
  const std::string SEE = " (see trapwalk-level probe --help)\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{nobody}, 1, "trapwalk-level probe: cannot connect to " + nobody + ": Connection refused\n"},
      {{nobody, dir_ + "/level1.lvl"},
       1,
       dir_ + "/level1.lvl: no walk wins this level: the flag at (1, 1) is walled off: no way "
              "leads to it from (0, 0)\n"},
      {{nobody, dir_ + "/big/level1.lvl"},
       2,
       dir_ +
           "/big/level1.lvl: too large to probe: its game sends some 18705 MiB, more than 256\n"},
      {{nobody, dir_ + "/missing/level2.lvl"},
       2,
       "open " + dir_ + "/missing/level2.lvl: No such file or directory\n"},
      {{nobody, dir_ + "/other.lvl"},
       64,
       "trapwalk-level probe: LEVEL.lvl must be a copy of a menu's level, named level1.lvl or "
       "level2.lvl, not '" +
           dir_ + "/other.lvl'" + SEE},
      {{"127.0.0.1"},
       64,
       "trapwalk-level probe: HOST:PORT must be an address and a port, such as 127.0.0.1:4747, "
       "not '127.0.0.1'" +
           SEE},
      {{"127.0.0.1:65536"},
       64,
       "trapwalk-level probe: HOST:PORT must be an address and a port, such as 127.0.0.1:4747, "
       "not '127.0.0.1:65536'" +
           SEE},
      {{"::1:4747"},
       64,
       "trapwalk-level probe: HOST must be an IPv4 address, an IPv6 address in brackets or "
       "localhost (the probe looks up no names), not '::1'" +
           SEE},
      {{"example.org:4747"},
       64,
       "trapwalk-level probe: HOST must be an IPv4 address, an IPv6 address in brackets or "
       "localhost (the probe looks up no names), not 'example.org'" +
           SEE},
      {{nobody, "--timeout", "0"},
       64,
       "trapwalk-level probe: --timeout must be a whole number of seconds from 1 to 3600" + SEE},
      {{nobody, "--timeout", "3601"},
       64,
       "trapwalk-level probe: --timeout must be a whole number of seconds from 1 to 3600" + SEE},
      {{nobody, "--flag-digest-file", dir_ + "/none"},
       2,
       "cannot read the flag digest file " + dir_ + "/none: No such file or directory\n"},
      {{}, 64, "trapwalk-level probe: missing HOST:PORT" + SEE},
      {{nobody, "level1.lvl", "level2.lvl"},
       64,
       "trapwalk-level probe: unexpected argument 'level2.lvl'" + SEE},
  };
  for (const Case& c : cases) {
    const RunResult r = probe(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.err, c.err) << what;
    EXPECT_EQ(r.out, "") << what;
  }
}

}  // namespace
