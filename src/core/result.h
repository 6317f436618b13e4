// The engine's one way to say that something failed: a function that can fail returns a
// Result<T> (a value or a Failure) or a Status (nothing or a Failure). Both are [[nodiscard]], so
// a caller that drops one does not compile; one that means to drop it says why:
//
//   Status WriteThing(...);                      // return Ok(); / return Fail(text);
//   if (Status s = WriteThing(...); !s) Show(host, s);
//   Result<int> n = Count(...);                  // return 7; / return Fail(text);
//   if (n) use(*n); else log(n.message());
//   Cleanup().IgnoreError("the file is gone either way");
//
// The engine never shows a box for a failure it returns: the layer that owns the window (or
// dravonctl's printer) does, with ShowFailure, in the kind the failure names.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/platform.h"

namespace dravon {

// What went wrong, in the words the user reads. box is the kind of box it is shown in, none
// when it is only told another way (a line in the information list, a log, an exit status).
struct Failure {
  std::string message;
  std::optional<BoxKind> box;
};

// A failure told in a box of that kind.
inline Failure Fail(std::string message, BoxKind box) {
  return Failure{std::move(message), box};
}
// A failure with no box of its own.
inline Failure Fail(std::string message) {
  return Failure{std::move(message), std::nullopt};
}

// The operator chose not to (a dialog cancelled): nothing to tell.
inline Failure Cancelled() {
  return Failure{};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; only on success.
  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // The failure; only when it failed.
  const Failure& failure() const { return std::get<1>(state_); }
  // The failure's text, empty on success.
  const std::string& message() const { return ok() ? Empty() : failure().message; }

  // Drops the result on purpose; why says why, for the reader.
  void IgnoreError(const char* why) const { (void)why; }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_.has_value(); }
  explicit operator bool() const { return ok(); }

  const Failure& failure() const { return *failure_; }
  const std::string& message() const { return ok() ? Empty() : failure_->message; }

  void IgnoreError(const char* why) const { (void)why; }

 private:
  static const std::string& Empty() {
    static const std::string empty;
    return empty;
  }
  std::optional<Failure> failure_;
};

using Status = Result<void>;

inline Status Ok() {
  return Status();
}

// Raises the box a failed result names (nothing for success or a failure without a box).
template <class T>
void ShowFailure(Host& host, const Result<T>& result) {
  if (!result.ok() && result.failure().box)
    host.ShowMessage(*result.failure().box, result.message());
}

}  // namespace dravon
