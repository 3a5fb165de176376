/*
 * Opens a file, checks what it got, then copies it out in chunks. The path form forwards to the
 * descriptor form with AT_FDCWD, so both share one set of checks; failures go through one lambda,
 * which drops the contents and records the reason.
 */
#include "platform/BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"

namespace bm {
namespace {

std::string sizeText(uint64_t bytes) {
  // Only exact multiples get the larger unit, so the limit is never rounded: 65536 gives "64 KiB",
  // 1536 gives "1536 bytes".
  if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= (1ull << 10) && bytes % (1ull << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

BoundedFile readBoundedFile(const std::string& path, uint64_t sizeLimit) {
  return readBoundedFileAt(AT_FDCWD, path, sizeLimit);
}

BoundedFile readBoundedFileAt(int dirfd, const std::string& name, uint64_t sizeLimit) {
  BoundedFile result;
  auto unreadable = [&](std::string why) {
    result.contents.reset();
    result.unreadable = true;
    result.problem = std::move(why);
    return result;
  };
  UniqueFd fd(::openat(dirfd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT || errno == ENOTDIR) return result;
    if (errno == ELOOP) return unreadable("a symbolic link");
    return unreadable(systemErrorText(errno));
  }
  struct stat st {};
  // Asks the open descriptor, not the name, so the checks hold for the same file that is read
  // below.
  if (::fstat(fd.get(), &st) != 0) return unreadable(systemErrorText(errno));
  if (!S_ISREG(st.st_mode)) return unreadable("not a regular file");
  const std::string tooLarge = "larger than " + sizeText(sizeLimit);
  if (static_cast<uint64_t>(st.st_size) > sizeLimit) return unreadable(tooLarge);

  std::string contents;
  contents.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  while (true) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable(systemErrorText(errno));
    }
    if (n == 0) break;
    // It grew while being read.
    if (contents.size() + static_cast<uint64_t>(n) > sizeLimit) return unreadable(tooLarge);
    contents.append(buffer, static_cast<size_t>(n));
  }
  // Set only at end of file, so a partial read is never returned; an empty file gives an empty
  // string, not nothing.
  result.contents = std::move(contents);
  return result;
}

}  // namespace bm
