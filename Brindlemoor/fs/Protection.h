#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/ProtectedPlaces.h"
#include "platform/HomePaths.h"

namespace bm {

// Who asks whether a path may be taken.
enum class ProtectionUse {
  core,         // the core's cleans, walks and measures
  vault,        // a move the user picked
  duplicates,   // a duplicates review's walk
  assistant,    // what an assistant may be told of
  leftovers,    // a removed app's leftovers
  userFolders,  // the user's own folders, which reviews walk first
  move,         // any move of Brindlemoor's: a clean, leftovers, an installer, a pick
};

// Why the judge refuses a path.
enum class ProtectionReason {
  personalPlace,  // at or below a place of the table or one of the user's folders
  cloudStorage,   // at or below a cloud drive's folder
  secretName,     // one of its components names secrets
  photoLibrary,   // inside a photo or image library
  staysWhole,     // the home, a folder every app relies on, the Trash or one of its parents
  trash,          // inside the home Trash
  outsideHome,    // not strictly inside the home folder
  systemFile,     // a swap file Linux uses: the system's, whoever owns it
};

// The one judge of what may be taken from a home, built once from the
// protected-places table, the user's XDG folders, the home's Trash and the
// swap files Linux uses.
// Places match by whole path components, folded (canonical composition,
// lower case); immutable, safe to share between threads.
class Protection {
 public:
  // `userFolders`: the user's XDG folders, absolute and normalised;
  // `downloadFolder`: where installers are taken from (empty: ~/Downloads).
  Protection(const HomePaths& paths, const std::vector<std::string>& userFolders, std::string downloadFolder = {});

  // This path, for this use: nothing when allowed, else why not.
  std::optional<ProtectionReason> judge(std::string_view path, ProtectionUse use) const;
  bool allows(std::string_view path, ProtectionUse use) const { return !judge(path, use); }
  // The same for a path whose folded form the caller already holds.
  std::optional<ProtectionReason> judgeFolded(std::string_view path, std::string_view folded, ProtectionUse use) const;

  // Which place of the table holds a path (lies at or below it), matched as
  // the judge matches, among the places with every use of `with` and none of
  // `without`; nothing when none does.
  struct Holding {
    const ProtectedPlace* place;  // the first such place in table order
    bool itself;                  // the path is one of them
    bool sameText;                // one of them holds it byte for byte too
  };
  std::optional<Holding> placeHolding(std::string_view path, std::initializer_list<PlaceUse> with,
                                      std::initializer_list<PlaceUse> without = {}) const;

  // The entries the judge refuses for `use` in every folder of `folder`'s
  // kind, whatever else it holds: the last names of the table's places with
  // a "*" whose parent is `folder` ("config" and "data" in a Flatpak's own
  // ~/.var/app/<id>, which Flatpak makes for each app it runs), "*" where
  // every entry but an app's cache is one (a snap's ~/snap/<name>). Folded.
  std::vector<std::string> keptInEvery(std::string_view folder, ProtectionUse use) const;

  // For walks that ask about every entry: whether a place the core refuses
  // lies strictly below `folder` (if none does, only names are left to test).
  bool holdsProtectedBelow(std::string_view folder) const;

  // What the judge refuses among the entries of one folder it allows, for
  // walks that ask about every entry: worked out once per folder, so that
  // an entry is then judged by its name alone, as its whole path would be.
  class EntryNames {
   public:
    // Whether the entry `name` (plain ASCII) is refused; `folded` is the
    // name lower-cased.
    bool refuses(std::string_view name, std::string_view folded) const;
    // An entry of this name, compared folded, is refused too.
    void refuseFolded(std::string_view folded);
    // Nothing of the table, nothing that stays whole and no Trash folder
    // lies strictly below the folder: only names decide there, and in every
    // folder below it that these names allow.
    bool plain() const { return plain_; }

   private:
    friend class Protection;
    bool plain_ = false;
    bool all_ = false;                  // every entry but those of allBut_
    std::vector<std::string> allBut_;   // an app's caches, folded
    std::vector<std::string> folded_;   // places, the Trash
    std::vector<std::string> exact_;    // what stays whole: exact text
    std::vector<std::string> renamed_;  // secret stores, renamed copies refused
    bool markers_ = false;              // a photo library's marker in the name
    bool secrets_ = false;              // a name that names secrets
  };
  // The names for the entries of `folder` (folder + "/" + name), or nothing
  // where names cannot tell: the judge refuses the folder, its path is not
  // plain ASCII or ends in "/", or its entries are judged by a rule of
  // their own (the installers right in the download folder).
  // `allowed`: the caller knows the judge allows the folder (the names of
  // its parent's entries said so).
  std::optional<EntryNames> entryNames(std::string_view folder, ProtectionUse use, bool allowed = false) const;
  // Whether the Trash, its files/ or info/ or one of its parents below the
  // home is named (exact text of a normalised path).
  bool isTrashFolderOrAncestor(std::string_view path) const;
  // Whether the path is never moved whole (exact text of a normalised path).
  bool staysWhole(std::string_view path) const;

  // The path folded as every comparison of the judge folds it.
  static std::string folded(std::string_view path);

 private:
  struct Place {
    std::string folded;  // absolute
    unsigned uses;
    // Where "*" components may begin (the home's own path is taken as it
    // is), or npos for a place without any.
    size_t wildFrom = std::string::npos;
    bool at(std::string_view foldedPath) const;  // at or below it
  };
  struct WholePattern {
    std::string path;  // exact
    size_t wildFrom;
  };

  std::string home_;
  std::string foldedHome_;
  std::string foldedTrash_;
  std::string downloadFolder_;
  std::vector<std::string> systemFiles_;  // exact, below the home
  // The system file `path` is or holds: at or below it with `below`.
  bool meetsSystemFile(std::string_view path, bool below) const;
  // Whether a folded path lies in an app's cache inside what it keeps.
  bool inAppCache(std::string_view foldedPath) const;
  // The judge; with `installers` false, an entry of the download folder is
  // judged as a path below one of its entries is.
  std::optional<ProtectionReason> judgeRules(std::string_view path, std::string_view folded, ProtectionUse use,
                                             bool installers) const;

  std::vector<Place> places_;
  std::vector<Place> appCaches_;           // no place of an app's own data holds what lies in them
  std::vector<std::string> trashFolders_;  // exact
  std::vector<std::string> wholeFolders_;  // exact, the home first
  std::vector<WholePattern> wholePatterns_;
  // Every row of the table, for placeHolding.
  struct Row {
    std::string folded;  // absolute
    std::string exact;   // absolute, as the table writes it
    size_t foldedWildFrom = std::string::npos;
    size_t exactWildFrom = std::string::npos;
    const ProtectedPlace* place;
  };
  std::vector<Row> rows_;
};

}  // namespace bm
