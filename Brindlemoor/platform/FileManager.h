#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bm {

// Shows items in the desktop's file manager and opens addresses with the
// desktop's handler. Failures come back as the error text; nothing means it
// was handed over.
class FileManager {
 public:
  // Shows the paths selected; true when the file manager took them. The app
  // installs org.freedesktop.FileManager1.ShowItems (platform/qt).
  using Revealer = std::function<bool(const std::vector<std::string>& paths)>;
  static void setRevealer(Revealer revealer);

  // Through the revealer, else xdg-open of each distinct parent folder.
  static std::optional<std::string> reveal(const std::vector<std::string>& paths);
  // xdg-open with the address as its one argument, never through a shell.
  static std::optional<std::string> openURL(const std::string& url);
  // Opens the files/ folder of a home trash folder (a file:// address) with
  // openURL.
  static std::optional<std::string> openTrashFolder(const std::string& homeTrash);

  // The opener program (tests point it at a fake); nothing: xdg-open on PATH.
  static void setOpenerForTesting(std::optional<std::string> program);
};

}  // namespace bm
