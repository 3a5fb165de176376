#include "platform/LoginItem.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <stdexcept>

#include "platform/AppId.h"
#include "platform/BoundedFile.h"
#include "platform/FileStatus.h"
#include "platform/HomePaths.h"
#include "platform/Logging.h"
#include "platform/StateFile.h"

namespace bm {
namespace {

const std::string kFileName = std::string(kAppId) + ".desktop";
const std::string kEarlierFileName = "brindlemoor.desktop";

// Why `folder` (or, while it is missing, the nearest folder above it that
// exists) takes no new entry; 0 when it would.
int writeProblem(std::string folder) {
  while (true) {
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return 0;
    if (errno != ENOENT) return errno;
    const size_t slash = folder.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return 0;
    folder.resize(slash);
  }
}

std::string ownExecutable() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("brindlemoor");
}

}  // namespace

LoginItemError::LoginItemError(LoginItemFailure failure)
    : std::runtime_error((failure.action == LoginItemFailure::Action::saving ? "Saving in " : "Removing from ") +
                         failure.folder + ": " +
                         (failure.errorNumber != 0 ? systemErrorText(failure.errorNumber) : failure.detail)),
      failure_(std::move(failure)) {}

LoginItem::LoginItem(const HomePaths& paths) : LoginItem(paths.xdgConfigHome() + "/autostart", ownExecutable()) {}

LoginItem::LoginItem(std::string autostartFolder, std::string executable)
    : folder_(std::move(autostartFolder)),
      filePath_(folder_ + "/" + kFileName),
      earlierFilePath_(folder_ + "/" + kEarlierFileName),
      executable_(std::move(executable)) {}

std::string LoginItem::quoteExecArgument(const std::string& argument) {
  // Reserved characters force quoting; inside quotes ", `, $ and \ are
  // escaped with a backslash, and a desktop file's value escapes that
  // backslash again. A literal % is written %%.
  const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
  bool quote = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
  std::string out;
  for (char c : argument) {
    if (c == '%') {
      out += "%%";
    } else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) {
      out += c == '\\' ? "\\\\\\\\" : std::string("\\\\") + c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return quote ? "\"" + out + "\"" : out;
}

std::string LoginItem::desktopEntry() const {
  // TryExec: once the program is removed the desktop skips the entry
  // instead of failing to start it at every login.
  std::string tryExec;
  for (char c : executable_) tryExec += c == '\\' ? "\\\\" : c == '\n' ? "\\n" : std::string(1, c);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Brindlemoor\n"
         "Comment=Keeps an eye on the space on your disk\n"
         "Icon=" +
         std::string(kAppId) +
         "\n"
         "TryExec=" +
         tryExec +
         "\n"
         "Exec=" +
         quoteExecArgument(executable_) + " " + launchArgument +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

namespace {

LoginItem::Status entryStatus(const std::string& path) {
  const BoundedFile read = readBoundedFile(path, kConfigFileSizeLimit);
  if (read.unreadable) logLine("LoginItem", "Ignoring " + path + ": " + read.problem);
  if (!read.contents) return LoginItem::Status::notRegistered;
  std::istringstream file(*read.contents);
  std::string line;
  bool ours = false;
  while (std::getline(file, line)) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return LoginItem::Status::notRegistered;
    if (line.rfind("Exec=", 0) == 0 && line.find(LoginItem::launchArgument) != std::string::npos) ours = true;
  }
  return ours ? LoginItem::Status::enabled : LoginItem::Status::notRegistered;
}

}  // namespace

LoginItem::Status LoginItem::status() const {
  return entryStatus(filePath_) == Status::enabled ? Status::enabled : entryStatus(earlierFilePath_);
}

void LoginItem::registerItem() {
  // The folder's own refusal, asked first, is what the user can mend.
  if (const int problem = writeProblem(folder_))
    throw LoginItemError({LoginItemFailure::Action::saving, folder_, problem, {}});
  try {
    makeDirectories(folder_, 0700);
    StateFile(filePath_).save(desktopEntry());
  } catch (const std::exception& error) {
    throw LoginItemError({LoginItemFailure::Action::saving, folder_, 0, error.what()});
  }
  // The earlier entry would start a second copy at login.
  removeEntry(kEarlierFileName, earlierFilePath_);
}

void LoginItem::unregister() {
  removeEntry(kFileName, filePath_);
  removeEntry(kEarlierFileName, earlierFilePath_);
}

void LoginItem::removeEntry(const std::string& name, const std::string& path) const {
  // Relative to the folder opened without links: a folder swapped for one
  // cannot point the removal elsewhere.
  UniqueFd folder = openNoSymlinks(AT_FDCWD, folder_, O_PATH | O_DIRECTORY);
  if (!folder && errno == ENOENT) return;
  if (!folder || (::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT))
    throw LoginItemError({LoginItemFailure::Action::removing, folder_, errno, "Removing " + path});
}

bool LoginItem::isLoginItemLaunch(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), launchArgument) != arguments.end();
}

}  // namespace bm
