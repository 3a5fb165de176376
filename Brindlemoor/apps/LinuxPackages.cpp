/*
 * Answers which distribution package owns a file, what a downloaded package file holds, and which
 * version of a package is installed. Ownership is read straight from dpkg's list files and status
 * file where the latter exists; otherwise rpm is asked in two rounds, first for the owners and
 * then for their facts. The other questions go to child programs through run(), whose `ran` flag
 * separates "no answer" from an answer with a non-zero exit status. Names, paths and versions are
 * checked before they become arguments, and the output is split by the small parsers at the top.
 */
#include "apps/LinuxPackages.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

#include "apps/VerifiedFolder.h"
#include "platform/BoundedFile.h"
#include "platform/Logging.h"
#include "platform/ProcessRunner.h"

namespace bm {
namespace {

constexpr std::string_view kListSuffix = ".list";

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The result is a view into the caller's text, so that text must outlive it; blank input gives an
// empty view.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

// Blank lines are kept as empty views, because parseDpkgStatus needs them as separators, but a
// final newline adds no extra line: "a\n\nb\n" gives "a", "" and "b". The views point into `text`.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find('\n', at), text.size());
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// Runs of spaces and tabs count as one gap, so no word is empty. A newline is not a gap, which is
// why callers trim the output first.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    const size_t start = at;
    while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
    if (at > start) out.push_back(text.substr(start, at - start));
  }
  return out;
}

// A version goes on dpkg's command line, so a leading "-" is refused lest it be read as an option.
// The colon admits an epoch, as in "1:2.3-4".
bool isSafeVersion(const std::string& version) {
  if (version.empty() || version.size() > 256 || version.front() == '-') return false;
  return std::all_of(version.begin(), version.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
           c == '~' || c == ':' || c == '-' || c == '_';
  });
}

std::optional<uint64_t> number(std::string_view text) {
  text = trimmed(text);
  // Nineteen digits at most: the largest such value, 9999999999999999999, still fits in 64 bits,
  // so the loop below cannot overflow.
  if (text.empty() || text.size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

}  // namespace

std::map<std::string, std::map<std::string, std::string>> parseDpkgStatus(const std::string& text) {
  std::map<std::string, std::map<std::string, std::string>> packages;
  std::map<std::string, std::string> fields;
  std::string last;
  // Closes one paragraph of the file. A paragraph without a package name is dropped, and a later
  // one of the same name replaces the earlier.
  auto finish = [&] {
    auto name = fields.find("Package");
    if (name != fields.end() && !name->second.empty()) packages[name->second] = std::move(fields);
    fields.clear();
    last.clear();
  };
  for (std::string_view line : lines(text)) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      finish();
      continue;
    }
    if (line.front() == ' ' || line.front() == '\t') continue;  // a continued value
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    last = std::string(line.substr(0, colon));
    // Cut at the first colon, so a value may hold colons itself: "Version: 1:2.3" gives "1:2.3". A
    // repeated field keeps its last value.
    fields[last] = std::string(trimmed(line.substr(colon + 1)));
  }
  // The last paragraph may end without a blank line; without this call its package would be lost.
  finish();
  return packages;
}

PackageDatabase::PackageDatabase(AppFolders folders, ProcessRunner& runner)
    : folders_(std::move(folders)), runner_(runner) {}

bool PackageDatabase::isSafePackageName(const std::string& name) {
  if (name.empty() || name.size() > 256 || name.front() == '-') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' ||
           c == '.' || c == '_' || c == ':' || c == '~';
  });
}

bool PackageDatabase::hasDpkg() const {
  if (folders_.dpkgRoot.empty()) return false;
  std::optional<FileStatus> status = statPath(folders_.dpkgRoot + "/status");
  return status && status->isRegular();
}

std::optional<std::string> PackageDatabase::tool(const std::string& name) const {
  return findExecutable(name, folders_.toolSearchPath);
}

