#pragma once

#include <string>

namespace bm {

// The folders the apps services read: the home folder, the application
// folders and the download folder. Tests point them at a fixture.
struct AppFolders {
  std::string home;
  std::string applications = "/Applications";  // the system's application folder
  std::string systemApplications = "/System/Applications";
  std::string downloads;  // the user's download folder (XDG), top level only

  std::string homeApplications() const { return home + "/Applications"; }

  // userHomePath(), the default application folders and the XDG download
  // folder of that home.
  static AppFolders live();

  bool operator==(const AppFolders&) const = default;
};

}  // namespace bm
