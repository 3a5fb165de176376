#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "apps/AppRecords.h"
#include "apps/AppsEnvironment.h"
#include "apps/LeftoverModel.h"
#include "base/ProgressEvent.h"
#include "vault/JournalEntry.h"
#include "vault/TrashMover.h"

namespace bm {

class ProgressCallback;

// The error of the uninstall service; its text is what the user reads.
class UninstallError : public std::exception {
 public:
  enum class Kind { scanFailed, cancelled };

  static UninstallError scanFailed(std::string message) { return {Kind::scanFailed, std::move(message)}; }
  static UninstallError cancelled() { return {Kind::cancelled, {}}; }

  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  UninstallError(Kind kind, std::string message);
  Kind kind_;
  std::string message_;
  std::string description_;
};

// The left-behind apps of one planning run, largest first.
struct LeftBehindPlan {
  std::vector<LeftBehindApp> apps;
  std::string nonce;     // the planned entries carry it; moving them hands it back
  bool complete = true;  // every installed app could be read
  std::vector<std::string> warnings;
  // Folders a removed app left that stay out of the plan for now: they
  // changed in the last day.
  int64_t changedRecently = 0;
  bool operator==(const LeftBehindPlan&) const = default;
};

// The one service behind the Apps screen: what an installed app keeps, which
// removed apps left data behind, and the moves of apps, their data and
// leftovers to the Trash through the one mover, each item checked again right
// before it moves and what reached the Trash checked once more. Every call is
// synchronous, for a worker thread (never the main thread).
class UninstallService {
 public:
  // Why the app or one item stayed where it was, or what reached the Trash
  // was not what was checked: a record the Apps model words.
  struct Note {
    enum class Kind {
      viaSoftwareCentre,   // the app is no AppImage: the software centre removes it
      appGone,             // the app is no longer at `path`
      notAppImageFolder,   // `path` is not directly in an AppImage folder
      notPlainAppImage,    // `path` is not a plain AppImage file
      appUnreadable,       // `path` could not be read; `line` says why
      appNotRechecked,     // the app could not be re-checked
      appChanged,          // the app changed since it was read (an update?)
      appNotMoved,         // the Trash refused the app (`failure`: how); its data stayed too
      appNotVerified,      // what reached the Trash is not the copy checked
      appOpen,             // the app runs: it keeps rewriting its data
      installedAgain,      // the item's app is installed again
      appIndexIncomplete,  // an installed app could not be read to match it
      recentlyModified,    // the item changed in the last day
      olderLook,           // the item comes from an older look
      changed,             // the item changed since it was measured
      cannotMoveSafely,    // any other refusal of the item's re-check
      alreadyGone,         // the item was gone already
      notAppData,          // the item is not in a place app data is moved from
      notRechecked,        // the item could not be re-checked
      notMoved,            // the mover could not move the item; `failure`: why
      notVerified,         // what reached the Trash from the item is not what was checked
      recheckFailed,       // the leftovers could not be re-checked; `line`: why
      journal,             // a problem of the whole move (`failure`), the journal's own
    };
    Kind kind = Kind::cannotMoveSafely;
    std::string path;                    // the item's; the app's kinds: the app's path, or nothing
    std::string name;                    // the app's kinds: the app's name
    std::string line;                    // appUnreadable and recheckFailed: why
    std::optional<MoveFailure> failure;  // a move's kinds: why it stayed
    bool operator==(const Note&) const = default;
  };

  // What a move did: the Apps view of the moves' records. A value, never stored.
  struct RecycleOutcome {
    bool appMoved = false;
    std::map<std::string, std::string> movedPaths;  // before → in the Trash
    uint64_t movedBytes = 0;
    std::map<std::string, uint64_t> bytesByPath;
    std::vector<Note> notes;  // one per item that stayed or was not verified
    bool canPutBack = true;
    std::optional<Uuid> journalEntryID;  // the entry opened when the first item moved
    std::vector<MoveRecord> records;     // the mover's records, in the order the moves ran
    bool operator==(const RecycleOutcome&) const = default;
  };