// A missing program gives `ran` false without a log line; a failed start, a timeout, a stop or a
// fatal signal gives the same and is logged. A non-zero exit still counts as ran, since callers
// read meaning from the status.
PackageDatabase::Run PackageDatabase::run(const std::string& program, const std::vector<std::string>& arguments,
                                          const std::stop_token& stop) const {
  Run outcome;
  std::optional<std::string> executable = tool(program);
  if (!executable) return outcome;
  ProcessRequest request;
  request.executable = *executable;
  request.arguments = arguments;
  // The C locale: the tools' answers are parsed.
  std::map<std::string, std::string> environment{{"LC_ALL", "C"}};
  if (const char* path = std::getenv("PATH")) environment["PATH"] = path;
  request.environment = environment;
  const ProcessResult result = runner_.run(request, stop);
  if (!result.launched || result.timedOut || result.cancelled || result.terminationSignal != 0) {
    logLine("Apps", "Asking " + program + " failed: " +
                        (result.launched ? std::string(result.timedOut ? "it took too long" : "it was stopped")
                                         : result.launchError));
    return outcome;
  }
  outcome.ran = true;
  outcome.status = result.exitStatus;
  outcome.output = result.standardOutput;
  return outcome;
}

std::optional<FileTimestamp> PackageDatabase::dpkgListTime(const std::string& name) const {
  if (!isSafePackageName(name) || folders_.dpkgRoot.empty()) return std::nullopt;
  ChildOpen info = openDirectoryByComponents(folders_.dpkgRoot + "/info");
  if (!info.opened()) return std::nullopt;
  // The plain name is tried first; it also matches when the caller's name already carries its
  // architecture.
  if (std::optional<FileStatus> status = statNoFollow(info.fd.get(), name + ".list"); status && status->isRegular())
    return status->modified;
  std::vector<std::string> names;
  try {
    names = listSortedNames(info.fd.get(), folders_.dpkgRoot + "/info", {});
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // The colon ends the name, so "libc6" finds "libc6:amd64.list" but not "libc6-dev:amd64.list".
  // With several architectures, the first regular file in the listing's order gives the time.
  const std::string prefix = name + ":";
  for (const std::string& file : names)
    if (file.rfind(prefix, 0) == 0 && endsWith(file, kListSuffix) && file.find(':', prefix.size()) == std::string::npos)
      if (std::optional<FileStatus> status = statNoFollow(info.fd.get(), file); status && status->isRegular())
        return status->modified;
  return std::nullopt;
}

// Turns the search round: instead of asking for the owner of each file, it reads the package lists
// once and looks up their lines among the wanted paths. A stop ends the reading early, and the
// owners found until then are still returned.
std::map<std::string, PackageFacts> PackageDatabase::dpkgOwners(const std::vector<std::string>& files,
                                                                const std::stop_token& stop) const {
  std::map<std::string, PackageFacts> owners;
  std::unordered_map<std::string, std::string> wanted;  // as dpkg names it → as given
  // dpkg's lists know nothing of the system root, so paths are compared without it, while the
  // result is keyed by the path as given.
  for (const std::string& file : files) wanted.emplace(folders_.withoutSystemRoot(file), file);
  const std::string infoPath = folders_.dpkgRoot + "/info";
  ChildOpen info = openDirectoryByComponents(infoPath);
  if (!info.opened()) return owners;
  std::vector<std::string> lists;
  try {
    lists = listSortedNames(info.fd.get(), infoPath, stop);
  } catch (const std::exception&) {
    return owners;
  }
  std::map<std::string, std::string> packageOf;  // given path → list name
  for (const std::string& list : lists) {
    if (wanted.empty() || stop.stop_requested()) break;
    // The info folder holds other files than lists, and a bare ".list" would yield an empty
    // package name.
    if (!endsWith(list, kListSuffix) || list.size() == kListSuffix.size()) continue;
    const BoundedFile read = readBoundedFileAt(info.fd.get(), list, kStateFileSizeLimit);
    if (!read.contents) continue;
    for (std::string_view line : lines(*read.contents)) {
      auto found = wanted.find(std::string(trimmed(line)));
      if (found == wanted.end()) continue;
      packageOf[found->second] = list.substr(0, list.size() - kListSuffix.size());
      // A path found once is no longer looked for: the first list that holds it decides the owner,
      // and the loop over the lists can end as soon as nothing is wanted.
      wanted.erase(found);
    }
  }
  if (packageOf.empty()) return owners;
  const BoundedFile status = readBoundedFile(folders_.dpkgRoot + "/status", kStateFileSizeLimit);
  // An unreadable status file costs the version and size only; the name and the list's time are
  // still reported.
  const auto packages =
      status.contents ? parseDpkgStatus(*status.contents) : std::map<std::string, std::map<std::string, std::string>>{};
  for (const auto& [file, listName] : packageOf) {
    PackageFacts facts;
    // The list name may carry an architecture that the status file's key lacks: "libc6:amd64" is
    // looked up as "libc6". The full list name is still needed below to find the file.
    facts.name = listName.substr(0, listName.find(':'));
    if (auto fields = packages.find(facts.name); fields != packages.end()) {
      if (auto version = fields->second.find("Version"); version != fields->second.end())
        facts.version = version->second;
      // dpkg gives this size in KiB: "2048" becomes 2097152 bytes. A value that is no number
      // leaves the size unset.
      if (auto size = fields->second.find("Installed-Size"); size != fields->second.end())
        if (std::optional<uint64_t> kib = number(size->second)) facts.bytes = *kib * 1024;
    }
    if (std::optional<FileStatus> list = statNoFollow(info.fd.get(), listName + ".list"))
      facts.installedAt = list->modified;
    owners[file] = std::move(facts);
  }
  return owners;
}

// Asks once per file for the owner's name, then once for the facts of all the names together, so
// files of one package share a single answer.
std::map<std::string, PackageFacts> PackageDatabase::rpmOwners(const std::vector<std::string>& files,
                                                               const std::stop_token& stop) const {
  std::map<std::string, PackageFacts> owners;
  if (!tool("rpm")) return owners;
  std::map<std::string, std::string> nameOf;
  for (const std::string& file : files) {
    if (stop.stop_requested()) break;
    if (file.empty() || file.front() != '/') continue;
    // The doubled backslash hands rpm the two characters "\n", which rpm itself turns into a line
    // break.
    const Run asked = run("rpm", {"-qf", "--qf", "%{NAME}\\n", file}, stop);
    if (!asked.ran || asked.status != 0) continue;
    const std::vector<std::string_view> answer = lines(asked.output);
    if (answer.empty()) continue;
    // A file may have several owners, one per line; the first is taken. The name is checked
    // because it becomes an argument of the second query.
    const std::string name(trimmed(answer.front()));
    if (isSafePackageName(name)) nameOf[file] = name;
  }
  if (nameOf.empty()) return owners;
  std::vector<std::string> arguments{"-q", "--qf", "%{NAME}\\t%{VERSION}-%{RELEASE}\\t%{SIZE}\\t%{INSTALLTIME}\\n"};
  // The first three arguments are the options, so the search for a name already added starts after
  // them.
  for (const auto& [file, name] : nameOf)
    if (std::find(arguments.begin() + 3, arguments.end(), name) == arguments.end()) arguments.push_back(name);
  const Run asked = run("rpm", arguments, stop);
  std::map<std::string, PackageFacts> byName;
  // The exit status is not looked at here, so one unknown name does not discard the rows printed
  // for the others.
  if (asked.ran)
    for (std::string_view line : lines(asked.output)) {
      std::vector<std::string_view> fields;
      size_t at = 0;
      // The bound is inclusive so that an empty last field counts too: "a\t1-2\t\t" gives four
      // fields. Lines with another number of fields, such as messages, are skipped, and the first
      // row of a name wins.
      while (at <= line.size()) {
        const size_t tab = std::min(line.find('\t', at), line.size());
        fields.push_back(line.substr(at, tab - at));
        at = tab + 1;
      }
      if (fields.size() != 4 || byName.count(std::string(fields[0]))) continue;
      PackageFacts facts;
      facts.name = std::string(fields[0]);
      facts.version = std::string(trimmed(fields[1]));
      facts.bytes = number(fields[2]);
      if (std::optional<uint64_t> seconds = number(fields[3]))
        facts.installedAt = FileTimestamp{static_cast<int64_t>(*seconds), 0};
      byName[facts.name] = std::move(facts);
    }
  for (const auto& [file, name] : nameOf) {
    auto facts = byName.find(name);
    // The owner is known from the first round even when the second gave no row, so the file is
    // reported with the name alone.
    owners[file] = facts != byName.end() ? facts->second : PackageFacts{name, {}, {}, {}};
  }
  return owners;
}

std::map<std::string, PackageFacts> PackageDatabase::ownersOf(const std::vector<std::string>& files,
                                                              std::stop_token stop) const {
  if (files.empty()) return {};
  return hasDpkg() ? dpkgOwners(files, stop) : rpmOwners(files, stop);
}

std::optional<PackageDatabase::PackageFile> PackageDatabase::debFile(const std::string& absolutePath) const {
  // An absolute path starts with "/", so the program cannot take it for an option.
  if (absolutePath.empty() || absolutePath.front() != '/') return std::nullopt;
  const Run asked = run("dpkg-deb", {"-f", absolutePath, "Package", "Version"});
  if (!asked.ran || asked.status != 0) return std::nullopt;
  PackageFile file;
  for (std::string_view line : lines(asked.output)) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = trimmed(line.substr(0, colon));
    const std::string value(trimmed(line.substr(colon + 1)));
    if (key == "Package") file.name = value;
    if (key == "Version") file.version = value;
  }
  // A field missing from the output is still empty here and fails these checks, so a half-read
  // package is never returned.
  if (!isSafePackageName(file.name) || !isSafeVersion(file.version)) return std::nullopt;
  return file;
}

