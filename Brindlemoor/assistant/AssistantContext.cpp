/*
 * Gathers what the assistant logic needs to know of the real machine: the login name and shell
 * from the password database, a copy of the process environment, the temporary directory and a
 * process runner. The runner is held by a shared pointer beside the raw pointer callers use, so
 * copies of the context keep it alive. Folder searches go through an injected function when one is
 * set, and otherwise through the default list for the home folder.
 */
#include "assistant/AssistantContext.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "fs/PathPolicy.h"
#include "platform/Home.h"
#include "platform/ProcessRunner.h"

extern char** environ;

namespace bm {
namespace {

struct PasswordEntry {
  std::string name;
  std::string shell;
};

std::optional<PasswordEntry> passwordEntry() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with a null `found` when the user has no entry, so both results are
  // checked.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::nullopt;
  // The fields of `entry` point into `buffer`, which ends with this function, so they are copied
  // into strings here.
  return PasswordEntry{entry.pw_name ? entry.pw_name : "", entry.pw_shell ? entry.pw_shell : ""};
}

EnvironmentMap processEnvironment() {
  EnvironmentMap environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string text(*entry);
    size_t equals = text.find('=');
    // Only the first "=" splits, so "A=b=c" gives "A" and "b=c". An entry without "=" or with
    // nothing before it is skipped.
    if (equals == std::string::npos || equals == 0) continue;
    environment.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return environment;
}

}  // namespace

AssistantContext AssistantContext::system(std::shared_ptr<const PathPolicy> paths) {
  AssistantContext context;
  context.ownRunner = std::make_shared<SystemProcessRunner>();
  context.runner = context.ownRunner.get();
  context.paths = std::move(paths);
  auto entry = passwordEntry();
  // The password database wins over USER, which is only read when there is no entry or its name is
  // empty.
  if (entry && !entry->name.empty()) {
    context.userName = entry->name;
  } else if (const char* user = std::getenv("USER")) {
    context.userName = user;
  }
  // A shell that isn't an absolute path leaves `loginShell` unset, which means no lookup through a
  // shell.
  if (entry && !entry->shell.empty() && entry->shell[0] == '/') context.loginShell = entry->shell;
  context.appEnvironment = processEnvironment();
  context.temporaryDirectory = temporaryDirectoryPath();
  return context;
}

const std::string& AssistantContext::home() const {
  static const std::string none;
  return paths ? paths->home() : none;
}

std::vector<std::string> AssistantContext::searchFolders(IntelligenceProvider provider) const {
  if (searchDirectories) return searchDirectories(provider);
  return cliSearchDirectories(home(), provider);
}

}  // namespace bm
