#include "base/CleanerError.h"

#include <cerrno>

#include "platform/FileStatus.h"

namespace bm {

CleanerError CleanerError::fromErrno(const std::string& operation, const std::string& path, int error) {
  std::string message = operation + " " + path + ": " + systemErrorText(error);
  switch (error) {
    case EPERM:
    case EACCES:
      return accessDenied(std::move(message));
    case ELOOP:
      return safetyViolation(std::move(message));
    default:
      return ioError(std::move(message));
  }
}

}  // namespace bm
