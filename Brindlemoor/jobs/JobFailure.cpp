/*
 * Turns a caught exception into a JobFailure by rethrowing it and letting the first matching
 * handler fill the record.
 */
#include "jobs/JobFailure.h"

#include <filesystem>
#include <system_error>

#include "base/Cancellation.h"

namespace bm {
namespace {

// Only codes of the POSIX and system categories are errno values.
bool isErrno(const std::error_code& code) {
  return code.category() == std::generic_category() || code.category() == std::system_category();
}

}  // namespace

JobFailure JobFailure::of(const std::exception_ptr& thrown) {
  // The handlers run from most to least derived: filesystem_error is a system_error, and caught as
  // one it would lose its path.
  try {
    std::rethrow_exception(thrown);
  } catch (const std::filesystem::filesystem_error& error) {
    if (isErrno(error.code())) return {Kind::systemError, error.code().value(), error.path1().string(), {}};
    return {Kind::other, 0, {}, error.what()};
  } catch (const std::system_error& error) {
    if (isErrno(error.code())) return {Kind::systemError, error.code().value(), {}, {}};
    return {Kind::other, 0, {}, error.what()};
  } catch (const std::exception& error) {
    if (isCancellation(error)) return {Kind::cancelled, 0, {}, {}};
    return {Kind::other, 0, {}, error.what()};
  } catch (...) {
    // The defaults: kind other, errno 0, no text.
    return {};
  }
}

}  // namespace bm
