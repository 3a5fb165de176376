// System calls of a whole process as `strace -f -c` counts them.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

struct SyscallCounts {
  std::map<std::string, long> calls;  // by system call
  long total = 0;
};

// Runs `argv` (in `folder` when given) under `strace -f -c`, its summary
// written to `log`; nothing when strace is missing or the command failed.
inline std::optional<SyscallCounts> countSyscalls(const std::vector<std::string>& argv, const std::string& log,
                                                  const std::string& folder = {},
                                                  const std::vector<std::string>& environment = {}) {
  std::vector<std::string> words{"strace", "-f", "-c", "-o", log};
  words.insert(words.end(), argv.begin(), argv.end());
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(word.data());
  args.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) std::_Exit(126);
    for (const std::string& variable : environment) ::putenv(const_cast<char*>(variable.c_str()));
    ::execvp("strace", args.data());
    std::_Exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  // "% time  seconds  usecs/call  calls  [errors]  syscall"
  SyscallCounts counts;
  std::ifstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string field; words >> field;) fields.push_back(field);
    if (fields.size() < 5 || fields[0].find_first_not_of("0123456789.") != std::string::npos) continue;
    const long calls = std::strtol(fields[3].c_str(), nullptr, 10);
    if (fields.back() == "total")
      counts.total = calls;
    else
      counts.calls[fields.back()] = calls;
  }
  if (counts.total == 0) return std::nullopt;
  return counts;
}

// "N per item: a name, b name, ..." for the calls made at least once per
// ten items, most first.
inline std::string perItem(const SyscallCounts& counts, long items) {
  std::vector<std::pair<long, std::string>> made;
  for (const auto& [name, calls] : counts.calls)
    if (calls * 10 >= items) made.emplace_back(calls, name);
  std::sort(made.rbegin(), made.rend());
  char text[64];
  std::snprintf(text, sizeof text, "%.1f per item:", static_cast<double>(counts.total) / static_cast<double>(items));
  std::string out = text;
  for (const auto& [calls, name] : made) {
    std::snprintf(text, sizeof text, " %.1f %s,", static_cast<double>(calls) / static_cast<double>(items),
                  name.c_str());
    out += text;
  }
  if (out.back() == ',') out.pop_back();
  return out;
}

}  // namespace bench
