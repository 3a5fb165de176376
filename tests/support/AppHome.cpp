/*
 * Builds a throwaway home folder for tests and fills it with sized files where Linux programs keep
 * theirs. The helpers turn absolute paths below the home into paths relative to the temporary
 * tree, which then creates the files. Paths handed back are absolute, so a caller can pass them on
 * to be aged or locked. Locked paths are remembered until destruction, when the immutable
 * attribute is cleared again.
 */
#include "support/AppHome.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

namespace bm::test {
namespace {

bool setImmutable(const std::string& path, bool on) {
  // O_NOFOLLOW makes a link fail here instead of changing its target, and O_NONBLOCK keeps a FIFO
  // from stalling the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The set call replaces the whole flag word, so the current flags are read first and only the
  // immutable bit changes.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

std::string localTimestamp(double secondsSince1970) {
  const time_t seconds = static_cast<time_t>(secondsSince1970);
  tm parts{};
  ::localtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

struct LocationItem {
  const char* folder;  // below the home folder
  const char* suffix;
  bool isFolder;
};

LocationItem locationItem(std::string_view id) {
  if (id == "flatpak_data") return {".var/app", "", true};
  if (id == "config") return {".config", "", true};
  if (id == "data") return {".local/share", "", true};
  if (id == "cache") return {".cache", "", true};
  if (id == "state") return {".local/state", "", true};
  if (id == "autostart") return {".config/autostart", ".desktop", false};
  if (id == "menu_entry") return {".local/share/applications", ".desktop", false};
  throw std::invalid_argument("no leftover location " + std::string(id));
}

}  // namespace

AppHome::AppHome() : tree_("bm-apps-") {
  home_ = tree_.dir("home");
}

AppHome::~AppHome() {
  // Runs before the members are destroyed, while the tree is still there; an immutable entry
  // cannot be deleted.
  for (const std::string& path : locked_) setImmutable(path, false);
}

AppFolders AppHome::folders() const {
  AppFolders folders;
  folders.home = home_;
  folders.downloads = downloads();
  return folders;
}

std::string AppHome::relative(const std::string& absolute) const {
  const std::string& root = tree_.root();
  // The slash is part of the comparison, so with root /tmp/a neither /tmp/ab/x nor /tmp/a itself
  // passes, while /tmp/a/home gives "home".
  if (absolute.compare(0, root.size() + 1, root + "/") != 0)
    throw std::invalid_argument(absolute + " is not inside the fixture");
  return absolute.substr(root.size() + 1);
}

std::string AppHome::keep(std::string_view match, std::string_view locationId, size_t bytes) {
  const LocationItem item = locationItem(locationId);
  // For "notes", "config" gives .config/notes holding data.bin, while "autostart" gives the file
  // .config/autostart/notes.desktop.
  const std::string path = relative(home_) + "/" + item.folder + "/" + std::string(match) + item.suffix;
  if (item.isFolder) {
    tree_.sizedFile(path + "/data.bin", bytes);
  } else {
    tree_.sizedFile(path, bytes);
  }
  // For a folder location this is the folder, not the data.bin inside it.
  return tree_.path(path);
}

std::string AppHome::trashFile(std::string_view fileName, size_t bytes, double deletedAt) {
  const std::string path = tree_.sizedFile(relative(trash()) + "/files/" + std::string(fileName), bytes);
  tree_.file(relative(trash()) + "/info/" + std::string(fileName) + ".trashinfo",
             "[Trash Info]\nPath=" + home_ + "/Applications/" + std::string(fileName) +
                 "\nDeletionDate=" + localTimestamp(deletedAt) + "\n");
  return path;
}

std::string AppHome::addInstaller(std::string_view fileName, size_t bytes) {
  return tree_.sizedFile(relative(downloads()) + "/" + std::string(fileName), bytes);
}

void AppHome::age(const std::string& path, double secondsSince1970) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(secondsSince1970);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  struct stat st;
  // lstat does not follow a link, so a link to a folder is dated itself and its target is left
  // alone.
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
      ::utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
  }
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

bool AppHome::lock(const std::string& path) {
  if (!setImmutable(path, true)) return false;
  // Recorded only after success, so the destructor touches just what was locked here.
  locked_.push_back(path);
  return true;
}

}  // namespace bm::test
