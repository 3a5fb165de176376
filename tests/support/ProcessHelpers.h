#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace bm::test {

// Tests of refused permissions cannot run as root, who is never refused.
// Runs `body` in a child process that has dropped to an unprivileged user
// (uid/gid 65534) when this process is root; returns the body's result, or
// nullopt-like -1 when the child could not run. `body` returns true when its
// checks passed.
// When this process is not root, the body runs in a child as the current user.
bool runUnprivileged(const std::function<bool()>& body, std::string* whyNot = nullptr);

// True when a process that is not root cannot read a 0000 file here (false on
// file systems or sandboxes that ignore modes).
bool permissionsAreEnforced();

// Makes the file tree below `path` owned by the unprivileged user of
// runUnprivileged (root only; no effect otherwise).
void giveToUnprivilegedUser(const std::string& path);

// How a child of runAndKillAfter ended.
enum class ChildEnd { finished, killed, failed };

// Runs `body` in a child process and, `delay` after the child says it has
// started, ends it with SIGKILL, as a crash or a power cut would. `finished`
// when the body returned true before that, `failed` when it returned false
// or the child could not run.
ChildEnd runAndKillAfter(const std::function<bool()>& body, std::chrono::microseconds delay);

}  // namespace bm::test
