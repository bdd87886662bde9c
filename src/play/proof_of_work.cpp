#include "proof_of_work.hpp"

#include <gmp.h>
#include <nettle/base64.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// GMP's numbers are C structures that must be cleared: one owner each.
class BigNumber {
 public:
  BigNumber() { mpz_init(value_); }
  ~BigNumber() { mpz_clear(value_); }
  BigNumber(const BigNumber&) = delete;
  BigNumber& operator=(const BigNumber&) = delete;
  mpz_ptr get() { return value_; }
  mpz_srcptr get() const { return value_; }

 private:
  mpz_t value_;
};

// The prime of the scheme, 2^1279 - 1.
void setModulus(BigNumber& p) {
  mpz_ui_pow_ui(p.get(), 2, 1279);
  mpz_sub_ui(p.get(), p.get(), 1);
}

void importBytes(BigNumber& n, const std::uint8_t* bytes, std::size_t count) {
  mpz_import(n.get(), count, 1, 1, 1, 0, bytes);
}

// n in base64, big-endian in (bits / 24) * 3 + 3 bytes: the solvers' own encoding, so that the
// challenge reads as theirs does, byte for byte.
std::string encodeNumber(const BigNumber& n) {
  const std::size_t bits = mpz_sgn(n.get()) == 0 ? 0 : mpz_sizeinbase(n.get(), 2);
  const std::size_t size = bits / 24 * 3 + 3;
  std::vector<std::uint8_t> bytes(size, 0);
  const std::size_t used = (bits + 7) / 8;
  mpz_export(bytes.data() + (size - used), nullptr, 1, 1, 1, 0, n.get());
  std::string text(BASE64_ENCODE_RAW_LENGTH(size), '\0');
  base64_encode_raw(text.data(), size, bytes.data());
  return text;
}

// The bytes that text encodes in base64, padding and all; false when it is not base64.
bool decodeBase64(std::string_view text, std::vector<std::uint8_t>& bytes) {
  base64_decode_ctx decoder;
  base64_decode_init(&decoder);
  bytes.resize(BASE64_DECODE_LENGTH(text.size()));
  std::size_t length = bytes.size();
  if (base64_decode_update(&decoder, &length, bytes.data(), text.size(), text.data()) != 1)
    return false;
  bytes.resize(length);
  return base64_decode_final(&decoder) == 1;
}

}  // namespace

Result<ProofOfWork> ProofOfWork::draw(std::uint32_t difficulty) {
  Number x{};
  for (std::size_t got = 0; got < x.size();) {
    const ssize_t n = ::getrandom(x.data() + got, x.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return systemFailure("cannot draw a challenge");
    got += static_cast<std::size_t>(n);
  }
  return ProofOfWork(difficulty, x);
}

std::string ProofOfWork::challenge() const {
  BigNumber d, x;
  mpz_set_ui(d.get(), difficulty_);
  importBytes(x, x_.data(), x_.size());
  return "s." + encodeNumber(d) + "." + encodeNumber(x);
}

bool ProofOfWork::solvedBy(std::string_view answer) const {
  if (answer.size() > MOST_SOLUTION_BYTES || !answer.starts_with("s.")) return false;
  const std::string_view digits = answer.substr(2);
  std::vector<std::uint8_t> bytes;
  if (!decodeBase64(digits, bytes)) return false;
  BigNumber p, y, x;
  setModulus(p);
  importBytes(y, bytes.data(), bytes.size());
  importBytes(x, x_.data(), x_.size());
  for (std::uint32_t round = 0; round < difficulty_; ++round) {
    mpz_combit(y.get(), 0);
    mpz_mul(y.get(), y.get(), y.get());
    mpz_mod(y.get(), y.get(), p.get());
  }
  if (mpz_cmp(y.get(), x.get()) == 0) return true;
  // The solver's last root is one of x or of -x, whichever is a square modulo p: a root of
  // either answers the challenge.
  mpz_sub(x.get(), p.get(), x.get());
  return mpz_cmp(y.get(), x.get()) == 0;
}
