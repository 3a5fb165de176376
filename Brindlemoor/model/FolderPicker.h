#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace bm {

// The open panel in which the user picks one folder.
struct FolderPanel {
  std::string title;
  std::string message;
  std::string prompt;
  std::string startDirectory;
  bool canChooseFiles = false;
  bool canChooseDirectories = true;
  bool allowsMultipleSelection = false;
  bool canCreateDirectories = false;
  bool showsHiddenFiles = false;
};

// Shows a folder panel without blocking.
class FolderPicker {
 public:
  // Called once, later, on the main thread: the picked folder's absolute
  // path, or nothing when the user cancelled.
  using Completion = std::function<void(std::optional<std::string>)>;

  virtual ~FolderPicker() = default;
  virtual void pickFolder(const FolderPanel& panel, Completion done) = 0;
};

}  // namespace bm
