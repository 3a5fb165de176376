/*
 * Finds out what this account can reach on the system and words it as rows for display. The probes
 * read the folders below the home, the account database and the process file system; the row
 * builders work only from the AccessFacts handed to them, and accessRows puts their rows in a
 * fixed order. A fact that was not gathered leaves its row in the default state. Suggested
 * commands are built as text and are not run here.
 */
#include "fs/SystemAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>

#include "base/HomePath.h"

namespace bm {
namespace {

// Lists the characters that can stand unquoted in a shell command; a space, quote or "~" fails.
// Empty text passes, so callers must handle it themselves. The cast is needed because isalnum is
// undefined for negative char values.
bool shellSafe(const std::string& text) {
  for (char c : text)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+'))
      return false;
  return true;
}

bool isDigits(const char* text) {
  if (!*text) return false;
  for (; *text; ++text)
    if (*text < '0' || *text > '9') return false;
  return true;
}

// The inotify watches held through the descriptors of one /proc/<pid>.
uint64_t watchesOf(const std::string& process) {
  uint64_t watches = 0;
  DIR* fds = ::opendir((process + "/fd").c_str());
  // A process that has ended or whose descriptors may not be read counts as 0.
  if (!fds) return 0;
  while (const dirent* entry = ::readdir(fds)) {
    if (!isDigits(entry->d_name)) continue;
    char target[64] = {};
    const ssize_t length = ::readlink((process + "/fd/" + entry->d_name).c_str(), target, sizeof target - 1);
    // readlink does not terminate its text, so the comparison uses the returned length. A longer
    // target cut off by the buffer cannot equal this short name.
    if (length <= 0 || std::string_view(target, static_cast<size_t>(length)) != "anon_inode:inotify") continue;
    std::ifstream info(process + "/fdinfo/" + entry->d_name);
    for (std::string line; std::getline(info, line);)
      if (line.starts_with("inotify wd:")) ++watches;
  }
  ::closedir(fds);
  return watches;
}

AccessRow rowOf(AccessRow::Kind kind) {
  AccessRow row;
  row.kind = kind;
  return row;
}

AccessRow homeRow(const AccessFacts& facts) {
  AccessRow row = rowOf(AccessRow::Kind::homeFolders);
  if (!facts.readability) return row;
  const HomeReadability& found = *facts.readability;
  if (found.count == 0) {
    row.state = AccessRow::State::works;
    // A search that stopped early can only say that nothing unreadable was met so far.
    row.finding = found.complete ? AccessRow::Finding::allReadable : AccessRow::Finding::noneUnreadableSoFar;
    return row;
  }
  row.state = AccessRow::State::fails;
  row.finding = AccessRow::Finding::unreadable;
  // The count can exceed the list that follows, because the search names only the first few
  // folders.
  row.unreadable = found.count;
  row.unreadableComplete = found.complete;
  for (const UnreadableFolder& folder : found.named)
    row.unreadableNamed.push_back({abbreviatedHomePath(folder.path, facts.home), folder.ownFolder,
                                   readAccessCommand(folder.path, facts.home, folder.ownFolder, facts.account)});
  if (!row.unreadableNamed.empty()) row.command = row.unreadableNamed.front().command;
  return row;
}

AccessRow watchRow(const AccessFacts& facts) {
  AccessRow row = rowOf(AccessRow::Kind::fileWatches);
  if (!facts.watches) return row;
  const WatchBudget& budget = *facts.watches;
  row.watchLimit = budget.limit;
  row.watchesUsed = budget.usedHere;
  // Without a readable limit, use cannot be judged, so only a refused watch shows a failure.
  if (!budget.limit) {
    row.state = facts.watchRefused ? AccessRow::State::fails : AccessRow::State::unknown;
    row.finding = AccessRow::Finding::limitUnreadable;
    if (facts.watchRefused) row.command = watchBudgetFix(std::nullopt);
    return row;
  }
  // The kernel's limit covers the whole account, so its total is compared, although the row shows
  // this process's share. With a limit of 8192, 100 used here and 8192 by the account, the watches
  // ran out.
  const bool ranOut = facts.watchRefused || budget.usedByAccount >= *budget.limit;
  row.state = ranOut ? AccessRow::State::fails : AccessRow::State::works;
  row.finding = ranOut ? AccessRow::Finding::watchesRanOut : AccessRow::Finding::watchesInUse;
  if (ranOut) row.command = watchBudgetFix(budget.limit);
  return row;
}

AccessRow busRow(AccessRow::Kind kind, const AccessFacts& facts) {
  AccessRow row = rowOf(kind);
  if (!facts.bus) return row;
  const SessionBusFacts& bus = *facts.bus;
  // A tray of the older kind shows the ring without the bus.
  if (kind == AccessRow::Kind::tray && bus.tray) {
    row.state = AccessRow::State::works;
    row.finding = AccessRow::Finding::running;
    return row;
  }
  if (!bus.connected) {
    // The bus's own row says what to do; the services wait on it.
    row.state = AccessRow::State::fails;
    row.finding = kind == AccessRow::Kind::sessionBus ? AccessRow::Finding::notConnected : AccessRow::Finding::needsBus;
    if (kind == AccessRow::Kind::sessionBus) row.busError = bus.error;
    return row;
  }
  // Stays true for the bus's own row, which at this point is known to be connected.
  bool works = true;
  if (kind == AccessRow::Kind::notifications) works = bus.notifications;
  if (kind == AccessRow::Kind::tray) works = bus.tray;
  row.state = works ? AccessRow::State::works : AccessRow::State::fails;
  row.finding = kind == AccessRow::Kind::sessionBus ? AccessRow::Finding::connected
                : works                             ? AccessRow::Finding::running
                                                    : AccessRow::Finding::missing;
  return row;
}

AccessRow autostartRow(const AccessFacts& facts) {
  AccessRow row = rowOf(AccessRow::Kind::autostart);
  // Filled in before the early return, so the row can show the path even when the autostart state
  // is not known.
  row.autostartPath = abbreviatedHomePath(facts.autostartPath, facts.home);
  row.startsCompanion = facts.trayCompanion;
  if (!facts.autostart) return row;
  row.state = *facts.autostart ? AccessRow::State::works : AccessRow::State::off;
  row.finding = *facts.autostart ? AccessRow::Finding::on : AccessRow::Finding::off;
  return row;
}

}  // namespace

// Opening the folder asks the system itself, which also covers access rules that the mode bits do
// not show.
bool folderCanBeOpened(const std::string& path) {
  DIR* folder = ::opendir(path.c_str());
  if (!folder) return false;
  ::closedir(folder);
  return true;
}

HomeReadability findUnreadableFolders(const std::string& home, const std::stop_token& stop,
                                      const CanListFolder& canList, size_t folderBudget, const OwnsFolder& ownsFolder) {
  HomeReadability found;
  struct stat root {};
  // lstat does not follow links, so a home that is a link, missing or no folder ends the search
  // with nothing looked at.
  if (::lstat(home.c_str(), &root) != 0 || !S_ISDIR(root.st_mode)) return found;
  const uid_t me = ::geteuid();
  // Breadth first: the first unreadable folders met are the highest ones.
  std::deque<std::string> queue{home};
  size_t looked = 0;
  while (!queue.empty()) {
    // The budget counts folders taken from the queue, readable or not. With a budget of 2 the home
    // and one child are looked at; the result is marked incomplete only if more are still waiting.
    if (stop.stop_requested() || looked >= folderBudget) {
      found.complete = false;
      break;
    }
    const std::string folder = std::move(queue.front());
    queue.pop_front();
    ++looked;
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) continue;
    if (!canList(folder)) {
      ++found.count;
      // Counting goes on after the list of names is full.
      if (found.named.size() < HomeReadability::kNamed)
        found.named.push_back({folder, ownsFolder ? ownsFolder(folder) : status.st_uid == me});
      continue;
    }
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) continue;
    std::vector<std::string> children;
    while (const dirent* entry = ::readdir(listing)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Some file systems leave the type unknown, so those entries go on to the lstat below, which
      // also keeps out links and with them loops.
      if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) continue;
      // Appended in place: GCC 12 takes `"/" + std::string` for an overflow.
      std::string child = folder == "/" ? std::string() : folder;
      child += '/';
      child += name;
      struct stat childStatus {};
      if (::lstat(child.c_str(), &childStatus) != 0 || !S_ISDIR(childStatus.st_mode)) continue;
      if (childStatus.st_dev != root.st_dev) continue;  // another file system mounted here
      children.push_back(std::move(child));
    }
    ::closedir(listing);
    // The listing order is arbitrary; sorting makes repeated searches name the same folders.
    std::sort(children.begin(), children.end());
    for (std::string& child : children) queue.push_back(std::move(child));
  }
  return found;
}

