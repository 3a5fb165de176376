#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/Target.h"
#include "platform/HomePaths.h"
#include "scan/Finding.h"

namespace bm {

// What happens if an item goes, in the user's words.
enum class BMVerdict { rebuilds, redownload, yours, yoursAlready, protectedItem };

// The verdict's own words ("Rebuilds itself", ...), as UTF-8.
std::string_view verdictWords(BMVerdict verdict);

// The folders the verdicts and explanations measure paths against.
struct HomeContext {
  std::string home;       // no trailing "/"
  std::string homeTrash;  // the freedesktop home Trash ($XDG_DATA_HOME/Trash)
  // Home-relative folders that hold personal data beyond the fixed list: the
  // user's XDG folders (translated names such as "Dokumente").
  std::vector<std::string> extraPersonalFolders;
  // Home-relative ancestors of the home Trash (".local", ".local/share"):
  // protected themselves, not what else lies below them.
  std::vector<std::string> trashAncestors;

  // For a home and its Trash: the XDG user folders of
  // $XDG_CONFIG_HOME/user-dirs.dirs and the Trash's ancestors.
  static HomeContext of(const HomePaths& paths);
  // The process's own. Made once.
  static const HomeContext& system();
};

// True as soon as `text` contains one of `fragments`, tried in order.
bool containsAny(const std::vector<std::string>& fragments, std::string_view text);

// An item in a Trash: a ".Trash" folder or anything in one (the other
// system's layout, kept for copied disks), a freedesktop per-device
// ".Trash-<uid>" folder, or the home Trash and anything below it.
bool isTrashPath(std::string_view path, const HomeContext& context = HomeContext::system());

// Whether a path lies in or names personal data: a marker anywhere in the
// lower-cased path, or a personal folder below the home folder.
bool isPersonalDataPath(std::string_view path, const HomeContext& context = HomeContext::system());

// The verdict rule over the finding's facts: Trash, then personal data, then
// the catalogue's risk, else the user's own.
BMVerdict displayVerdict(std::string_view path, bool catalogued, std::optional<RiskLevel> risk, bool isUserData,
                         const HomeContext& context = HomeContext::system());

// The verdict shown for a home-scan finding, and its personal-data test.
BMVerdict displayVerdict(const Finding& finding);
bool isPersonalDataPath(const Finding& finding);

// The user-dirs.dirs entries below `home`, relative to it ("$HOME" alone,
// which marks a disabled folder, and folders outside home are left out).
std::vector<std::string> parseXdgUserDirectories(std::string_view fileText, std::string_view home);

}  // namespace bm
