#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Date.h"

namespace bm {

struct HomePaths;

// What is known of a file's last opening.
struct LastOpenedRecord {
  std::optional<Date> lastOpened;
  std::optional<Date> dateAdded;  // from a metadata index, when one knows the file
  bool indexed = false;           // an index holds the file (it has a date added)

  bool operator==(const LastOpenedRecord&) const = default;
};

// Where last-opened records come from; the large-and-old finder holds it
// through this interface so tests can hand it a fixed table.
class LastOpenedReading {
 public:
  virtual ~LastOpenedReading() = default;
  // Never fails: whatever cannot be read is absent.
  virtual LastOpenedRecord record(const std::string& path) const = 0;
};

// XML text with its five named entities and numeric ASCII ones decoded.
std::string xmlUnescaped(std::string_view text);

// The desktop's recently used list (XBEL): each local file's newest date of
// any kind (added, modified, visited, or opened by an application), by path.
// Entries that are not local files are left out.
std::unordered_map<std::string, Date> parseRecentlyUsed(std::string_view xbel);
// $XDG_DATA_HOME/recently-used.xbel; empty when missing or unreadable.
std::unordered_map<std::string, Date> loadRecentlyUsed(const HomePaths& paths);

// The whole list: the files as above, and for each application command that
// opened a file (its "exec", as written) the newest date it did.
struct RecentlyUsedList {
  bool present = false;  // the list exists and could be read
  std::unordered_map<std::string, Date> files;
  std::unordered_map<std::string, Date> applications;
  bool operator==(const RecentlyUsedList&) const = default;
};
RecentlyUsedList parseRecentlyUsedList(std::string_view xbel);
RecentlyUsedList loadRecentlyUsedList(const HomePaths& paths);

// The date of the last-used attribute (16 bytes: seconds and nanoseconds,
// machine order), read without following a link; nothing unless exactly 16
// bytes with positive seconds.
std::optional<Date> lastUsedAttributeDate(const std::string& path);

// Linux has no metadata index with a last-opened date: a file was opened
// when the recently used list names it or its last-used attribute says so,
// whichever is later. Nothing is ever indexed, so the finder judges every
// other file by its file times, its access time included where the mount
// records reads.
class DesktopLastOpenedReader final : public LastOpenedReading {
 public:
  explicit DesktopLastOpenedReader(std::unordered_map<std::string, Date> recentlyUsed)
      : recentlyUsed_(std::move(recentlyUsed)) {}
  // Reads the desktop's list once.
  static DesktopLastOpenedReader fromDesktop(const HomePaths& paths) {
    return DesktopLastOpenedReader(loadRecentlyUsed(paths));
  }

  LastOpenedRecord record(const std::string& path) const override;

 private:
  std::unordered_map<std::string, Date> recentlyUsed_;
};

}  // namespace bm