std::string readAccessCommand(const std::string& folder, const std::string& home, bool ownFolder,
                              const std::string& account) {
  const std::string shown = abbreviatedHomePath(folder, home);
  std::string argument;
  // A leading "~" must stay unquoted for the shell to expand it, so a path that needs quotes is
  // written in full: '/home/me/My Files', not '~/My Files'.
  if (shown == "~" || (shown.starts_with("~/") && shellSafe(shown.substr(2))))
    argument = shown;
  else if (shellSafe(folder))
    argument = folder;
  else {
    // Single quotes keep every character; a quote inside is closed, escaped, reopened.
    argument.assign(1, '\'');
    for (char c : folder) {
      if (c == '\'')
        argument.append("'\\''");
      else
        argument.push_back(c);
    }
    argument.push_back('\'');
  }
  if (ownFolder) return "chmod u+rx " + argument;
  // The shell of the account itself names it when the name would need quoting.
  const std::string owner = !account.empty() && shellSafe(account) ? account : "\"$USER\"";
  // The colon with no group after it makes chown also set the owner's login group.
  return "sudo chown -R " + owner + ": " + argument;
}

std::string thisAccountName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing entry can come back as success with a null result, so both are tested. The name lies
  // in `buffer` and is copied into the returned string before that goes away; without a name the
  // numeric id is returned.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
      *found->pw_name)
    return found->pw_name;
  return std::to_string(::geteuid());
}

