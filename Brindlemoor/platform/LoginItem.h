#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace bm {

struct HomePaths;

// What went wrong with the autostart entry, for a screen to word: what was
// tried, in which folder, and the system's error number (0 when the failing
// step gave none; `detail` then says it).
struct LoginItemFailure {
  enum class Action { saving, removing };
  Action action = Action::saving;
  std::string folder;
  int errorNumber = 0;
  std::string detail;
};

class LoginItemError : public std::runtime_error {
 public:
  explicit LoginItemError(LoginItemFailure failure);
  const LoginItemFailure& failure() const { return failure_; }

 private:
  LoginItemFailure failure_;
};

// Starting the app at login: an XDG autostart entry named after the app id,
// $XDG_CONFIG_HOME/autostart/org.brindlemoor.Brindlemoor.desktop, whose Exec
// passes "--login-item" so the app knows how it was started. Earlier
// versions wrote brindlemoor.desktop there: it still counts as the entry,
// and registering or unregistering removes it.
class LoginItem {
 public:
  enum class Status { notRegistered, enabled };

  static constexpr const char* launchArgument = "--login-item";

  // The autostart folder of `paths` and this process's own executable.
  explicit LoginItem(const HomePaths& paths);
  LoginItem(std::string autostartFolder, std::string executable);

  const std::string& filePath() const { return filePath_; }
  // Enabled when our entry (under either name) exists and no desktop switch
  // turned it off.
  Status status() const;
  // Writes the entry atomically (the folder is made when missing). Throws
  // LoginItemError.
  void registerItem();
  // Removes the entry under both names; nothing to do when it is absent.
  // Throws like above.
  void unregister();

  // The entry's text.
  std::string desktopEntry() const;
  // Whether the app was started at login (its arguments, without argv[0]).
  static bool isLoginItemLaunch(const std::vector<std::string>& arguments);
  // One Exec argument quoted as desktop entry files want it.
  static std::string quoteExecArgument(const std::string& argument);

 private:
  void removeEntry(const std::string& name, const std::string& path) const;

  std::string folder_;
  std::string filePath_;
  std::string earlierFilePath_;
  std::string executable_;
};

}  // namespace bm
