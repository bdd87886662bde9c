// Runs the built game as a child process: with pipes on its three standard streams, or on a
// pseudo-terminal as a player's console would.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;         // exit status, or 128 + signal number
  long max_rss_kb = 0;     // the child's peak resident memory
  double cpu_seconds = 0;  // the processor time the child used, user and system
};

// Runs `program` with `args` in `dir`, feeds it `input` and then closes its standard input.
RunResult runWith(std::string_view input, const std::string& dir = ".",
                  const std::string& program = TRAPWALK_BIN,
                  const std::vector<std::string>& args = {});

// A piece of input: `bytes`, `times` times over. Lets a test feed far more than it holds, and
// keeps the test process small when the child starts, since a child's peak memory counts the
// memory it shared with its parent before it started the program.
struct Feed {
  std::string_view bytes;
  std::size_t times = 1;
};
RunResult runFed(const std::vector<Feed>& input, const std::string& dir = ".",
                 const std::string& program = TRAPWALK_BIN,
                 const std::vector<std::string>& args = {});

// AddressSanitizer holds freed memory back for a while to catch late uses; this makes children
// started from now on give it back at once, so that their peak memory is the game's own.
void releaseFreedMemoryInChildren();

// A running game that is talked to turn by turn, as a player would.
class GameChannel {
 public:
  virtual ~GameChannel() = default;
  // Reads standard output until it ends with `suffix` or closes; returns what was read since the
  // last call. Fails the test after a few seconds without progress.
  virtual std::string readUntil(std::string_view suffix) = 0;
  // Types bytes on standard input.
  virtual void send(std::string_view bytes) = 0;
};

// Where the child's standard error goes.
enum class ErrorStream {
  Pipe,        // to the test, which reads it
  Closed,      // nowhere: the descriptor is not open
  ReaderGone,  // into a pipe that nobody reads any more
};

// Where the child's standard input comes from.
enum class InputStream {
  Pipe,    // the test, which writes to it
  Folder,  // a directory: every read fails
  Closed,  // nowhere: the descriptor is not open
};

// Where the child's standard output goes.
enum class OutputStream {
  Pipe,       // to the test, which reads it
  Full,       // /dev/full: every write fails with "No space left on device"
  Discarded,  // /dev/null: every write succeeds, and nobody reads it
};

struct ChildSetup {
  std::string dir = ".";
  std::vector<std::string> args{};
  InputStream input = InputStream::Pipe;
  OutputStream output = OutputStream::Pipe;
  ErrorStream errors = ErrorStream::Pipe;
  std::size_t addressSpaceLimit = 0;  // bytes; 0 for no limit
  bool nonBlocking = false;           // standard input and output left non-blocking
};

// A child on pipes.
class Session : public GameChannel {
 public:
  explicit Session(const std::string& dir = ".", const std::string& program = TRAPWALK_BIN);
  explicit Session(const ChildSetup& setup, const std::string& program = TRAPWALK_BIN);
  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::string readUntil(std::string_view suffix) override;
  void send(std::string_view bytes) override;
  // Writes what the child takes without waiting; false once it no longer reads its input.
  bool trySend(std::string_view bytes);
  // Sends one line without end until the child stops reading it: true once it has, false if it
  // still reads after `limit`.
  bool floodOneLine(std::chrono::seconds limit);
  void closeInput();
  // Stops reading standard output, as a closed terminal or connection does.
  void closeOutput();
  // Waits for the child; returns its exit status and leaves standard error in err().
  int finish();
  const std::string& err() const { return err_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, errfd_ = -1;
  std::string pending_, err_;
};

// A child on a pseudo-terminal with the settings a fresh terminal has: lines are edited and
// echoed by the terminal, Ctrl-D ends input, output line ends become "\r\n".
class PtySession : public GameChannel {
 public:
  explicit PtySession(const std::string& program = TRAPWALK_BIN);
  ~PtySession() override;
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Output as the program wrote it: "\r\n" read back as "\n", and the terminal's echo of what was
  // typed taken off (the echo always comes before the program's answer to it).
  std::string readUntil(std::string_view suffix) override;
  void send(std::string_view bytes) override;
  // Closes the terminal, as when the player's window or connection goes away.
  void hangUp();
  // Reads the output to its end and waits for the child; returns its exit status and leaves the
  // output not read yet in rest(). A child still running after `limit` is killed and fails the
  // test.
  int finish(std::chrono::milliseconds limit = std::chrono::minutes(1));
  const std::string& rest() const { return rest_; }

 private:
  bool readMore(std::string& sink, int timeoutMs);
  std::string takeEcho(std::string text);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string pending_, echo_, rest_;
};

// Waits for pid; returns its exit status (128 + signal number if a signal ended it) and, if
// usage is given, what it used. A child still running after `limit` is killed, and the test
// fails: a program that hangs must not pass for one that ended with an error.
int waitChild(pid_t pid, rusage* usage = nullptr,
              std::chrono::milliseconds limit = std::chrono::minutes(1));
