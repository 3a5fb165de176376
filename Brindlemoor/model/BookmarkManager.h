#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "model/FolderPicker.h"

namespace bm {

class PreferenceStore;

// The two folders the user can grant explicitly.
enum class BookmarkType { home, applications };

// The preference key of the type's bookmark ("com.brindlemoor.homeBookmark").
std::string rawValue(BookmarkType type);
std::optional<BookmarkType> parseBookmarkType(const std::string& raw);
// How log lines name the type: "~" or "/Applications".
std::string logForm(BookmarkType type);

// Records the user's grant of the home folder and /Applications. On Linux
// there are no sandbox grants: the bookmark is the picked folder's absolute
// path, and starting or stopping access is counted and logged but grants
// nothing. Diagnostics are "BookmarkManager: ..." lines on standard output.
class BookmarkManager {
 public:
  struct Folders {
    std::string home;                    // the expected home folder
    std::string homePanelStart;          // where the home panel opens
    std::string applications;            // the expected applications folder
    std::string applicationsPanelStart;  // where its panel opens
    std::string loginName;               // named in the home panel's message
  };
  // `home`, its parent, "/Applications", "/" and the login name.
  static Folders defaultFolders(const std::string& home);

  // `picker` nullptr: FolderPicker::current() at each request.
  BookmarkManager(PreferenceStore& store, Folders folders, std::shared_ptr<FolderPicker> picker = nullptr);
  ~BookmarkManager();
  BookmarkManager(const BookmarkManager&) = delete;
  BookmarkManager& operator=(const BookmarkManager&) = delete;

  static BookmarkManager& shared();

  // Shows the panel and returns at once; `completion` runs once, on the main
  // thread, after the panel closes: true when the folder is granted and its
  // access started.
  void requestAccess(BookmarkType type, std::function<void(bool)> completion);
  void stopAccessing(BookmarkType type);
  // Stops the access and forgets the bookmark (its ".grantedAt" stays).
  void clearBookmark(BookmarkType type);
  std::string panelMessage(BookmarkType type) const;

  // The folder of the stored grant of `type`, while it is still an existing
  // folder; nothing otherwise.
  std::optional<std::string> grantedFolder(BookmarkType type) const;
  // The folder a grant of `type` is for (the home folder, /Applications).
  const std::string& expectedFolder(BookmarkType type) const;

  // The folders whose access this process started and has not stopped.
  std::map<BookmarkType, std::string> activeAccess() const;
  // Accesses started and not yet stopped, over the life of the manager.
  int openAccessCount() const;

 private:
  struct State;
  PreferenceStore& store_;
  Folders folders_;
  std::shared_ptr<FolderPicker> picker_;
  std::shared_ptr<State> state_;
};

}  // namespace bm
