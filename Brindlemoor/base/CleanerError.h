#pragma once

#include <exception>
#include <functional>
#include <string>

namespace bm {

// The one error of the file-system and cleaning core (logic below the
// services; the services turn it into CleaningError). Its text is its
// message, whatever the case.
class CleanerError : public std::exception {
 public:
  enum class Kind { AccessDenied, OperationCancelled, IoError, InvalidPath, SafetyViolation };

  CleanerError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  static CleanerError accessDenied(std::string message) { return {Kind::AccessDenied, std::move(message)}; }
  static CleanerError ioError(std::string message) { return {Kind::IoError, std::move(message)}; }
  static CleanerError invalidPath(std::string message) { return {Kind::InvalidPath, std::move(message)}; }
  static CleanerError safetyViolation(std::string message) { return {Kind::SafetyViolation, std::move(message)}; }
  // The stop of shared cancellation: "Operation cancelled".
  static CleanerError operationCancelled() { return {Kind::OperationCancelled, "Operation cancelled"}; }

  // A failed system call: "<operation> <path>: <system text>"; EPERM and
  // EACCES are AccessDenied, ELOOP (a link where none may be followed) is
  // SafetyViolation, anything else IoError.
  static CleanerError fromErrno(const std::string& operation, const std::string& path, int error);

  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // Of a failed system call: its path and errno (0 for any other error).
  const std::string& path() const { return path_; }
  int systemError() const { return systemError_; }
  const char* what() const noexcept override { return message_.c_str(); }
  bool isCancellation() const { return kind_ == Kind::OperationCancelled; }

  bool operator==(const CleanerError& other) const { return kind_ == other.kind_ && message_ == other.message_; }

 private:
  Kind kind_;
  std::string message_;
  std::string path_;
  int systemError_ = 0;
};

}  // namespace bm

template <>
struct std::hash<bm::CleanerError> {
  size_t operator()(const bm::CleanerError& error) const noexcept {
    return std::hash<std::string>{}(error.message()) * 31 + static_cast<size_t>(error.kind());
  }
};