  // The journal entry a move opens once its first item has moved, so a move
  // that moved nothing leaves no entry.
  struct JournalRequest {
    std::string title;  // as the journal stores it (JournalLabels.h), as is `group`
    JournalEntry::Kind kind = JournalEntry::Kind::leftovers;
    std::string group;  // of the data items and leftovers
  };

  using ProgressHandler = std::function<void(const ProgressEvent&)>;

  explicit UninstallService(AppsEnvironment environment);

  // The installed apps of the latest scan: what a Linux app's folders are
  // compared with ("also used by"), and what measuring by identifier and name
  // finds. Records the AppImages among them as seen (seen-apps.json), the
  // evidence for their leftovers once they are gone.
  void setInstalledApps(const std::vector<InstalledApp>& apps) const;

  // What the app keeps outside its bundle. Throws UninstallError: cancelled
  // after a stop, scanFailed with the scanner's message otherwise.
  LeftoverScanResult scanLeftovers(const InstalledApp& app, std::stop_token stop,
                                   const ProgressHandler& progress) const;
  // The same, quietly: nothing when it failed or was stopped.
  std::optional<LeftoverScanResult> measureAppData(const std::string& appId, const std::string& name,
                                                   std::stop_token stop) const;
  // The removed apps with what they left. Throws what the planning walk
  // throws (a stop: CleanerError OperationCancelled).
  LeftBehindPlan planLeftBehind(std::stop_token stop) const;

  // Checks the planned leftovers against a fresh look at the disk and moves
  // the approved ones one at a time. Never throws.
  RecycleOutcome recycleLeftBehind(const std::vector<OrphanLeftoverEntry>& entries, const std::string& planNonce,
                                   const std::optional<JournalRequest>& journal) const;

  // Moves the app (when `moveBundle`) and then its ticked data, each checked
  // again; when the app does not move, nothing does. Never throws.
  RecycleOutcome uninstallApp(const InstalledApp& app, bool moveBundle, const std::vector<Leftover>& items,
                              const std::optional<std::string>& bundleToken,
                              const std::map<std::string, std::string>& itemTokens,
                              const std::optional<JournalRequest>& journal) const;

  // Adds moves to the outcome: each moved path, its bytes, their sum.
  static void summarizeMoves(const std::map<std::string, std::string>& moved,
                             const std::map<std::string, uint64_t>& sizes, RecycleOutcome& outcome);

  // Whether an app with the identifier lies in an application folder outside
  // the Trash.
  bool isInstalledOutsideTrash(const std::string& appId) const;

  // The re-checks of an uninstall: the bundle's path and current token, or
  // the note that keeps it in place.
  struct Recheck {
    std::optional<std::string> path;
    std::optional<std::string> token;
    std::optional<Note> note;
  };
  Recheck recheckBundle(const InstalledApp& app, const std::optional<std::string>& expectedToken) const;
  Recheck recheckDataItem(const Leftover& item, const std::optional<std::string>& expectedToken) const;
  // Nothing when `path` is a regular AppImage file directly in an AppImage
  // folder; else why it is not.
  std::optional<Note> checkPlainAppImage(const std::string& path) const;

 private:
  // Moves the items through the mover into the outcome's entry (opened by the
  // first move that moves something), adds what moved to the outcome and
  // returns the record.
  const MoveRecord& move(std::vector<MoveItem> items, const std::optional<JournalRequest>& request,
                         RecycleOutcome& outcome) const;

  struct Installed;
  std::vector<InstalledApp> installedApps() const;
  LeftoverScanResult scanFor(const InstalledApp& app, ProgressCallback& progress) const;

  AppsEnvironment env_;
  std::shared_ptr<Installed> installed_;
};

// The planned-object test of a leftover: same device, inode and kind.
bool leftoverIsPlannedObject(const OrphanLeftoverEntry& entry, const std::string& path);

}  // namespace bm
