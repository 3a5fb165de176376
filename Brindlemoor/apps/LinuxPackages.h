#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "apps/AppFolders.h"
#include "apps/FileIdentity.h"

namespace bm {

class ProcessRunner;

// What the package database says of an installed package.
struct PackageFacts {
  std::string name;
  std::optional<std::string> version;
  std::optional<uint64_t> bytes;             // the installed size
  std::optional<FileTimestamp> installedAt;  // dpkg: its file list's change; RPM: INSTALLTIME
  bool operator==(const PackageFacts&) const = default;
};

// The distribution's package database, read from dpkg's files where they
// exist (no program is run for that), else asked of `rpm`. Every child gets
// absolute paths and names checked to be no option, runs through the one
// process runner with the usual 30 s limit, and never installs or changes
// anything.
class PackageDatabase {
 public:
  PackageDatabase(AppFolders folders, ProcessRunner& runner);

  // The package that installed each file (paths as the listing gives them,
  // below the system root), with its facts; files no package owns are left
  // out.
  std::map<std::string, PackageFacts> ownersOf(const std::vector<std::string>& files, std::stop_token stop = {}) const;

  // What a downloaded package file says it is.
  struct PackageFile {
    std::string name;
    std::string version;
    bool operator==(const PackageFile&) const = default;
  };
  // `dpkg-deb -f FILE Package Version`; nothing when it cannot be told.
  std::optional<PackageFile> debFile(const std::string& absolutePath) const;
  // `rpm -qp --qf '%{NAME} %{VERSION}-%{RELEASE}' FILE`.
  std::optional<PackageFile> rpmFile(const std::string& absolutePath) const;

  // The installed package of that name, as dpkg knows it: its version and
  // when its file list last changed. `known` false: dpkg could not be asked.
  struct Installed {
    bool known = false;
    std::optional<std::string> version;  // installed ("install ok installed")
    std::optional<FileTimestamp> installedAt;
  };
  Installed dpkgInstalled(const std::string& name) const;
  // `dpkg --compare-versions A ge B`; nothing when dpkg cannot answer.
  std::optional<bool> dpkgVersionAtLeast(const std::string& installed, const std::string& other) const;
  // `rpm -q --qf '%{VERSION}-%{RELEASE} %{INSTALLTIME}' NAME`.
  Installed rpmInstalled(const std::string& name) const;

  // Whether dpkg's database is here (else RPM is asked, when present).
  bool hasDpkg() const;
  // The mtime of dpkg's file list of the package (NAME.list or NAME:ARCH.list).
  std::optional<FileTimestamp> dpkgListTime(const std::string& name) const;

  // A package name that can go on a command line: letters, digits and
  // "+-._:~" (":" for an architecture), not starting with "-".
  static bool isSafePackageName(const std::string& name);

 private:
  std::optional<std::string> tool(const std::string& name) const;
  struct Run {
    bool ran = false;  // started and ended on its own
    int status = -1;
    std::string output;
  };
  Run run(const std::string& program, const std::vector<std::string>& arguments,
          const std::stop_token& stop = {}) const;
  std::map<std::string, PackageFacts> dpkgOwners(const std::vector<std::string>& files,
                                                 const std::stop_token& stop) const;
  std::map<std::string, PackageFacts> rpmOwners(const std::vector<std::string>& files,
                                                const std::stop_token& stop) const;

  AppFolders folders_;
  ProcessRunner& runner_;
};

// dpkg's status file: each package's fields, by package name.
std::map<std::string, std::map<std::string, std::string>> parseDpkgStatus(const std::string& text);

}  // namespace bm
