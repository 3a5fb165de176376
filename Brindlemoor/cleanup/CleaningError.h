#pragma once

#include <exception>
#include <string>

namespace bm {

// The errors of the cleaning service, the layer the models call (made from
// the core's CleanerError). Its text: the message for
// accessDenied, "I/O error: " + message for ioError, "Operation cancelled"
// for cancelled.
class CleaningError : public std::exception {
 public:
  enum class Kind { accessDenied, ioError, cancelled };

  static CleaningError accessDenied(std::string message) { return {Kind::accessDenied, std::move(message)}; }
  static CleaningError ioError(std::string message) { return {Kind::ioError, std::move(message)}; }
  static CleaningError cancelled() { return {Kind::cancelled, {}}; }

  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return description_.c_str(); }
  bool operator==(const CleaningError& other) const { return kind_ == other.kind_ && message_ == other.message_; }

 private:
  CleaningError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {
    switch (kind_) {
      case Kind::accessDenied:
        description_ = message_;
        break;
      case Kind::ioError:
        description_ = "I/O error: " + message_;
        break;
      case Kind::cancelled:
        description_ = "Operation cancelled";
        break;
    }
  }
  Kind kind_;
  std::string message_;
  std::string description_;
};

}  // namespace bm
