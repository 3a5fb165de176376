/*
 * Makes files that block, seem huge or nest very deeply, and tests whether code that reads a FIFO
 * comes back by itself. makeHostile turns a failed system call into an exception naming the kind,
 * the path and errno's text. finishesWithoutWaiting gives the body 20 seconds before it steps in.
 */
#include "support/HostileFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <stdexcept>

namespace bm::test {

const char* nameOf(Hostile kind) {
  switch (kind) {
    case Hostile::fifo:
      return "a FIFO";
    case Hostile::sparseGiB:
      return "a sparse 1 GiB file";
    case Hostile::linkToDevZero:
      return "a link to /dev/zero";
    case Hostile::deepJson:
      return "JSON nested 200,000 levels deep";
  }
  return "?";
}

void makeHostile(Hostile kind, const std::string& path) {
  auto check = [&](bool ok) {
    if (!ok) throw std::runtime_error(std::string("making ") + nameOf(kind) + " at " + path + ": " + strerror(errno));
  };
  switch (kind) {
    case Hostile::fifo:
      check(::mkfifo(path.c_str(), 0600) == 0);
      return;
    case Hostile::sparseGiB: {
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      check(fd >= 0);
      // The result is kept until fd is closed, since check may throw and would leave it open.
      const bool sized = ::ftruncate(fd, 1ll << 30) == 0;
      ::close(fd);
      check(sized);
      return;
    }
    case Hostile::linkToDevZero:
      check(::symlink("/dev/zero", path.c_str()) == 0);
      return;
    case Hostile::deepJson: {
      constexpr size_t depth = 200'000;
      const std::string text = std::string(depth, '[') + std::string(depth, ']');
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      check(fd >= 0);
      // 200,000 brackets each way make 400,000 bytes; a short write counts as a failure too.
      const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::close(fd);
      check(written);
      return;
    }
  }
}

bool finishesWithoutWaiting(const std::string& fifoPath, const std::function<void()>& body) {
  auto running = std::async(std::launch::async, body);
  if (running.wait_for(std::chrono::seconds(20)) != std::future_status::timeout) {
    // get() also rethrows whatever the body threw, so a failure there reaches the test.
    running.get();
    return true;
  }
  // A reader stuck opening the FIFO wakes once a writer opens it, and reads end of file after the
  // close. With O_NONBLOCK this open fails at once, rather than hanging, when no reader is there.
  int writer = ::open(fifoPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0) ::close(writer);
  running.get();
  return false;
}

}  // namespace bm::test
