// The one shape of an error value: a result holds either its value or the failure that kept it
// from being made.
#pragma once

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// What a result holds when success carries nothing more.
struct Done {};

// Why an operation failed: one line, without a line end, naming what failed ("open x.lvl: No
// such file or directory"); and where a system call failed, the errno it set, so that a caller
// who words the failure its own way still has the system's reason.
struct Failure {
  std::string why;
  int error = 0;  // errno of the failed system call; 0 when no system call failed
};

// What a success answers when asked for its failure: one object for every kind of result.
inline const Failure NO_FAILURE{};

// The failure of the system call that has just set `error` (errno unless told): "what: <the
// system's reason>". Never inlined: it sits on the failure paths of a step's reads and writes,
// whose code would otherwise grow by the message it builds.
[[gnu::cold, gnu::noinline]] inline Failure systemFailure(std::string_view what,
                                                          int error = errno) {
  return {std::string(what) + ": " + std::strerror(error), error};
}

// A result on success costs its value and a null pointer: the failure, which is rare, is held on
// the heap, so that a result handed up through a step's reads and writes moves and goes away in
// a few instructions.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  // Out of line, as systemFailure is: a failure is the rare way.
  [[gnu::cold, gnu::noinline]] Result(Failure failure)
      : failure_(std::make_unique<Failure>(std::move(failure))) {}
  Result(const Result& other)
      : value_(other.value_),
        failure_(other.failure_ ? std::make_unique<Failure>(*other.failure_) : nullptr) {}
  Result& operator=(const Result& other) {
    if (this != &other) *this = Result(other);
    return *this;
  }
  Result(Result&&) noexcept = default;
  Result& operator=(Result&&) noexcept = default;
  ~Result() = default;

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Empty on success.
  const std::string& why() const { return failure().why; }
  // Why it failed, with the system's errno where a system call failed; an empty failure on
  // success. For handing a failure on as it is.
  const Failure& failure() const { return failure_ ? *failure_ : NO_FAILURE; }

 private:
  std::optional<T> value_;
  std::unique_ptr<Failure> failure_;
};
