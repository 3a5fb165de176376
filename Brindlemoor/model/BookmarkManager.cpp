/*
 * Asks the user for a folder, checks the answer, stores its path as the grant and records which
 * accesses are open. requestAccess leaves the work to a callback that runs when the panel closes;
 * stopAccessing and clearBookmark undo the record and the grant. The stored grant can outlive the
 * manager while the record can't, so grantedFolder goes by the store and the disk alone.
 */
#include "model/BookmarkManager.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/Date.h"
#include "platform/FileStatus.h"
#include "platform/Home.h"
#include "platform/Logging.h"
#include "platform/PreferenceStore.h"

namespace bm {

// Kept apart from the manager so that a panel's callback can hold it weakly. openAccessCount
// equals the number of entries in activeAccess; change both together.
struct BookmarkManager::State {
  std::map<BookmarkType, std::string> activeAccess;
  int openAccessCount = 0;
};

namespace {

void log(const std::string& text) {
  logLine("BookmarkManager", text);
}

// Drops trailing slashes so that paths can be compared as text, but leaves "/" whole.
std::string trimmedPath(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string parentFolder(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::string currentLoginName(const std::string& home) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, leaving result null; then the home
  // folder's last component stands in. The name points into buffer and is copied into the returned
  // string before buffer goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_name)
    return result->pw_name;
  return home.substr(home.rfind('/') + 1);
}

// Nothing when `path` is an existing folder, else why it is not.
std::optional<std::string> folderProblem(const std::string& path) {
  struct stat status {};
  // stat follows links, so a link to a folder counts as a folder.
  if (::stat(path.c_str(), &status) != 0) return systemErrorText(errno);
  if (!S_ISDIR(status.st_mode)) return systemErrorText(ENOTDIR);
  return std::nullopt;
}

}  // namespace

std::string rawValue(BookmarkType type) {
  // Grants are stored under these strings, so changing one loses the grants already saved.
  return type == BookmarkType::home ? "com.brindlemoor.homeBookmark" : "com.brindlemoor.applicationsBookmark";
}

std::optional<BookmarkType> parseBookmarkType(const std::string& raw) {
  if (raw == rawValue(BookmarkType::home)) return BookmarkType::home;
  if (raw == rawValue(BookmarkType::applications)) return BookmarkType::applications;
  return std::nullopt;
}

std::string logForm(BookmarkType type) {
  return type == BookmarkType::home ? "~" : "/Applications";
}

BookmarkManager::Folders BookmarkManager::defaultFolders(const std::string& homeFolder) {
  const std::string home = trimmedPath(homeFolder);
  // Each panel opens one level above its expected folder: "/home/user/" gives the home
  // "/home/user" and the start "/home".
  return Folders{home, parentFolder(home), "/Applications", "/", currentLoginName(home)};
}

BookmarkManager::BookmarkManager(PreferenceStore& store, Folders folders, std::shared_ptr<FolderPicker> picker)
    : store_(store), folders_(std::move(folders)), picker_(std::move(picker)), state_(std::make_shared<State>()) {}

BookmarkManager::~BookmarkManager() = default;

BookmarkManager& BookmarkManager::shared() {
  // Never deleted, so it stays usable while other statics are destroyed at exit.
  static BookmarkManager* manager = new BookmarkManager(PreferenceStore::shared(), defaultFolders(userHomePath()));
  return *manager;
}

std::string BookmarkManager::panelMessage(BookmarkType type) const {
  if (type == BookmarkType::home)
    return "Select your home folder (" + folders_.loginName +
           ") so Brindlemoor can find your biggest files and folders.";
  return "Select the Applications folder to allow Brindlemoor to find installed apps.";
}

void BookmarkManager::requestAccess(BookmarkType type, std::function<void(bool)> completion) {
  const bool home = type == BookmarkType::home;
  FolderPanel panel;
  panel.title = home ? "Select Your Home Folder" : "Select Applications Folder";
  panel.message = panelMessage(type);
  panel.prompt = "Grant Access";
  panel.startDirectory = home ? folders_.homePanelStart : folders_.applicationsPanelStart;

  std::shared_ptr<FolderPicker> picker = picker_ ? picker_ : FolderPicker::current();
  PreferenceStore* store = &store_;
  const std::string expected = trimmedPath(expectedFolder(type));
  // The callback may run after the manager is gone, so it takes copies and a weak pointer to the
  // state. The store is captured by plain pointer and must outlive an open panel.
  std::weak_ptr<State> weakState = state_;
  picker->pickFolder(
      panel, [store, expected, weakState, type, completion = std::move(completion)](std::optional<std::string> picked) {
        if (!picked || picked->empty()) return completion(false);
        const std::string path = trimmedPath(*picked);
        // The folder itself or one of its parents; "/" is not taken as a parent,
        // so no grant ever covers the whole disk.
        const bool accepted = path == expected || (path != "/" && expected.starts_with(path + "/"));
        // With "/home/user" expected, "/home/user" and "/home" pass; "/home/us" fails because the
        // compared prefix ends in a slash. The comparison is textual and resolves no links.
        if (!accepted) {
          log("User selected " + path + ", expected " + expected + " or a parent");
          return completion(false);
        }
        if (std::optional<std::string> problem = folderProblem(path)) {
          log("Failed to create bookmark for " + logForm(type) + ": " + *problem);
          return completion(false);
        }
        store->setData(rawValue(type), path);
        store->setString(rawValue(type) + ".grantedAt", Date::now().iso8601());
        log("Bookmark created for " + logForm(type));
        // The folder can vanish after the first check; the grant is already stored by then, but no
        // access is recorded.
        if (folderProblem(path)) {
          log("Failed to start accessing " + logForm(type));
          return completion(false);
        }
        // With the manager gone the grant still stands and completion still gets true; only the
        // record is skipped.
        if (std::shared_ptr<State> state = weakState.lock()) {
          // A new grant of the same type takes the place of the earlier access.
          if (!state->activeAccess.contains(type)) ++state->openAccessCount;
          state->activeAccess[type] = path;
        }
        log("Started accessing " + logForm(type));
        completion(true);
      });
}

void BookmarkManager::stopAccessing(BookmarkType type) {
  auto found = state_->activeAccess.find(type);
  if (found != state_->activeAccess.end()) {
    --state_->openAccessCount;
    log("Stopped accessing " + logForm(type));
  }
  state_->activeAccess.erase(type);
}

void BookmarkManager::clearBookmark(BookmarkType type) {
  stopAccessing(type);
  store_.remove(rawValue(type));
  log("Cleared bookmark for " + logForm(type));
}

std::optional<std::string> BookmarkManager::grantedFolder(BookmarkType type) const {
  const std::optional<std::string> stored = store_.dataValue(rawValue(type));
  // The folder is checked on each call. A missing one gives nothing but keeps its key, so the
  // grant holds again once the folder is back.
  if (!stored || stored->empty() || folderProblem(*stored)) return std::nullopt;
  return stored;
}

const std::string& BookmarkManager::expectedFolder(BookmarkType type) const {
  return type == BookmarkType::home ? folders_.home : folders_.applications;
}

std::map<BookmarkType, std::string> BookmarkManager::activeAccess() const {
  return state_->activeAccess;
}

int BookmarkManager::openAccessCount() const {
  return state_->openAccessCount;
}

}  // namespace bm
