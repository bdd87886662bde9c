// The one shape of an error value: a result holds either its value or one line saying why not.
#pragma once

#include <optional>
#include <string>
#include <utility>

// What a result holds when success carries nothing more.
struct Done {};

// Why an operation failed: one line, without a line end, naming what failed ("open x.lvl: No
// such file or directory").
struct Failure {
  std::string why;
};

template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure failure) : why_(std::move(failure.why)) {}

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  // Empty on success.
  const std::string& why() const { return why_; }

 private:
  std::optional<T> value_;
  std::string why_;
};
