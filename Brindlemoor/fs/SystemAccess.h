#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace bm {

// What Linux can keep from Brindlemoor: folders of the home it cannot read,
// the file-watch budget, the desktop's services on the session bus, and the
// autostart entry. Each probe blocks; callers run them off the main thread.

// A folder of the home this account cannot list.
struct UnreadableFolder {
  std::string path;
  bool ownFolder = false;  // owned by this account: chmod fixes it without sudo
  bool operator==(const UnreadableFolder&) const = default;
};

struct HomeReadability {
  static constexpr size_t kNamed = 3;
  size_t count = 0;
  // The few highest in the tree, which hide the most of it; shallowest first.
  std::vector<UnreadableFolder> named;
  bool complete = true;  // false: the walk ended at its budget or was stopped
  bool operator==(const HomeReadability&) const = default;
};

using CanListFolder = std::function<bool(const std::string&)>;
bool folderCanBeOpened(const std::string& path);
// Whether this account owns a folder it cannot list; none: the folder's
// owner is compared with this process's.
using OwnsFolder = std::function<bool(const std::string&)>;

// Walks the home (not into other file systems, not through links) and
// counts the folders it cannot list; nothing below them is seen. At most
// `folderBudget` folders are looked at.
inline constexpr size_t kHomeWalkBudget = 250'000;
HomeReadability findUnreadableFolders(const std::string& home, const std::stop_token& stop,
                                      const CanListFolder& canList = folderCanBeOpened,
                                      size_t folderBudget = kHomeWalkBudget, const OwnsFolder& ownsFolder = {});

// The command that lets `account` read `folder`: "chmod u+rx ~/Media" for a
// folder of its own; one of another account is given back to it ("sudo
// chown -R ann: ~/build"), never opened to every account. The path is
// written against `home` and quoted for the shell when it must be.
std::string readAccessCommand(const std::string& folder, const std::string& home, bool ownFolder,
                              const std::string& account);
// The login name of this process's account; its number when it has none.
std::string thisAccountName();

// inotify's per-user budget and what is taken of it.
struct WatchBudget {
  static constexpr const char* kLimitPath = "/proc/sys/fs/inotify/max_user_watches";
  std::optional<uint64_t> limit;  // none: the value could not be read
  uint64_t usedHere = 0;          // by this process: the companion's watches
  uint64_t usedByAccount = 0;     // by every process of this account
  bool operator==(const WatchBudget&) const = default;
};
// `procRoot` is /proc, or a tree shaped like it.
WatchBudget readWatchBudget(const std::string& limitPath = WatchBudget::kLimitPath,
                            const std::string& procRoot = "/proc");
// Whether a watcher's refusal was the budget running out (ENOSPC).
bool isWatchBudgetRefusal(const std::string& problem);
// The one line that raises the budget for good.
std::string watchBudgetFix(std::optional<uint64_t> limit);

// The session bus and the desktop services on it.
struct SessionBusFacts {
  bool connected = false;
  std::string error;           // why not connected
  bool notifications = false;  // org.freedesktop.Notifications has an owner
  bool tray = false;           // a tray shows the companion (the app's own answer)
  bool operator==(const SessionBusFacts&) const = default;
};

struct AccessFacts {
  std::string home;
  std::string account;  // who a folder of another account is given back to
  std::optional<HomeReadability> readability;
  std::optional<WatchBudget> watches;
  bool watchRefused = false;  // the companion's watcher was refused for the budget
  std::optional<SessionBusFacts> bus;
  std::optional<bool> autostart;  // the entry exists and is on
  std::string autostartPath;
  bool trayCompanion = false;  // the companion's tray setting: what the entry starts
};

// One row of the permissions panel, as a record the panel words: what it
// is, whether it works, what was found and the line that fixes it.
struct AccessRow {
  enum class Kind { homeFolders, fileWatches, sessionBus, notifications, tray, autostart };
  enum class State { checking, works, fails, off, unknown };
  // What the probe found; with the kind it picks the status line and the fix.
  enum class Finding {
    looking,
    allReadable,          // home: nothing unreadable in the whole home
    noneUnreadableSoFar,  // home: nothing unreadable before the walk ended
    unreadable,           // home: `unreadable` folders it cannot list
    limitUnreadable,      // watches: the limit's file could not be read
    watchesInUse,         // watches: `watchesUsed` of `watchLimit`
    watchesRanOut,        // watches: all of `watchLimit` taken
    connected,            // bus
    notConnected,         // bus: `busError` is Linux's answer
    needsBus,             // notifications, tray: wait on the bus
    running,              // notifications, tray: a service owns its name
    missing,              // notifications, tray: none does
    on,                   // autostart
    off,                  // autostart
  };
  Kind kind = Kind::homeFolders;
  State state = State::checking;
  Finding finding = Finding::looking;
  // One of the folders a failing home row names.
  struct Folder {
    std::string shown;    // written against the home
    bool own = true;      // this account's (else another's)
    std::string command;  // the line that lets this account read it
    bool operator==(const Folder&) const = default;
  };
  // A failing home row: how many folders it cannot read, whether it looked
  // through the whole home, and the highest few.
  uint64_t unreadable = 0;
  bool unreadableComplete = true;
  std::vector<Folder> unreadableNamed;
  std::optional<uint64_t> watchLimit;
  uint64_t watchesUsed = 0;   // by this process
  std::string busError;       // why the bus is not connected, as Linux said it
  std::string autostartPath;  // the entry, written against the home
  // The entry starts the tray companion (its setting is on); else it opens
  // the window.
  bool startsCompanion = false;
  std::string command;  // the shell line that fixes it (the home row: its first folder's); empty when none
  bool operator==(const AccessRow&) const = default;
};

std::vector<AccessRow> accessRows(const AccessFacts& facts);

}  // namespace bm