std::optional<PackageDatabase::PackageFile> PackageDatabase::rpmFile(const std::string& absolutePath) const {
  if (absolutePath.empty() || absolutePath.front() != '/') return std::nullopt;
  const Run asked = run("rpm", {"-qp", "--qf", "%{NAME} %{VERSION}-%{RELEASE}", absolutePath});
  if (!asked.ran || asked.status != 0) return std::nullopt;
  const std::vector<std::string_view> parts = words(trimmed(asked.output));
  if (parts.size() != 2) return std::nullopt;
  PackageFile file{std::string(parts[0]), std::string(parts[1])};
  if (!isSafePackageName(file.name) || !isSafeVersion(file.version)) return std::nullopt;
  return file;
}

PackageDatabase::Installed PackageDatabase::dpkgInstalled(const std::string& name) const {
  Installed installed;
  if (!isSafePackageName(name)) return installed;
  const Run asked = run("dpkg-query", {"-W", "-f=${Status} ${Version}", name});
  if (!asked.ran) return installed;
  // The tool answered, so from here a missing version means "not installed" rather than "could not
  // be asked".
  installed.known = true;
  if (asked.status != 0) return installed;  // no such package
  const std::vector<std::string_view> parts = words(trimmed(asked.output));
  // "install ok installed 1.2-1" gives four words and the version "1.2-1". A removed package whose
  // settings remain, "deinstall ok config-files 1.2-1", is known but has no version.
  if (parts.size() == 4 && parts[0] == "install" && parts[1] == "ok" && parts[2] == "installed") {
    installed.version = std::string(parts[3]);
    installed.installedAt = dpkgListTime(name);
  }
  return installed;
}

