#pragma once

#include <functional>
#include <string>

namespace bm::test {

// What an attacker (or a broken disk) may leave where the app reads a file.
enum class Hostile {
  fifo,           // a pipe nobody writes to
  sparseGiB,      // a sparse file of 1 GiB
  linkToDevZero,  // a symbolic link to /dev/zero
  deepJson,       // valid JSON nested 200,000 levels deep
};
inline constexpr Hostile kHostileFiles[] = {Hostile::fifo, Hostile::sparseGiB, Hostile::linkToDevZero,
                                            Hostile::deepJson};
const char* nameOf(Hostile kind);

// Puts `kind` at `path` (its folder must exist); throws when it cannot.
void makeHostile(Hostile kind, const std::string& path);

// Runs `body` on a thread of its own. Should it still wait after a long
// while (on the pipe at `fifoPath`), the pipe's write end is opened so it
// can end, and the answer is false.
bool finishesWithoutWaiting(const std::string& fifoPath, const std::function<void()>& body);

}  // namespace bm::test
