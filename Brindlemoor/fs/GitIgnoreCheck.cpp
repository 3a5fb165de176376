/*
 * Decides whether a path inside a working tree is ignored by git and holds nothing tracked, by
 * running git and caching the answers briefly. A question passes through liveCheck, which
 * validates the path and asks about its parent folder first, then through gitIgnoredAndUntracked,
 * which consults the cache before starting check-ignore and ls-files. runGitCommand gives each run
 * a fixed environment and turns an abnormal end into no result, which the callers read as false.
 * The cache locks itself for each call but not while git runs, so two threads can both miss and
 * ask the same question.
 */
#include "fs/GitIgnoreCheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "fs/PathPolicy.h"
#include "platform/ProcessRunner.h"

namespace bm {
namespace {

// Seconds for one git command. A fresh question can need two commands for the parent and two for
// the path itself, so it may take up to about 20 seconds.
constexpr double kGitTimeout = 5.0;
constexpr size_t kCacheLimit = 4096;

// The whole environment of a git run: nothing is inherited, so no user or
// system setting can start a pager, a prompt, a monitor or a hook.
std::map<std::string, std::string> gitEnvironment() {
  return {
      {"GIT_OPTIONAL_LOCKS", "0"},
      {"GIT_TERMINAL_PROMPT", "0"},
      {"GIT_PAGER", "cat"},
      {"GIT_CONFIG_COUNT", "1"},
      {"GIT_CONFIG_KEY_0", "core.fsmonitor"},
      {"GIT_CONFIG_VALUE_0", "false"},
      {"GIT_CONFIG_NOSYSTEM", "1"},
      {"PATH", "/usr/bin:/bin"},
  };
}

// The platform's deleting-last-path-component rule.
std::string withoutLastComponent(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // Examples: "build/out/" gives "build", "build" gives an empty string and "/build" gives "/".
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool liveCheck(ProcessRunner& runner, AnswerCache& cache, const std::vector<std::string>& locations,
               const std::string& root, const std::string& path) {
  std::optional<std::string> git = findGitExecutable(locations);
  if (!git) return false;
  // The path must lie strictly below the root. With root "/w", "/w" and "/w/" are too short, and
  // "/work" fails because the character after the prefix is not a slash.
  if (path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 || path[root.size()] != '/')
    return false;
  std::string relative = path.substr(root.size() + 1);
  for (std::string_view piece : pathComponents(relative))
    if (piece == ".git") return false;
  // An ignored parent with nothing tracked below it settles the answer for its entries too, so
  // many siblings share one cached answer. A false answer for the parent settles nothing, and the
  // path is then asked about itself.
  std::string parent = withoutLastComponent(relative);
  if (!parent.empty() && gitIgnoredAndUntracked(*git, root, parent, runner, cache)) return true;
  return gitIgnoredAndUntracked(*git, root, relative, runner, cache);
}

}  // namespace

std::optional<bool> AnswerCache::lookup(const std::string& key) {
  std::lock_guard guard(lock_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  // An answer exactly 5 seconds old is already too old. Expired entries stay in the map, and in
  // size(), until they are overwritten or the map is cleared.
  if (std::chrono::duration<double>(clock_() - it->second.at).count() < lifetime) return it->second.value;
  return std::nullopt;
}

void AnswerCache::store(bool value, const std::string& key) {
  std::lock_guard guard(lock_);
  // The test precedes the insertion, so the map can reach 4097 entries; the next store then
  // empties it completely, fresh answers included.
  if (entries_.size() > kCacheLimit) entries_.clear();
  entries_[key] = Entry{value, clock_()};
}

size_t AnswerCache::size() {
  std::lock_guard guard(lock_);
  return entries_.size();
}

VCSIgnoreCheck VCSIgnoreCheck::live() {
  auto cache = std::make_shared<AnswerCache>();
  auto runner = std::make_shared<SystemProcessRunner>();
  VCSIgnoreCheck check = liveWith(*runner, *cache, defaultGitLocations());
  // The cache and the runner live as long as the last copy of the check.
  check.isIgnoredAndUntracked = [cache, runner, ask = std::move(check.isIgnoredAndUntracked)](
                                    const std::string& root, const std::string& path) { return ask(root, path); };
  return check;
}

VCSIgnoreCheck VCSIgnoreCheck::liveWith(ProcessRunner& runner, AnswerCache& cache,
                                        std::vector<std::string> gitLocations) {
  // Only pointers are captured: the caller must keep the runner and the cache alive as long as any
  // copy of the returned check may be called.
  ProcessRunner* r = &runner;
  AnswerCache* c = &cache;
  return VCSIgnoreCheck{[r, c, locations = std::move(gitLocations)](const std::string& root, const std::string& path) {
    return liveCheck(*r, *c, locations, root, path);
  }};
}

const std::vector<std::string>& defaultGitLocations() {
  static const std::vector<std::string> locations = {"/usr/bin/git", "/usr/local/bin/git"};
  return locations;
}

std::optional<std::string> findGitExecutable(const std::vector<std::string>& locations) {
  for (const std::string& location : locations) {
    // stat follows symlinks, so a link to a git binary is accepted. The regular file test is
    // needed because X_OK also succeeds on searchable directories.
    struct stat st;
    if (::stat(location.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(location.c_str(), X_OK) == 0)
      return location;
  }
  return std::nullopt;
}

std::optional<GitRunResult> runGitCommand(double timeout, const std::string& executable,
                                          const std::vector<std::string>& arguments, ProcessRunner& runner) {
  ProcessRequest request;
  request.executable = executable;
  // Git takes these options only before the subcommand, so the caller's arguments are appended
  // after them.
  request.arguments = {"-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null"};
  request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
  request.environment = gitEnvironment();
  request.standardInput = std::nullopt;  // /dev/null
  request.outputCap = 64 * 1024;         // only "empty or not" matters for the answers
  request.timeout = std::chrono::milliseconds(static_cast<int64_t>(timeout * 1000));
  ProcessResult result = runner.run(request);
  // Output not read to its end is no answer: a wrong "untracked" could let a
  // tracked folder be moved.
  if (!result.launched || result.timedOut || result.cancelled || result.terminationSignal != 0 ||
      !result.outputComplete)
    return std::nullopt;
  return GitRunResult{result.exitStatus, std::move(result.standardOutput)};
}

bool isUntrackedByGit(const std::string& git, const std::string& root, const std::string& relative,
                      ProcessRunner& runner) {
  // The "--" keeps a name that begins with a dash from being read as an option. The exit status
  // must be checked as well, since a failed run also prints no file names and would look like
  // "untracked".
  auto result = runGitCommand(kGitTimeout, git, {"-C", root, "ls-files", "-z", "--", relative}, runner);
  return result && result->terminationStatus == 0 && result->output.empty();
}

bool gitIgnoredAndUntracked(const std::string& git, const std::string& root, const std::string& relative,
                            ProcessRunner& runner, AnswerCache& cache) {
  // A path cannot contain a NUL, so the separator keeps pairs apart: "/w" with "ab" and "/wa" with
  // "b" would otherwise share the key "/wab".
  std::string key = root;
  key += '\0';
  key += relative;
  if (std::optional<bool> cached = cache.lookup(key)) return *cached;
  auto ignoreTest = runGitCommand(kGitTimeout, git, {"-C", root, "check-ignore", "-q", "--", relative}, runner);
  // check-ignore exits with 0 for an ignored path, 1 for one that is not ignored and 128 on a
  // fatal error.
  bool ignored = ignoreTest && ignoreTest->terminationStatus == 0;
  bool answer = ignored && isUntrackedByGit(git, root, relative, runner);
  // A false caused by a failure or a timeout is cached like any other, so git is not asked again
  // until it expires.
  cache.store(answer, key);
  return answer;
}

}  // namespace bm
