#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/Target.h"
#include "fs/PathPolicy.h"
#include "platform/HomePaths.h"
#include "scan/Finding.h"
#include "vault/VaultPolicy.h"

namespace bm {

// What happens if an item goes, in the user's words.
enum class BMVerdict { rebuilds, redownload, yours, yoursAlready, protectedItem };

// Whether an item of this verdict may go to the Trash: what is already in the
// Trash (the Trash itself included) is never trashed again, any more than a
// protected item is.
inline bool verdictMayMove(BMVerdict verdict) {
  return verdict != BMVerdict::protectedItem && verdict != BMVerdict::yoursAlready;
}

// The verdict's own words ("Rebuilds itself", ...), as UTF-8.
std::string_view verdictWords(BMVerdict verdict);

// The folders the verdicts and explanations measure paths against, and the
// vault's rules for that home: what they refuse by where a path lies or how
// it is named is personal, so a verdict never promises what the vault will
// not do.
struct HomeContext {
  std::string home;       // no trailing "/"
  std::string homeTrash;  // the freedesktop home Trash ($XDG_DATA_HOME/Trash)
  std::shared_ptr<const VaultPolicy> vault;
  std::shared_ptr<const PathPolicy> paths;  // the rules both were made from

  // For the home and Trash of a path policy, with the system roots every
  // caller passes.
  static HomeContext of(std::shared_ptr<const PathPolicy> policy);
  // For a home and its Trash (its XDG folders read from its user-dirs.dirs).
  static HomeContext of(const HomePaths& paths);
};

// The places the plain-words explanations know by where a path lies below
// the home folder and how it is named.
enum class KnownPlace {
  downloads,
  ownFiles,
  flatpakAppsFolder,    // ~/.var, ~/.var/app: each Flatpak app's settings and data
  snapAppsFolder,       // ~/snap: each snap's settings and data
  flatpakInstallation,  // ~/.local/share/flatpak: the apps and runtimes installed for this user
  settingsFolder,
  dataFolder,
  stateFolder,
  appImageFolder,
  appImage,
  packageDependencies,
  repositoryHistory,
  appContainer,
  appData,
  cacheFolder,
};

// The first known place a path is, or none. Equality tests on the
// home-relative path are exact; prefix and name tests ignore case.
std::optional<KnownPlace> knownPlace(std::string_view path, std::string_view home);

// What the explanation of a known place promises when the item goes: the
// places that come back by themselves rebuild (or download again); none for
// the others.
std::optional<BMVerdict> promisedVerdict(KnownPlace place);

// True as soon as `text` contains one of `fragments`, tried in order.
bool containsAny(const std::vector<std::string>& fragments, std::string_view text);

// An item in a Trash: a ".Trash" folder or anything in one (the other
// system's layout, kept for copied disks), a freedesktop per-device
// ".Trash-<uid>" folder, or the home Trash and anything below it.
bool isTrashPath(std::string_view path, const HomeContext& context);
// The same with the home Trash given ($XDG_DATA_HOME/Trash).
bool isTrashPath(std::string_view path, std::string_view homeTrash);

// Whether a path lies in or names personal data: the vault's rules refuse it
// by where it lies or how it or a folder above it is named. The home folder
// itself is not (it is the whole of the user's space).
bool isPersonalDataPath(std::string_view path, const HomeContext& context);

// The verdict of what a catalogue target declares: rebuilds, redownload, or
// yours for what is gone for good (and for nothing declared).
BMVerdict verdictOf(std::optional<ComesBack> comesBack);

// The verdict rule over the finding's facts: Trash, then personal data, then
// how the catalogue says it comes back, then what the explanation of a known
// place promises, else the user's own.
BMVerdict displayVerdict(std::string_view path, bool catalogued, std::optional<ComesBack> comesBack, bool isUserData,
                         const HomeContext& context);

// The verdict shown for a home-scan finding, and its personal-data test.
BMVerdict displayVerdict(const Finding& finding, const HomeContext& context);
bool isPersonalDataPath(const Finding& finding, const HomeContext& context);

// The user-dirs.dirs entries below `home`, relative to it ("$HOME" alone,
// which marks a disabled folder, and folders outside home are left out).
std::vector<std::string> parseXdgUserDirectories(std::string_view fileText, std::string_view home);

}  // namespace bm
