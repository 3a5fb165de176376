/*
 * Turns an errno into the core's error, choosing the kind from the number and keeping the number
 * itself.
 */
#include "base/CleanerError.h"

#include <cerrno>

#include "platform/FileStatus.h"

namespace bm {

CleanerError CleanerError::fromErrno(const std::string& operation, const std::string& path, int error) {
  std::string message = operation + " " + path + ": " + systemErrorText(error);
  CleanerError made = error == EPERM || error == EACCES ? accessDenied(std::move(message))
                      : error == ELOOP                  ? safetyViolation(std::move(message))
                                                        : ioError(std::move(message));
  // The factories fill only kind and message; equality ignores these two fields.
  made.path_ = path;
  made.systemError_ = error;
  return made;
}

}  // namespace bm
