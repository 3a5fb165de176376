#include "fs/ProtectedPlaces.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <deque>

#include "base/CleanerError.h"
#include "base/HomePath.h"
#include "fs/PathPolicy.h"
#include "platform/Logging.h"
#include "platform/Unicode.h"
#include "platform/UserDirectories.h"

namespace bm {
namespace {

constexpr unsigned operator|(PlaceUse a, PlaceUse b) {
  return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr unsigned operator|(unsigned a, PlaceUse b) {
  return a | static_cast<unsigned>(b);
}

}  // namespace

const std::vector<ProfileFolder>& profileFolders() {
  using enum ProfileBase;
  static const std::vector<ProfileFolder> folders = {
      // The Firefox family and Thunderbird: their caches are elsewhere.
      {".mozilla", home},
      {".thunderbird", home},
      {".librewolf", home},
      {".waterfox", home},
      {".zen", home},
      {".floorp", home},
      {".moonchild productions", home},
      // The Chromium family: the catalogue cleans the caches inside.
      {"google-chrome", config, true},
      {"google-chrome-beta", config, true},
      {"google-chrome-unstable", config, true},
      {"google-chrome-canary", config, true},
      {"chromium", config, true, true},
      {"BraveSoftware", config, true},
      {"microsoft-edge", config, true},
      {"microsoft-edge-beta", config, true},
      {"microsoft-edge-dev", config, true},
      {"vivaldi", config, true},
      {"vivaldi-snapshot", config, true},
      {"opera", config, true},
      {"opera-beta", config, true},
      {"opera-developer", config, true},
      {"thorium", config, true},
      {"yandex-browser", config, true},
      // GNOME's mail clients and browser.
      {"evolution", config},
      {"evolution", data},
      {"geary", data},
      {"epiphany", data},
  };
  return folders;
}

const std::vector<ProfileFolder>& gameSaveFolders() {
  using enum ProfileBase;
  static const std::vector<ProfileFolder> folders = {
      // Steam's own saves and each game's local settings, for both roots
      // the catalogue cleans (~/.steam/steam and ~/.steam/root are links).
      {".local/share/Steam/userdata", home},
      {".steam/debian-installation/userdata", home},
      // Minecraft's worlds: its own launcher's, and those of each Prism
      // Launcher instance (".minecraft" or, in newer ones, "minecraft").
      {".minecraft/saves", home},
      {"PrismLauncher/instances/*/.minecraft/saves", data},
      {"PrismLauncher/instances/*/minecraft/saves", data},
      // RetroArch's save files and save states.
      {"retroarch/saves", config},
      {"retroarch/states", config},
  };
  return folders;
}

std::vector<std::string> profileLocations(const ProfileFolder& profile) {
  const std::string folder(profile.folder);
  std::vector<std::string> places;
  // The base folders of each way of installing, in order: native, Flatpak, snap.
  switch (profile.base) {
    case ProfileBase::home:
      places = {folder, ".var/app/*/" + folder, "snap/*/*/" + folder};
      break;
    case ProfileBase::config:
      places = {".config/" + folder, ".var/app/*/config/" + folder, "snap/*/*/.config/" + folder};
      break;
    case ProfileBase::data:
      places = {".local/share/" + folder, ".var/app/*/data/" + folder, "snap/*/*/.local/share/" + folder};
      break;
  }
  if (profile.snapOwnFolder) places.push_back("snap/*/*/" + folder);
  return places;
}

namespace {

// The places of `folders`, in their order, each in every way it is
// installed, with `personal`, or `withCaches` for one that holds the
// catalogue's caches. `relatives` keeps their paths: the table's rows point
// into them.
std::vector<ProtectedPlace> placesOf(const std::vector<ProfileFolder>& folders, unsigned personal, unsigned withCaches,
                                     std::deque<std::string>& relatives) {
  std::vector<ProtectedPlace> places;
  for (const ProfileFolder& folder : folders)
    for (std::string& place : profileLocations(folder)) {
      relatives.push_back(std::move(place));
      places.push_back({relatives.back(), folder.holdsCaches ? withCaches : personal});
    }
  return places;
}

}  // namespace

const std::vector<ProtectedPlace>& protectedPlaces() {
  using enum PlaceUse;
  constexpr unsigned kOwnFolder = core | vault | assistantHidden | userFolder;
  constexpr unsigned kKeptFirst = kOwnFolder | keepFirst;
  // A person's mail, browser profiles and desktop settings.
  constexpr unsigned kPersonal = core | vault | duplicatesExclusion | assistantHidden;
  constexpr unsigned kSecretStore = kPersonal | renamedToo;
  // The Chromium family's profiles hold the caches the catalogue cleans, so
  // the core walks them; nothing else takes anything from them.
  constexpr unsigned kProfileWithCaches = vault | duplicatesExclusion | assistantHidden;
  constexpr unsigned kAppData = vault | appData | whole;
  // What an app keeps as its own, moved whole only with a leftover of it.
  constexpr unsigned kKeptByApp = vault | appData;
  constexpr unsigned kAppsFolder = whole | leftoverRoot;
  // A game's saves: never moved, as those a snap keeps are not.
  constexpr unsigned kSaves = static_cast<unsigned>(vault);
  // The paths of the places made for each way of installing, for the life
  // of the process: the table's rows point into them.
  static std::deque<std::string> relatives;
  static const std::vector<ProtectedPlace> table = [&] {
    std::vector<ProtectedPlace> rows = {
        {"Documents", kKeptFirst, "DOCUMENTS"},
        {"Desktop", kKeptFirst, "DESKTOP"},
        {"Downloads", kOwnFolder, "DOWNLOAD"},
        {"Pictures", kKeptFirst, "PICTURES"},
        {"Videos", core | assistantHidden | userFolder | keepFirst, "VIDEOS"},
        {"Music", kKeptFirst, "MUSIC"},
        {"Public", core | vault | assistantHidden, "PUBLICSHARE"},
        {".ssh", kSecretStore},
        {".gnupg", kSecretStore},
        {".aws", kSecretStore},
        {".config", kAppData | leftoverRoot},
        {".config/git", static_cast<unsigned>(core)},
        {".local/share", kAppData | leftoverRoot},
        // A snap's own folders (each revision, "common" and the "current"
        // link) are its home: apps keep notes, saves and worlds right there,
        // and what the catalogue knows as caches in them the Sweep cleans.
        // A Flatpak's ~/.var/app/<id> holds only what the app keeps, but for
        // its cache/; its settings and data folders stay whole as ~/.config
        // and ~/.local/share do.
        {"snap/*/*", kKeptByApp},
        {".var/app/*/*", kKeptByApp},
        {".var/app/*/config", kAppData},
        {".var/app/*/data", kAppData},
        {".var/app/*/cache", static_cast<unsigned>(appCache)},
        // Folders a sync client mirrors: what goes to the Trash here goes
        // from every device.
        {"Nextcloud", vault | cloud | duplicatesExclusion},
        {"OneDrive", vault | cloud | duplicatesExclusion},
        {".gradle/gradle.properties", static_cast<unsigned>(core)},
        {".gradle/init.d", static_cast<unsigned>(core)},
        {".m2/settings.xml", static_cast<unsigned>(core)},
        // What a Linux desktop adds: the XDG folders' default names and the
        // secret stores.
        {"Templates", core | assistantHidden, "TEMPLATES"},
        {".password-store", kSecretStore},
        {".local/share/keyrings", kSecretStore},
        {".local/share/kwalletd", kSecretStore},
        {".pki", kSecretStore},
        {".netrc", kSecretStore},
        {".git-credentials", kSecretStore},
        {".docker/config.json", kSecretStore},
        {".kube", kSecretStore},
        {".config/gh/hosts.yml", kSecretStore},
        {".config/rclone", kSecretStore},
        {".local/share/Trash", static_cast<unsigned>(duplicatesExclusion)},
    };
    // Mail and browser profiles, in every way they are installed: only their
    // cache folders are catalogue targets.
    for (const ProtectedPlace& place : placesOf(profileFolders(), kPersonal, kProfileWithCaches, relatives))
      rows.push_back(place);
    // Game saves, in every way the game is installed.
    for (const ProtectedPlace& place : placesOf(gameSaveFolders(), kSaves, kSaves, relatives)) rows.push_back(place);
    const std::vector<ProtectedPlace> rest = {
        // Desktop settings. Only an uninstalled app's own autostart entry is a
        // leftover.
        {".config/dconf", kPersonal},
        {".local/share/gnome-shell", kPersonal},
        {".config/autostart", vault | appData | leftoverRoot},
        {".local/share/applications", static_cast<unsigned>(leftoverRoot)},
        {".config/kdeglobals", kPersonal},
        {".config/kwinrc", kPersonal},
        {".config/kwinrulesrc", kPersonal},
        {".config/plasmarc", kPersonal},
        {".config/plasmashellrc", kPersonal},
        {".config/plasma-org.kde.plasma.desktop-appletsrc", kPersonal},
        {".config/kglobalshortcutsrc", kPersonal},
        {".config/khotkeysrc", kPersonal},
        {".config/ksmserverrc", kPersonal},
        {".config/kscreenlockerrc", kPersonal},
        {".config/kcminputrc", kPersonal},
        {".config/kxkbrc", kPersonal},
        {".config/kded5rc", kPersonal},
        {".config/kded6rc", kPersonal},
        {".config/kactivitymanagerdrc", kPersonal},
        {".config/kwalletrc", kPersonal},
        {".config/krunnerrc", kPersonal},
        {".config/kiorc", kPersonal},
        {".config/powermanagementprofilesrc", kPersonal},
        {".config/systemsettingsrc", kPersonal},
        {".config/baloofilerc", kPersonal},
        {".config/dolphinrc", kPersonal},
        {".config/konsolerc", kPersonal},
        // The folders the desktop and every app rely on being there.
        {".cache", kAppsFolder},
        {".local", static_cast<unsigned>(whole)},
        {".local/state", kAppsFolder},
        {".var", static_cast<unsigned>(whole)},
        {".var/app", kAppsFolder},
        {"snap", kAppsFolder},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
  }();
  return table;
}

std::vector<std::string> protectedPlacesFor(PlaceUse use) {
  std::vector<std::string> places;
  for (const ProtectedPlace& place : protectedPlaces())
    if (place.has(use)) places.emplace_back(place.relative);
  return places;
}

// Not /root: it is root's home, judged by its own rules when Brindlemoor runs
// there, and outside any other home the vault moves nothing anyway.
const std::vector<std::string>& systemFolders() {
  static const std::vector<std::string> folders = {
      "/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/etc",  "/boot", "/efi", "/opt",
      "/var", "/srv", "/proc", "/sys", "/dev",   "/run",   "/tmp",    "/snap", "/nix",  "/gnu",
  };
  return folders;
}

namespace {

// Which bytes begin one of `words`.
template <size_t N>
constexpr std::array<bool, 256> firstBytesOf(const std::string_view (&words)[N]) {
  std::array<bool, 256> first{};
  for (std::string_view word : words) first[static_cast<unsigned char>(word[0])] = true;
  return first;
}

bool isWordByte(char c) {
  // Bytes of other scripts count as letters: only ASCII separates words.
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80;
}

// Whether `test` holds for one of the runs of `name`'s bytes that `inWord` accepts.
template <typename InWord, typename Test>
bool anyWord(std::string_view name, InWord inWord, Test test) {
  for (size_t at = 0; at < name.size();) {
    if (!inWord(name[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < name.size() && inWord(name[end])) ++end;
    if (test(name.substr(at, end - at))) return true;
    at = end;
  }
  return false;
}

}  // namespace

bool isRenameSeparator(char c) {
  return c != '/' && static_cast<unsigned char>(c) < 0x80 && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') &&
         !(c >= '0' && c <= '9');
}

bool isSecretComponent(std::string_view name) {
  // Stores: kept when renamed.
  static constexpr std::string_view kStores[] = {
      ".ssh", ".gnupg", ".aws", ".pki", ".kube", ".password-store", ".netrc", ".git-credentials", ".electrum",
  };
  static constexpr std::string_view kNames[] = {
      ".env", ".envrc", ".npmrc", ".pypirc", "wallet.dat", "backup", "backups",
  };
  static constexpr std::string_view kKeyFilePrefixes[] = {"id_rsa", "id_dsa", "id_ecdsa", "id_ed25519"};
  static constexpr std::string_view kSuffixes[] = {".pem",      ".p12",         ".key",  ".pfx",
                                                   ".keychain", ".keychain-db", ".kdbx", ".env"};
  static constexpr std::string_view kWords[] = {"keychain", "keychains", "credential", "credentials",
                                                "secret",   "secrets",   "token",      "tokens"};
  if (name.empty()) return false;
  // Asked of every entry a walk meets: whole names and prefixes are only
  // compared where the first byte can begin one.
  if (name[0] == '.')
    for (std::string_view store : kStores)
      if (name.starts_with(store) && (name.size() == store.size() || isRenameSeparator(name[store.size()])))
        return true;
  if (name[0] == '.' || name[0] == 'w' || name[0] == 'b')
    for (std::string_view exact : kNames)
      if (name == exact) return true;
  if (name[0] == 'i')
    for (std::string_view prefix : kKeyFilePrefixes)
      if (name.starts_with(prefix)) return true;
  static constexpr size_t kShortestWord = std::ranges::min(kWords, {}, &std::string_view::size).size();
  static constexpr auto kWordFirstBytes = firstBytesOf(kWords);
  auto secretWord = [&](size_t from, size_t to) {
    const std::string_view word = name.substr(from, to - from);
    if (word.size() < kShortestWord || !kWordFirstBytes[static_cast<unsigned char>(word[0])]) return false;
    for (std::string_view secret : kWords)
      if (word == secret) return true;
    return false;
  };
  // One pass for the words and the dots.
  size_t firstDot = std::string_view::npos;
  size_t lastDot = std::string_view::npos;
  size_t word = std::string_view::npos;  // where the word being read began
  for (size_t at = 0; at < name.size(); ++at) {
    const char c = name[at];
    if (c == '.') {
      if (firstDot == std::string_view::npos) firstDot = at;
      lastDot = at;
    }
    if (isWordByte(c)) {
      if (word == std::string_view::npos) word = at;
    } else if (word != std::string_view::npos) {
      if (secretWord(word, at)) return true;
      word = std::string_view::npos;
    }
  }
  if (word != std::string_view::npos && secretWord(word, name.size())) return true;
  if (lastDot == std::string_view::npos) return false;
  // Each suffix holds one dot, its first byte, and goes on with one of these.
  const std::string_view tail = name.substr(lastDot);
  if (tail.size() >= 4 && (tail[1] == 'p' || tail[1] == 'k' || tail[1] == 'e'))
    for (std::string_view suffix : kSuffixes)
      if (tail == suffix) return true;
  // Environment files: ".env.local", "prod.env", "prod.env.local"; two dots at least.
  return firstDot != lastDot && name.find(".env.") != std::string_view::npos;
}

namespace {

// Each begins with ".".
constexpr std::string_view kLibraryMarkers[] = {".photoslibrary", ".photolibrary", ".aplibrary", ".migratedaplibrary",
                                                ".lrcat",         ".lrdata",       ".cocatalog", ".sparsebundle"};
constexpr size_t kShortestLibraryMarker = std::ranges::min(kLibraryMarkers, {}, &std::string_view::size).size();

}  // namespace

const std::vector<std::string>& libraryMarkers() {
  static const std::vector<std::string> markers(std::begin(kLibraryMarkers), std::end(kLibraryMarkers));
  return markers;
}

bool holdsLibraryMarker(std::string_view folded) {
  // Asked of every entry a walk meets, most of them short names with one
  // dot or none: read byte by byte, up to where the shortest marker fits.
  for (size_t dot = 0; dot + kShortestLibraryMarker <= folded.size(); ++dot) {
    if (folded[dot] != '.') continue;
    const std::string_view rest = folded.substr(dot);
    for (std::string_view marker : kLibraryMarkers)
      if (rest.starts_with(marker)) return true;
  }
  return false;
}

namespace {

// Substrings of the whole folded path: browser storage, cookies, secrets.
constexpr std::string_view kPersonalMarkers[] = {
    "indexeddb",   "leveldb", "local storage", "service worker", "session storage",
    "/databases/", "cookies", "credentials",   "token",
};
// Where a marker only begins a word that is no secret: a language model's
// tokenizer (~/.cache/huggingface/tokenizers, tokenizer.json) is downloaded
// vocabulary, and Python's tokenize module is part of every interpreter.
constexpr std::string_view kMarkerFalseFriends[] = {"tokenize", "tokeniza", "tokenise", "tokenisa"};
// The beginnings of a word of a last component that names a personal paper.
constexpr std::string_view kPersonalWordPrefixes[] = {"backup", "export", "invoice", "tax", "resume", "passport"};
// An app's settings file.
constexpr std::string_view kSettingsFileNames[] = {"config.json"};

constexpr std::string_view kPersonalExtensions[] = {
    "jpg",  "jpeg", "png",  "gif",   "heic",    "cr2", "cr3",  "nef",  "arw", "dng",    "raf", "orf",    "rw2",
    "mov",  "mp4",  "m4v",  "avi",   "mkv",     "wav", "aiff", "flac", "mp3", "m4a",    "doc", "docx",   "xls",
    "xlsx", "ppt",  "pptx", "pages", "numbers", "key", "pdf",  "psd",  "ai",  "sketch", "sql", "sqlite", "db",
};
constexpr size_t kLongestPersonalExtension = std::ranges::max(kPersonalExtensions, {}, &std::string_view::size).size();

// An extension of up to 8 bytes as one number, its first byte highest: a
// whole extension compares at once.
constexpr uint64_t packedExtension(std::string_view extension) {
  uint64_t packed = 0;
  for (size_t i = 0; i < 8; ++i)
    packed = (packed << 8) | (i < extension.size() ? static_cast<unsigned char>(extension[i]) : 0u);
  return packed;
}

constexpr auto kPackedPersonalExtensions = [] {
  std::array<uint64_t, std::size(kPersonalExtensions)> packed{};
  for (size_t i = 0; i < packed.size(); ++i) packed[i] = packedExtension(kPersonalExtensions[i]);
  std::sort(packed.begin(), packed.end());
  return packed;
}();

bool isPersonalExtension(std::string_view extension) {
  // Most files end in an extension none begins like ("txt", "bin", "json").
  static constexpr auto kFirstBytes = firstBytesOf(kPersonalExtensions);
  if (extension.empty() || extension.size() > kLongestPersonalExtension ||
      !kFirstBytes[static_cast<unsigned char>(extension[0])] || extension.find('\0') != std::string_view::npos)
    return false;
  return std::binary_search(kPackedPersonalExtensions.begin(), kPackedPersonalExtensions.end(),
                            packedExtension(extension));
}

bool isFalseFriendAt(std::string_view folded, size_t at) {
  const std::string_view rest = folded.substr(at);
  for (std::string_view word : kMarkerFalseFriends)
    if (rest.starts_with(word)) return true;
  return false;
}

// For each byte, the markers beginning with it (bit i: kPersonalMarkers[i]).
constexpr auto kMarkersBeginning = [] {
  static_assert(std::size(kPersonalMarkers) <= 16);
  std::array<uint16_t, 256> beginning{};
  for (size_t i = 0; i < std::size(kPersonalMarkers); ++i)
    beginning[static_cast<unsigned char>(kPersonalMarkers[i][0])] |= static_cast<uint16_t>(1u << i);
  return beginning;
}();
// Every marker is two bytes long at least: the last byte begins none.
static_assert(std::ranges::min(kPersonalMarkers, {}, &std::string_view::size).size() >= 2);
// For each byte, the markers it goes on with as their second.
constexpr auto kMarkersSecond = [] {
  std::array<uint16_t, 256> second{};
  for (size_t i = 0; i < std::size(kPersonalMarkers); ++i)
    second[static_cast<unsigned char>(kPersonalMarkers[i][1])] |= static_cast<uint16_t>(1u << i);
  return second;
}();
// The markers that may begin at `at`, not the last byte: its byte and the next begin them.
unsigned markersBeginningAt(std::string_view folded, size_t at) {
  return kMarkersBeginning[static_cast<unsigned char>(folded[at])] &
         kMarkersSecond[static_cast<unsigned char>(folded[at + 1])];
}

// Whether one of `markers` (bits of kPersonalMarkers) begins at `at`, other
// than as the beginning of a false friend.
bool markerAt(std::string_view folded, size_t at, unsigned markers) {
  for (; markers != 0; markers &= markers - 1) {
    const std::string_view marker = kPersonalMarkers[std::countr_zero(markers)];
    if (folded.substr(at).starts_with(marker) && !isFalseFriendAt(folded, at)) return true;
  }
  return false;
}

// Whether one of kPersonalMarkers stands in `folded` from `from` on, other
// than as the beginning of a false friend: in one pass, comparing only
// where a marker's first two bytes stand.
bool holdsAnyMarker(std::string_view folded, size_t from) {
  for (size_t at = from; at + 1 < folded.size(); ++at)
    if (const unsigned markers = markersBeginningAt(folded, at); markers != 0 && markerAt(folded, at, markers))
      return true;
  return false;
}

constexpr bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool beginsPersonalWord(std::string_view word) {
  static constexpr size_t kShortest = std::ranges::min(kPersonalWordPrefixes, {}, &std::string_view::size).size();
  static constexpr auto kFirstBytes = firstBytesOf(kPersonalWordPrefixes);
  if (word.size() < kShortest || !kFirstBytes[static_cast<unsigned char>(word[0])]) return false;
  for (std::string_view prefix : kPersonalWordPrefixes)
    if (word.starts_with(prefix)) return true;
  return false;
}

std::string_view lastPathPiece(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace {

// What isPersonalContentFolded finds in an entry's name other than markers.
bool isPersonalNameBeyondMarkers(std::string_view name, bool namesNoSecret) {
  if (name.empty()) return false;
  if (!namesNoSecret && isSecretComponent(name)) return true;
  for (std::string_view settings : kSettingsFileNames)
    if (name == settings) return true;
  if (containsNonASCII(name)) {
    for (std::string_view word : textWords(name, false))
      if (beginsPersonalWord(word)) return true;
  } else {
    // The same words where every letter is an ASCII one.
    if (anyWord(name, isAsciiLetter, beginsPersonalWord)) return true;
  }
  const size_t dot = name.rfind('.');
  return dot != std::string_view::npos && dot != 0 && isPersonalExtension(name.substr(dot + 1));
}

}  // namespace

bool isPersonalContentFolded(std::string_view folded, size_t markersFrom) {
  return holdsAnyMarker(folded, markersFrom) || isPersonalNameBeyondMarkers(lastPathPiece(folded), false);
}

namespace {

// What the one pass over a file's name tells of each byte.
constexpr unsigned kLetterByte = 1;     // an ASCII letter
constexpr unsigned kWordFirstByte = 2;  // begins a personal word's prefix
constexpr unsigned kDotByte = 4;
constexpr unsigned kHighByte = 8;  // not ASCII
constexpr auto kNameBytes = [] {
  std::array<uint8_t, 256> classes{};
  constexpr auto wordFirst = firstBytesOf(kPersonalWordPrefixes);
  for (unsigned c = 0; c < 256; ++c) {
    const char byte = static_cast<char>(c);
    classes[c] = static_cast<uint8_t>((isAsciiLetter(byte) ? kLetterByte : 0) | (wordFirst[c] ? kWordFirstByte : 0) |
                                      (byte == '.' ? kDotByte : 0) | (c >= 0x80 ? kHighByte : 0));
  }
  return classes;
}();

}  // namespace

bool isPersonalContentName(std::string_view foldedName, bool namesNoSecret) {
  // Asked of every file a walk meets: a plain ASCII name is read once for
  // markers, words and its last dot.
  bool marker = false;
  bool word = false;
  size_t lastDot = std::string_view::npos;
  unsigned previous = 0;
  for (size_t at = 0; at < foldedName.size(); ++at) {
    const unsigned bytes = kNameBytes[static_cast<unsigned char>(foldedName[at])];
    if (bytes & (kHighByte | kDotByte | kWordFirstByte)) {
      if (bytes & kHighByte)
        return holdsAnyMarker(foldedName, 0) || isPersonalNameBeyondMarkers(foldedName, namesNoSecret);
      if (bytes & kDotByte) lastDot = at;
      // Each prefix is letters only: one that begins a run of letters lies in it.
      if (!word && (bytes & kWordFirstByte) && !(previous & kLetterByte))
        word = beginsPersonalWord(foldedName.substr(at));
    }
    if (!marker && at + 1 < foldedName.size())
      if (const unsigned markers = markersBeginningAt(foldedName, at); markers != 0)
        marker = markerAt(foldedName, at, markers);
    previous = bytes;
  }
  if (marker || word) return true;
  if (foldedName.empty()) return false;
  if (!namesNoSecret && isSecretComponent(foldedName)) return true;
  for (std::string_view settings : kSettingsFileNames)
    if (foldedName == settings) return true;
  return lastDot != std::string_view::npos && lastDot != 0 && isPersonalExtension(foldedName.substr(lastDot + 1));
}

bool isPersonalContentPath(std::string_view path) {
  return isPersonalContentFolded(foldedForComparison(path));
}

bool holdsPersonalContentMarkerBelow(std::string_view foldedFolder, size_t from) {
  // A marker that holds a "/" ends with one: none goes on from the "/"
  // before an entry's name into the name (isPersonalContentName).
  static_assert(std::ranges::all_of(kPersonalMarkers, [](std::string_view marker) {
    return marker.find('/') == std::string_view::npos || marker.back() == '/';
  }));
  if (holdsAnyMarker(foldedFolder, from)) return true;
  // A marker ending in "/" may end with the one after the folder's path.
  for (std::string_view marker : kPersonalMarkers)
    if (marker.back() == '/' && foldedFolder.ends_with(marker.substr(0, marker.size() - 1))) return true;
  return false;
}

size_t personalContentMarkerStart(std::string_view foldedFolder, size_t from) {
  if (holdsAnyMarker(foldedFolder, from)) return 0;
  size_t longest = 0;
  for (std::string_view marker : kPersonalMarkers) longest = std::max(longest, marker.size());
  // A marker that is not inside the folder's path ends past it.
  return foldedFolder.size() + 1 > longest ? foldedFolder.size() + 1 - longest : 0;
}

bool isVersionControlFolderName(std::string_view name) {
  // Asked of every entry a walk meets: each marker begins with "." or "_".
  if (name.empty() || (name[0] != '.' && name[0] != '_')) return false;
  return std::find(versionControlMarkersInOrder.begin(), versionControlMarkersInOrder.end(), name) !=
         versionControlMarkersInOrder.end();
}

std::optional<VersionControl> versionControlOfMarker(std::string_view name) {
  if (name == ".git") return VersionControl::git;
  if (name == ".hg") return VersionControl::mercurial;
  if (name == ".svn") return VersionControl::subversion;
  if (name == ".fslckout" || name == "_FOSSIL_") return VersionControl::fossil;
  return std::nullopt;
}

bool isSharedFolderName(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "dconf",
      "kwalletd",
      "keyrings",
      "evolution",
      "pulse",
      "systemd",
      "gtk-2.0",
      "gtk-3.0",
      "gtk-4.0",
      "fontconfig",
      "fonts",
      "menus",
      "mime",
      "mimeapps.list",
      "applications",
      "icons",
      "themes",
      "sounds",
      "autostart",
      "environment.d",
      "user-dirs.dirs",
      "user-dirs.locale",
      "flatpak",
      "snap",
      "trash",
      "dbus-1",
      "desktop-directories",
      "gvfs-metadata",
      "recently-used.xbel",
      "thumbnails",
      "brindlemoor",
  };
  static constexpr std::string_view kPrefixes[] = {"gnome-", "kde", "plasma", "xdg-"};
  for (std::string_view shared : kNames)
    if (name == shared) return true;
  for (std::string_view prefix : kPrefixes)
    if (name.starts_with(prefix)) return true;
  return false;
}

std::vector<std::string> userFolders(const HomePaths& paths) {
  std::vector<std::string> folders;
  for (const std::string& folder : userDirectories(paths)) {
    try {
      folders.push_back(normalizeUserPath(folder, paths.home));
    } catch (const CleanerError& error) {
      logLine("PathPolicy", std::string("A user folder is not protected: ") + error.what());
    }
  }
  return folders;
}

std::vector<std::string> trashFoldersAndAncestors(const std::string& home, const std::string& trash) {
  if (trash.empty()) return {};
  std::vector<std::string> folders = {trash + "/files", trash + "/info", trash};
  for (std::string folder = trash.substr(0, trash.rfind('/'));
       folder.size() > home.size() && pathIsWithin(folder, home); folder = folder.substr(0, folder.rfind('/')))
    folders.push_back(folder);
  return folders;
}

std::string normalisedHomeTrash(const HomePaths& paths) {
  try {
    return normalizeUserPath(paths.trash, paths.home);
  } catch (const CleanerError&) {
    return {};
  }
}

}  // namespace bm
