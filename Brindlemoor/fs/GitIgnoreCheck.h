#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace bm {

class ProcessRunner;

// Recent answers of the git check, by working tree and relative path; an
// answer is used for 5 seconds.
class AnswerCache {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr double lifetime = 5.0;

  explicit AnswerCache(Clock clock = [] { return std::chrono::steady_clock::now(); }) : clock_(std::move(clock)) {}

  std::optional<bool> lookup(const std::string& key);
  void store(bool value, const std::string& key);
  size_t size();

 private:
  struct Entry {
    bool value;
    std::chrono::steady_clock::time_point at;
  };
  Clock clock_;
  std::map<std::string, Entry> entries_;
  std::mutex lock_;
};

// Whether git ignores a path inside a working tree and tracks nothing at or
// below it. Every failure (no git, git cannot start, runs too long, output
// not read to its end, an error status) answers false.
struct VCSIgnoreCheck {
  std::function<bool(const std::string& root, const std::string& path)> isIgnoredAndUntracked;

  // Asks the system's git through a runner and a cache of its own that its
  // copies share.
  static VCSIgnoreCheck live();
  // The live check over another runner, cache and list of git locations.
  static VCSIgnoreCheck liveWith(ProcessRunner& runner, AnswerCache& cache, std::vector<std::string> gitLocations);
};

// What a git run that ended normally, with its output read to the end, gave.
struct GitRunResult {
  int32_t terminationStatus = 0;
  std::string output;
};

// "/usr/bin/git", "/usr/local/bin/git".
const std::vector<std::string>& defaultGitLocations();
// The first location that is an executable file.
std::optional<std::string> findGitExecutable(const std::vector<std::string>& locations = defaultGitLocations());

// Runs git with the fixed environment and safety flags, stdin /dev/null, for
// at most `timeout` seconds; nothing when it failed to start, ran too long,
// was ended by a signal or its output was not read to the end.
std::optional<GitRunResult> runGitCommand(double timeout, const std::string& executable,
                                          const std::vector<std::string>& arguments, ProcessRunner& runner);

// The cached or fresh answer for `relative` inside `root`.
bool gitIgnoredAndUntracked(const std::string& git, const std::string& root, const std::string& relative,
                            ProcessRunner& runner, AnswerCache& cache);
// Whether git lists no tracked file at or below `relative`.
bool isUntrackedByGit(const std::string& git, const std::string& root, const std::string& relative,
                      ProcessRunner& runner);

}  // namespace bm
