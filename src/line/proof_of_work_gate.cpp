#include "proof_of_work_gate.hpp"

#include <string>
#include <variant>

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
  io.write({CHALLENGE_HEAD, challenge.challenge(), CHALLENGE_TAIL});
  for (;;) {
    const Reply reply = io.readTrimmed();
    if (const NoLine* none = std::get_if<NoLine>(&reply)) return io.finish(io.endWithout(*none));
    const std::string& answer = std::get<std::string>(reply);
    // An over-long line is cut: whatever is left of it answers nothing.
    const bool cut = io.lastLineCut();
    if (answer.empty() && !cut) continue;
    if (!cut && challenge.solvedBy(answer)) {
      io.write(SOLVED);
      return std::nullopt;
    }
    io.gameRecord().ended(Ending::NoProofOfWork);
    io.write(FAILED);
    return io.finish(EXIT_DONE);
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