std::optional<bool> PackageDatabase::dpkgVersionAtLeast(const std::string& installed, const std::string& other) const {
  if (!isSafeVersion(installed) || !isSafeVersion(other)) return std::nullopt;
  const Run asked = run("dpkg", {"--compare-versions", installed, "ge", other});
  // Status 0 means the comparison holds and 1 that it does not; other values are errors and must
  // not be read as "older".
  if (!asked.ran || (asked.status != 0 && asked.status != 1)) return std::nullopt;
  return asked.status == 0;
}

PackageDatabase::Installed PackageDatabase::rpmInstalled(const std::string& name) const {
  Installed installed;
  if (!isSafePackageName(name)) return installed;
  const Run asked = run("rpm", {"-q", "--qf", "%{VERSION}-%{RELEASE} %{INSTALLTIME}", name});
  if (!asked.ran) return installed;
  installed.known = true;
  if (asked.status != 0) return installed;
  const std::vector<std::string_view> parts = words(trimmed(asked.output));
  if (parts.size() != 2) return installed;
  installed.version = std::string(parts[0]);
  // The version stands even when the time cannot be read as a number.
  if (std::optional<uint64_t> seconds = number(parts[1]))
    installed.installedAt = FileTimestamp{static_cast<int64_t>(*seconds), 0};
  return installed;
}

}  // namespace bm