WatchBudget readWatchBudget(const std::string& limitPath, const std::string& procRoot) {
  WatchBudget budget;
  std::ifstream limit(limitPath);
  uint64_t value = 0;
  // An unreadable or malformed limit stays empty rather than becoming 0, which would look like a
  // budget already used up.
  if (limit >> value) budget.limit = value;
  budget.usedHere = watchesOf(procRoot + "/self");
  const uid_t me = ::geteuid();
  if (DIR* processes = ::opendir(procRoot.c_str())) {
    while (const dirent* entry = ::readdir(processes)) {
      if (!isDigits(entry->d_name)) continue;
      const std::string process = procRoot + "/" + entry->d_name;
      struct stat status {};
      if (::stat(process.c_str(), &status) != 0 || status.st_uid != me) continue;
      budget.usedByAccount += watchesOf(process);
    }
    ::closedir(processes);
  }
  // The scan may fail or run while counts change, so the account's total is kept at or above this
  // process's own: 0 and 100 give 100.
  budget.usedByAccount = std::max(budget.usedByAccount, budget.usedHere);
  return budget;
}

bool isWatchBudgetRefusal(const std::string& problem) {
  // inotify reports a used-up watch limit as ENOSPC. The match is by text, so `problem` must
  // contain the strerror wording of the current locale.
  return problem.find(std::strerror(ENOSPC)) != std::string::npos;
}

std::string watchBudgetFix(std::optional<uint64_t> limit) {
  // Doubles the limit but goes no lower than 524288: an unknown limit or 8192 gives 524288, and
  // 400000 gives 800000.
  const uint64_t raised = std::max<uint64_t>(524'288, limit.value_or(0) * 2);
  // tee writes the file under sudo, because a plain redirection would be opened by the user's own
  // shell.
  return "echo fs.inotify.max_user_watches=" + std::to_string(raised) +
         " | sudo tee /etc/sysctl.d/90-file-watches.conf && sudo sysctl --system";
}

std::vector<AccessRow> accessRows(const AccessFacts& facts) {
  return {homeRow(facts),
          watchRow(facts),
          busRow(AccessRow::Kind::sessionBus, facts),
          busRow(AccessRow::Kind::notifications, facts),
          busRow(AccessRow::Kind::tray, facts),
          autostartRow(facts)};
}

}  // namespace bm
