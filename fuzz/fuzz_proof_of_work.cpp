// Any bytes as the answer to a proof of work: its check must end, within its rounds, without a
// fault, whatever the line holds. The challenge is the one whose published solution seeds the
// corpus, so that inputs near it reach the rounds and both ends of the comparison.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "proof_of_work.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ProofOfWork challenge(1337, {0x95, 0xee, 0x63, 0x37, 0xef, 0x91, 0xcc, 0xf3, 0x01,
                                            0x25, 0x51, 0xbc, 0x6c, 0x92, 0x7a, 0x83});
  challenge.solvedBy(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
