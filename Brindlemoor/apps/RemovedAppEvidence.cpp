/*
 * Reads the Trash for AppImages and turns app identifiers into names a person can read.
 * trashedBundles lists each trash folder, keeps regular files that are named like AppImages, and
 * takes their dates from the matching .trashinfo files. appName picks the telling part of a dotted
 * identifier and hands it to readableName, which splits and capitalises it. No state is kept
 * between calls.
 */
#include "apps/RemovedAppEvidence.h"

#include <algorithm>
#include <array>

#include "apps/Characters.h"
#include "apps/LinuxApps.h"
#include "apps/VerifiedFolder.h"
#include "fs/DirectoryListing.h"
#include "platform/FreedesktopTrash.h"
#include "platform/Unicode.h"

namespace bm::RemovedAppEvidence {
namespace {

// Parts that say nothing about which app it is. They are compared with a whole lower-cased part,
// so "client" is dropped while "mailclient" stays.
constexpr std::array<std::string_view, 12> kGenericParts = {
    "mac",         "macos",         "osx",    "desktop",       "app",  "client",
    "application", "desktopclient", "retail", "binarycookies", "main", "release",
};
// Looked for anywhere inside the lower-cased part, so "UpdateHelper" counts as well as "helper".
constexpr std::array<std::string_view, 9> kHelperRoles = {
    "helper", "agent", "updater", "update", "service", "launcher", "uninstaller", "daemon", "installer",
};

// Gives no date when the info folder, the file or its text cannot be read or parsed; the item is
// then still listed, undated.
std::optional<Date> deletionDate(const std::string& trashFolder, const std::string& name) {
  ChildOpen info = openDirectoryByComponents(trashFolder + "/info");
  if (!info.opened()) return std::nullopt;
  std::optional<std::string> text = readSmallRegularFile(info.fd.get(), name + ".trashinfo", kSmallFileLimit);
  std::optional<TrashInfo> parsed = text ? parseTrashInfo(*text) : std::nullopt;
  return parsed ? parsed->deletionDate : std::nullopt;
}

// Tells generated codes from words: at least seven characters, with both a number and a letter.
// "ab12cd7" is a code, while "view3d", with six characters, is not.
bool isCodeLike(const std::string& part) {
  const std::vector<Character> characters = userCharacters(part);
  const bool number = std::any_of(characters.begin(), characters.end(), [](const Character& c) { return c.number; });
  const bool letter = std::any_of(characters.begin(), characters.end(), [](const Character& c) { return c.letter; });
  return characters.size() >= 7 && number && letter;
}

}  // namespace

std::vector<std::string> trashFolders(Trash& trash) {
  std::vector<std::string> folders;
  for (const std::string& folder : trash.trashDirectories()) folders.push_back(folder + "/files");
  return folders;
}

std::unordered_map<std::string, TrashedBundle> trashedBundles(Trash& trash) {
  std::unordered_map<std::string, TrashedBundle> bundles;
  for (const std::string& trashFolder : trash.trashDirectories()) {
    const std::string files = trashFolder + "/files";
    ChildOpen folder = openDirectoryByComponents(files);
    if (!folder.opened()) continue;
    std::vector<DirectoryEntry> entries;
    try {
      entries = listDirectoryEntries(folder.fd.get(), files);
    } catch (const std::exception&) {
      continue;  // an unlistable folder holds nothing we can name
    }
    for (const DirectoryEntry& entry : entries) {
      if (!isAppImageName(entry.name)) continue;
      // A trashed AppImage: a regular file, never opened.
      std::optional<FileStatus> status = statNoFollow(folder.fd.get(), entry.name);
      std::optional<std::string> id = appImageIdentifier(entry.name);
      if (!status || !status->isRegular() || !id) continue;
      const std::string& identifier = *id;
      const std::string name = appImageName(entry.name);
      TrashedBundle bundle{files + "/" + entry.name, name, deletionDate(trashFolder, entry.name)};
      auto [stored, added] = bundles.try_emplace(lowercased(identifier), bundle);
      // An undated item counts as older than any dated one, so a dated one replaces it and an
      // undated one replaces nothing. The strict comparison keeps the first found when two dates
      // are equal.
      const double storedAt = stored->second.trashedAt ? stored->second.trashedAt->secondsSince1970 : -1e300;
      if (!added && bundle.trashedAt && bundle.trashedAt->secondsSince1970 > storedAt) stored->second = bundle;
    }
  }
  return bundles;
}

std::string readableName(std::string_view text) {
  std::vector<std::vector<Character>> words;
  std::vector<Character> word;
  const std::vector<Character> characters = userCharacters(text);
  for (size_t i = 0; i < characters.size(); ++i) {
    const Character& c = characters[i];
    if (c.text == "-" || c.text == "_") {
      // Separators in a row or at either end make no empty words, which the later call to front()
      // relies on.
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    if (c.uppercase && !word.empty()) {
      const Character& last = word.back();
      const bool nextIsLower = i + 1 < characters.size() && characters[i + 1].lowercase;
      // A capital starts a new word after a small letter ("myApp" gives "my" and "App"), or when
      // it ends a run of capitals and a small letter follows. In "HTMLParser" the cut falls before
      // "P", because "a" comes next; "T", "M" and "L" are followed by capitals or come before one
      // and stay together.
      if (last.lowercase || (last.uppercase && nextIsLower)) {
        words.push_back(std::move(word));
        word.clear();
      }
    }
    word.push_back(c);
  }
  if (!word.empty()) words.push_back(std::move(word));

  std::string joined;
  for (const std::vector<Character>& w : words) {
    std::string spelled;
    for (const Character& c : w) spelled += c.text;
    // Only a word without capitals is changed, so "HTML" keeps its spelling. The first character
    // can be several bytes long, hence the cut at its own size and not after one byte.
    if (spelled == lowercased(spelled)) spelled = uppercased(w.front().text) + spelled.substr(w.front().text.size());
    if (!joined.empty()) joined += " ";
    joined += spelled;
  }
  return joined;
}

std::string appName(const std::string& appId) {
  std::vector<std::string> parts;
  // Splits at the dots and drops empty parts, so "com..example" gives "com" and "example". Running
  // while `at` equals the size is harmless: that pass finds an empty part and ends the loop.
  for (size_t at = 0; at <= appId.size();) {
    const size_t dot = std::min(appId.find('.', at), appId.size());
    if (dot > at) parts.push_back(appId.substr(at, dot - at));
    at = dot + 1;
  }
  // Past this point there are at least two parts, which makes parts[1] valid.
  if (parts.size() <= 1) return appId;
  const std::string& vendor = parts[1];
  std::vector<std::string> kept;
  for (size_t i = 2; i < parts.size(); ++i) {
    const std::string lowered = lowercased(parts[i]);
    if (std::find(kGenericParts.begin(), kGenericParts.end(), lowered) != kGenericParts.end()) continue;
    if (isCodeLike(parts[i])) continue;
    kept.push_back(parts[i]);
  }
  // Nothing telling is left after the second part: "com.example.client" becomes "Example", and
  // "appimage.tool", which has no third part, becomes "Tool".
  if (kept.empty()) return readableName(vendor);
  const std::string& last = kept.back();
  const std::string lowered = lowercased(last);
  const bool helper = std::any_of(kHelperRoles.begin(), kHelperRoles.end(),
                                  [&](std::string_view role) { return lowered.find(role) != std::string::npos; });
  // A role alone does not name the app, so the vendor goes in front: "com.example.helper" gives
  // "Example Helper". "com.example.ExampleUpdater" names the vendor itself and gives "Example
  // Updater", without repeating it.
  if (!helper || lowered.find(lowercased(vendor)) != std::string::npos) return readableName(last);
  return readableName(vendor) + " " + readableName(last);
}

}  // namespace bm::RemovedAppEvidence
