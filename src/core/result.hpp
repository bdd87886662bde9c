// The one shape of an error value: a result holds either its value or the failure that kept it
// from being made.
#pragma once

#include <cerrno>
#include <cstring>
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

// The failure of the system call that has just set `error` (errno unless told): "what: <the
// system's reason>".
inline Failure systemFailure(std::string_view what, int error = errno) {
  return {std::string(what) + ": " + std::strerror(error), error};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : failure_(std::move(failure)) {}

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Empty on success.
  const std::string& why() const { return failure_.why; }
  // Why it failed, with the system's errno where a system call failed; an empty failure on
  // success. For handing a failure on as it is.
  const Failure& failure() const { return failure_; }

 private:
  std::optional<T> value_;
  Failure failure_;
};
