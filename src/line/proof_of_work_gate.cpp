#include "proof_of_work_gate.hpp"

#include <string>

#include "exit_status.hpp"

namespace {

constexpr std::string_view CHALLENGE_HEAD =
    "== proof-of-work: enabled ==\n"
    "please solve a pow first\n"
    "You can run the solver with:\n"
    "    python3 <(curl -sSL https://goo.gle/kctf-pow) solve ";
constexpr std::string_view CHALLENGE_TAIL =
    "\n"
    "===================\n"
    "\n"
    "Solution? ";
constexpr std::string_view SOLVED = "Correct\n";
constexpr std::string_view FAILED = "Proof-of-work fail\n";

}  // namespace

std::optional<int> askProofOfWork(Console& io, const ProofOfWork& challenge) {
  const Result<Written> asked = io.write({CHALLENGE_HEAD, challenge.challenge(), CHALLENGE_TAIL});
  if (!whole(asked)) return io.endAfter(asked);
  for (;;) {
    const Reply reply = io.read();
    const Line* answer = reply.line();
    if (answer == nullptr) return io.endWithout(reply);
    // An over-long line is cut: whatever is left of it answers nothing.
    if (answer->text.empty() && !answer->cut) continue;
    if (!answer->cut && challenge.solvedBy(answer->text)) {
      const Result<Written> solved = io.write(SOLVED);
      if (!whole(solved)) return io.endAfter(solved);
      return std::nullopt;
    }
    io.gameRecord().ended(Ending::NoProofOfWork);
    return io.finish(io.write(FAILED));
  }
}

std::optional<int> passProofOfWork(Console& io, std::int64_t difficulty) {
  const Result<ProofOfWork> drawn = ProofOfWork::draw(static_cast<std::uint32_t>(difficulty));
  if (!drawn) {
    io.complain(drawn.why());
    return EXIT_IO_FAILED;
  }
  return askProofOfWork(io, *drawn);
}
