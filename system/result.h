// The outcome of an operation that can fail: its value, and when it failed, an error code for the program
// to act on and a message for people.
//
// A result always holds a value: the operation's, or on failure a default one or whatever the operation
// documents (a reader that falls back to defaults hands them back with its error). ok() says which.
// The message's language and encoding are the operation's to state (most are one line of UTF-8); the
// code never depends on the message.
#pragma once

#include <cerrno>
#include <string>
#include <utility>

namespace vd {

enum class ErrorCode {
  none,          // no failure
  not_found,     // nothing has the name: a missing file or folder
  name_taken,    // something already has the name that was to be made
  not_regular,   // the name is taken by what is not a regular file (a folder, a link, a pipe, a device)
  refused,       // the system refused: no permission, a lock, a name no file can have
  too_large,     // more than the operation takes
  read_failed,   // an error while reading
  write_failed,  // an error while writing
  invalid,       // the input does not say what it should (a bad line, a bad value, a bad expression)
};

// The code of a failed system call's errno.
inline ErrorCode errno_code(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return ErrorCode::not_found;
    case EEXIST:
      return ErrorCode::name_taken;
    case EISDIR:
    case ELOOP:
    case ENXIO:
      return ErrorCode::not_regular;
    default:
      return ErrorCode::refused;
  }
}

struct Error {
  ErrorCode code = ErrorCode::none;
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  // A success; not explicit, so that an operation returns its value as it stands.
  Result(T value) : value_(std::move(value)) {}
  // A failure (code must not be none) with the value the operation falls back to.
  Result(ErrorCode code, std::string message, T fallback = T())
      : value_(std::move(fallback)), error_{code, std::move(message)} {}

  bool ok() const { return error_.code == ErrorCode::none; }
  const Error& error() const { return error_; }
  ErrorCode code() const { return error_.code; }
  const std::string& message() const { return error_.message; }

  const T& value() const& { return value_; }
  T& value() & { return value_; }
  T&& value() && { return std::move(value_); }
  const T& operator*() const& { return value_; }
  T& operator*() & { return value_; }
  const T* operator->() const { return &value_; }
  T* operator->() { return &value_; }

 private:
  T value_;
  Error error_;
};

}  // namespace vd
