// Runs the built game as a child process with pipes on its three standard streams.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;      // exit status, or 128 + signal number
  long max_rss_kb = 0;  // the child's peak resident memory
};

// Runs `program` with `args` in `dir`, feeds it `input` and then closes its standard input.
RunResult runWith(std::string_view input, const std::string& dir = ".",
                  const std::string& program = TRAPWALK_BIN,
                  const std::vector<std::string>& args = {});

// A child that is talked to turn by turn, as a player would.
class Session {
 public:
  explicit Session(const std::string& dir = ".", const std::string& program = TRAPWALK_BIN);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Reads standard output until it ends with `suffix` or closes; returns what was read since the
  // last call. Fails the test after a few seconds without progress.
  std::string readUntil(std::string_view suffix);
  void send(std::string_view bytes);
  void closeInput();
  // Waits for the child; returns its exit status and leaves standard error in err().
  int finish();
  const std::string& err() const { return err_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, errfd_ = -1;
  std::string pending_, err_;
};
