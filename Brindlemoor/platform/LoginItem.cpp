#include "platform/LoginItem.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <stdexcept>

#include "platform/BoundedFile.h"
#include "platform/FileStatus.h"
#include "platform/HomePaths.h"
#include "platform/Logging.h"
#include "platform/StateFile.h"

namespace bm {
namespace {

std::string ownExecutable() {
  char path[4096];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("brindlemoor");
}

}  // namespace

LoginItem::LoginItem(const HomePaths& paths) : LoginItem(paths.xdgConfigHome() + "/autostart", ownExecutable()) {}

LoginItem::LoginItem(std::string autostartFolder, std::string executable)
    : folder_(std::move(autostartFolder)),
      filePath_(folder_ + "/brindlemoor.desktop"),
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
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Brindlemoor\n"
         "Comment=Keeps an eye on the space on your disk\n"
         "Exec=" +
         quoteExecArgument(executable_) + " " + launchArgument +
         "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

LoginItem::Status LoginItem::status() const {
  const BoundedFile read = readBoundedFile(filePath_, kConfigFileSizeLimit);
  if (read.unreadable) logLine("LoginItem", "Ignoring " + filePath_ + ": " + read.problem);
  if (!read.contents) return Status::notRegistered;
  std::istringstream file(*read.contents);
  std::string line;
  bool ours = false;
  while (std::getline(file, line)) {
    if (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false") return Status::notRegistered;
    if (line.rfind("Exec=", 0) == 0 && line.find(launchArgument) != std::string::npos) ours = true;
  }
  return ours ? Status::enabled : Status::notRegistered;
}

void LoginItem::registerItem() {
  try {
    makeDirectories(folder_, 0700);
  } catch (const std::exception& error) {
    throw std::runtime_error("Saving " + filePath_ + ": " + error.what());
  }
  StateFile(filePath_).save(desktopEntry());
}

void LoginItem::unregister() {
  // Relative to the folder opened without links: a folder swapped for one
  // cannot point the removal elsewhere.
  UniqueFd folder = openNoSymlinks(AT_FDCWD, folder_, O_PATH | O_DIRECTORY);
  if (!folder && errno == ENOENT) return;
  if (!folder || (::unlinkat(folder.get(), "brindlemoor.desktop", 0) != 0 && errno != ENOENT))
    throw std::runtime_error("Removing " + filePath_ + ": " + systemErrorText(errno));
}

bool LoginItem::isLoginItemLaunch(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), launchArgument) != arguments.end();
}

}  // namespace bm
