#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/HomePaths.h"

namespace bm {

// What asks about a protected place. Each row of the table carries the uses
// it belongs to; every list of protected places is made from the table.
enum class PlaceUse : unsigned {
  // The path policy's protected locations: no clean, walk or measure of the
  // core enters them, and the vault refuses them too.
  core = 1u << 0,
  // The vault's own protected folders: a path the user picked is refused at
  // or below them.
  vault = 1u << 1,
  // A vault refusal there reads cloudStorage.
  cloud = 1u << 2,
  // A duplicates review never looks inside.
  duplicatesExclusion = 1u << 3,
  // Nothing at or below reaches an assistant.
  assistantHidden = 1u << 4,
  // The user's own folders, which a review walks first.
  userFolder = 1u << 5,
  // A vault folder where apps keep their own data: the leftovers of removed
  // apps inside it may still be offered.
  appData = 1u << 6,
};

// One place below the home folder, as a desktop writes it, with its uses.
struct ProtectedPlace {
  std::string_view relative;
  unsigned uses;
  bool has(PlaceUse use) const { return (uses & static_cast<unsigned>(use)) != 0; }
};

// The table, in the vault's order (the first place a path lies in decides
// its refusal).
const std::vector<ProtectedPlace>& protectedPlaces();
// The relative paths of the places with `use`, in table order.
std::vector<std::string> protectedPlacesFor(PlaceUse use);

// Fragments of a name that mark secrets wherever it stands, compared with the
// folded name (canonical composition, lower case).
const std::vector<std::string>& secretNameFragments();
// Fragments that mark a photo or image library inside a folded path.
const std::vector<std::string>& libraryMarkers();
// Whether the folded form of `text` contains a secret-name fragment.
bool hasSecretNameFragment(std::string_view text);

// The user's XDG folders of $XDG_CONFIG_HOME/user-dirs.dirs (translated names
// included), as normalised absolute paths.
std::vector<std::string> userFolders(const std::string& home);

// The home Trash `trash` (normalised), its files/ and info/ folders, and its
// ancestors strictly below `home`. Only these folders themselves are
// refused, not what else lies below the ancestors.
std::vector<std::string> trashFoldersAndAncestors(const std::string& home, const std::string& trash);

// The Trash of `paths` normalised, or empty when that is no usable path.
std::string normalisedHomeTrash(const HomePaths& paths);

}  // namespace bm
