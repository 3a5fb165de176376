#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/HomePaths.h"

namespace bm {

// What a row of the table is to each use of the judge (fs/Protection.h).
enum class PlaceUse : unsigned {
  // No clean, walk or measure of the core enters it; the vault refuses it too.
  core = 1u << 0,
  // The vault refuses a path the user picked at or below it.
  vault = 1u << 1,
  // A vault refusal there reads cloudStorage.
  cloud = 1u << 2,
  // A duplicates review never looks inside.
  duplicatesExclusion = 1u << 3,
  // Nothing at or below reaches an assistant.
  assistantHidden = 1u << 4,
  // The user's own folders, which a review walks first.
  userFolder = 1u << 5,
  // A folder where apps keep their own data: the leftovers of removed apps
  // inside it may still be offered, the folder itself never.
  appData = 1u << 6,
  // Never moved whole, though what lies in it may be (exact path only).
  whole = 1u << 7,
  // A duplicate's copy here is the one kept first.
  keepFirst = 1u << 8,
  // A secret store: a copy renamed beside it (its name, a separator and
  // anything after) is the store too.
  renamedToo = 1u << 9,
  // A folder where Linux apps keep what they own: a removed app's leftover
  // lies strictly below it, never the folder itself.
  leftoverRoot = 1u << 10,
  // An app's cache beside the folders the app keeps as its own (a place
  // with appData and a "*" for its last name): those refuse nothing at or
  // below it. Never below a place that refuses (what a refused folder holds
  // is refused too: the walks count on it).
  appCache = 1u << 11,
};

// One place below the home folder, as a desktop writes it, with its uses and,
// for a user folder, its key in user-dirs.dirs. A "*" component stands for
// any one name (a snap's revision, a Flatpak's id).
struct ProtectedPlace {
  std::string_view relative;
  unsigned uses;
  std::string_view xdgKey = {};
  bool has(PlaceUse use) const { return (uses & static_cast<unsigned>(use)) != 0; }
};

// The table, in the vault's order (the first place a path lies in decides
// its refusal).
const std::vector<ProtectedPlace>& protectedPlaces();

// Where a program keeps what a person would lose with it (a browser's or
// mail client's profiles: mail, history, bookmarks, passwords; a game's
// saves): the folder it makes in one base folder of the home it runs with.
enum class ProfileBase {
  home,    // ~/<folder>: ~/.mozilla, ~/.thunderbird
  config,  // the config folder: ~/.config/<folder>
  data,    // the data folder: ~/.local/share/<folder>
};
struct ProfileFolder {
  std::string_view folder;
  ProfileBase base;
  // Its folder holds the caches the catalogue cleans (the Chromium family),
  // so the core still walks it.
  bool holdsCaches = false;
  // Its snap keeps the folder right in the snap's own folder, not in the
  // base folder there (the Chromium snap: ~/snap/chromium/common/chromium).
  bool snapOwnFolder = false;
};
// Every browser and mail client whose caches the catalogue knows, by its
// profile folder; each is protected wherever a way of installing puts that
// base folder (profileLocations).
const std::vector<ProfileFolder>& profileFolders();
// Where the games the catalogue knows keep their saves (Steam's userdata,
// Minecraft's worlds, RetroArch's saves and states); each is protected
// wherever a way of installing puts that base folder, as a profile is. A
// "*" component stands for any one name (a launcher's instance).
const std::vector<ProfileFolder>& gameSaveFolders();
// The places of one profile or save folder below the home, one per way of
// installing: native, in any Flatpak's ~/.var/app/<id> and in any snap's
// ~/snap/<name>/<revision or common> ("*" for the id, name and revision).
std::vector<std::string> profileLocations(const ProfileFolder& profile);
// The relative paths of the places with `use`, in table order.
std::vector<std::string> protectedPlacesFor(PlaceUse use);
// The folders of the system itself, absolute: what lies in them belongs to
// the distribution, its packages or the running kernel, never to the user.
const std::vector<std::string>& systemFolders();

// Whether one path component, folded (canonical composition, lower case),
// names secrets wherever it stands: compared whole, never as part of a name,
// except a secret store renamed (".ssh.bak", ".gnupg-old").
bool isSecretComponent(std::string_view folded);
// Whether `c`, right after a secret store's name, makes the name a renamed
// copy of the store: an ASCII byte that is neither a letter, a digit nor "/".
bool isRenameSeparator(char c);
// Markers of a photo or image library inside a folded path.
const std::vector<std::string>& libraryMarkers();
// Whether a folded path or name holds one of them.
bool holdsLibraryMarker(std::string_view folded);

// Whether a folded path looks like the user's own content: a marker of
// browser storage, cookies, credentials or tokens anywhere in it (looked for
// from `markersFrom` on), or a last component that names secrets, is an
// app's settings file, holds a word beginning like a personal paper's
// (backup, invoice, tax...) or ends in the extension of a photo, video,
// song, document or database. Only names are read, never the disk.
bool isPersonalContentFolded(std::string_view folded, size_t markersFrom = 0);
// The same for a path not folded yet.
bool isPersonalContentPath(std::string_view path);
// Where the markers must be looked for in the folded path of an entry of
// `foldedFolder`: 0 when the folder's own path holds one, else the first
// place a marker could begin across the folder's end.
// `from`: no marker begins before it (the start of the parent folder's).
size_t personalContentMarkerStart(std::string_view foldedFolder, size_t from = 0);
// Whether every path below a folder holds a marker of browser storage,
// cookies, credentials or tokens: its folded path, "/" after it, looked at
// from `from` on.
bool holdsPersonalContentMarkerBelow(std::string_view foldedFolder, size_t from = 0);
// Whether isPersonalContentFolded holds for an entry named `foldedName` in
// a folder where holdsPersonalContentMarkerBelow does not. `namesNoSecret`:
// the name is known to name no secrets.
bool isPersonalContentName(std::string_view foldedName, bool namesNoSecret = false);
// Folder names many programs share in the XDG folders: a removed program's
// recorded name never claims one. Compared folded.
bool isSharedFolderName(std::string_view folded);

// The tools whose working trees the vault knows by their markers.
enum class VersionControl { git, mercurial, subversion, fossil };

// What marks a working tree's root: the folders where Git, Mercurial and
// Subversion keep its history (".git", ".hg", ".svn") and the file of a
// Fossil checkout (".fslckout" or "_FOSSIL_"), compared byte for byte, in the
// order they are tried when looking for a working tree. Not ".fossil": that
// is Fossil's own settings file in a user's home, which marks no checkout.
inline constexpr std::array<std::string_view, 5> versionControlMarkersInOrder = {".fslckout", ".git", ".hg", ".svn",
                                                                                 "_FOSSIL_"};
bool isVersionControlFolderName(std::string_view name);
// The tool whose marker `name` is; nothing for any other name.
std::optional<VersionControl> versionControlOfMarker(std::string_view name);

// The user's XDG folders of the home's user-dirs.dirs (translated names
// included), as normalised absolute paths.
std::vector<std::string> userFolders(const HomePaths& paths);

// The home Trash `trash` (normalised), its files/ and info/ folders, and its
// ancestors strictly below `home`. Only these folders themselves are
// refused, not what else lies below the ancestors.
std::vector<std::string> trashFoldersAndAncestors(const std::string& home, const std::string& trash);

// The Trash of `paths` normalised, or empty when that is no usable path.
std::string normalisedHomeTrash(const HomePaths& paths);

}  // namespace bm
