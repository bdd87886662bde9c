// What checking a proof-of-work answer costs the game, by difficulty: every answer of the right
// shape takes all d rounds, so a wrong one costs what a right one does. The answer is a solution
// published for a challenge of difficulty 1337, a number of the full 1279 bits.
#include <benchmark/benchmark.h>

#include "proof_of_work.hpp"

namespace {

const std::string ANSWER =
    "s.LR15WHZE5YO/8EEY9BF7pdvxiJxwkDi7mdS52bg7eVUdHbAwBVxfahl/qxceccZV2PHkj4wQTQ9Ng837/KD9IWQL4v2G"
    "mRyjc5O9MxiAXBtxn7FYjjA2as/17lF2lEtQtABbSEUgxam+sIsdfDJMAUzn4fYsS7vOarXh7iY6ZYknrwt1S8EHyQeYko"
    "TUzkpUIVAuSvl8jExcPzvmuaoM6A==";

void BM_CheckAnAnswer(benchmark::State& state) {
  const ProofOfWork challenge(static_cast<std::uint32_t>(state.range(0)),
                              {0x95, 0xee, 0x63, 0x37, 0xef, 0x91, 0xcc, 0xf3, 0x01, 0x25, 0x51,
                               0xbc, 0x6c, 0x92, 0x7a, 0x83});
  for (auto _ : state) benchmark::DoNotOptimize(challenge.solvedBy(ANSWER));
}
BENCHMARK(BM_CheckAnAnswer)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1337)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond);

// What the option adds before the prompt: 16 bytes from getrandom and the challenge's text.
void BM_DrawAChallenge(benchmark::State& state) {
  for (auto _ : state) {
    const Result<ProofOfWork> drawn = ProofOfWork::draw(1337);
    benchmark::DoNotOptimize(drawn->challenge());
  }
}
BENCHMARK(BM_DrawAChallenge)->Unit(benchmark::kMicrosecond);

}  // namespace
