/*
 * Works out which app owns a path from its folder names. The constructor turns catalogue paths
 * tied to an app into home-relative prefixes, dropping those that two owners claim. ownerAt
 * answers for one path, with a route of its own for Flatpak folders and a longest-first prefix
 * search for the rest. owner repeats ownerAt up through the parents until one answers or the home
 * folder is reached.
 */
#include "scan/SpaceOwnerResolver.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

#include "base/BundleIdentifier.h"
#include "fs/PathPolicy.h"
#include "platform/Unicode.h"
#include "scan/SpaceNode.h"

namespace bm {
namespace {

constexpr std::array<std::string_view, 3> dotFolders = {".cache", ".config", ".local"};

// Folders of two components whose children are apps' own folders.
bool isLinuxAppBase(const std::vector<std::string>& parts) {
  return parts.size() >= 2 && ((parts[0] == ".local" && (parts[1] == "share" || parts[1] == "state")) ||
                               (parts[0] == ".var" && parts[1] == "app"));
}

// A spec whose pattern picks some children of a folder by name
// ("AndroidStudio*" in ~/.cache/Google) claims those children, not the
// folder, unless the folder is named after the app.
bool picksNamedChildren(const PathSpec& spec, const std::string& folder, const AppGroup& group) {
  if (!spec.pattern) return false;
  const std::vector<std::string_view> pattern = pathComponents(*spec.pattern);
  if (pattern.empty()) return false;
  const std::string_view first = pattern.front();
  const size_t glob = first.find_first_of("*?[");
  // Only the first pattern component counts. A glob at its very start, as in "*.log", names no
  // particular child, and without a glob it is a plain name; in both cases the folder itself may
  // still be claimed.
  if (glob == 0 || glob == std::string_view::npos) return false;
  return !SpaceOwnerResolver::nameMatches(folder, group.id, group.name);
}

template <size_t N>
bool isOneOf(const std::array<std::string_view, N>& set, std::string_view text) {
  return std::find(set.begin(), set.end(), text) != set.end();
}

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  for (std::string_view piece : pathComponents(path)) parts.emplace_back(piece);
  return parts;
}

// Table keys and lookups both use this form, so they compare as plain strings: the first two of
// {".cache", "foo", "logs"} give ".cache/foo".
std::string joined(const std::vector<std::string>& parts, size_t count) {
  std::string key;
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    if (i) key += '/';
    key += parts[i];
  }
  return key;
}

// Calls `visit` with each code point of valid UTF-8 (negative for an invalid
// byte) and the offset just after it; stops when it returns false.
template <typename Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t at = 0;
  while (at < length) {
    UChar32 c;
    // U8_NEXT moves `at` past what it decoded, even for an invalid byte, so the loop ends and `at`
    // is the end offset.
    U8_NEXT(bytes, at, length, c);
    if (!visit(c, static_cast<size_t>(at))) return;
  }
}

bool isLetterOrNumber(UChar32 c) {
  return c >= 0 && (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

// Lower-cased, letters and number characters only; `count` gets the number
// of characters kept.
std::string reducedForMatching(std::string_view text, size_t& count) {
  // Lower-casing can change byte lengths, so the offsets below refer to `lower`, not `text`.
  // "Android-Studio 2" becomes "androidstudio2" with a count of 14.
  std::string lower = lowercased(text);
  std::string out;
  count = 0;
  size_t start = 0;
  forEachCodePoint(lower, [&](UChar32 c, size_t end) {
    if (isLetterOrNumber(c)) {
      out.append(lower, start, end - start);
      ++count;
    }
    // Moves on for dropped characters too, or the next kept one would drag them into `out`.
    start = end;
    return true;
  });
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Writes straight into the resolver's members through references; `refused` lasts only as long as
// the constructor runs.
struct PrefixTable {
  std::unordered_map<std::string, SpaceOwner>& prefixes;
  int64_t& longest;
  std::unordered_set<std::string> refused;

  // A prefix claimed by two different owners belongs to neither, for good.
  void add(const std::vector<std::string>& parts, size_t count, const SpaceOwner& owner) {
    count = std::min(count, parts.size());
    std::string key = joined(parts, count);
    // A refused key stays out: claims by A, then B, then A again leave the prefix without an
    // owner.
    if (count == 0 || refused.count(key)) return;
    auto existing = prefixes.find(key);
    if (existing != prefixes.end()) {
      // Keys are compared, not whole owners, so the same app spelt with different case is no
      // conflict; the later entry replaces the earlier.
      if (existing->second.key() != owner.key()) {
        prefixes.erase(existing);
        refused.insert(key);
        return;
      }
      existing->second = owner;
    } else {
      prefixes.emplace(key, owner);
    }
    // Not lowered when a prefix is erased, which only costs prefixSearch some lookups that miss.
    longest = std::max(longest, static_cast<int64_t>(count));
  }
};

}  // namespace

SpaceOwnerResolver::SpaceOwnerResolver(std::string home, const std::vector<Target>& targets, AppName appName)
    : home_(std::move(home)), appName_(std::move(appName)) {
  PrefixTable table{prefixes_, longestPrefix_, {}};
  for (const auto& target : targets) {
    for (const auto& spec : target.paths) {
      if (!spec.app) continue;
      auto group =
          std::find_if(target.apps.begin(), target.apps.end(), [&](const AppGroup& g) { return g.id == *spec.app; });
      if (group == target.apps.end()) continue;
      if (!startsWith(spec.templatePath, "~/")) continue;
      std::vector<std::string> parts = components(std::string_view(spec.templatePath).substr(2));
      // A spec for a shared place such as ~/.config would otherwise hand every app's data there to
      // one owner.
      if (parts.empty() || isSharedLocation(parts)) continue;

      std::optional<std::string> appId;
      // With several plausible identifiers in one path, each enters catalogNames_, but the deepest
      // becomes the owner's appId.
      for (const auto& part : parts) {
        if (!isPlausibleBundleIdentifier(part)) continue;
        catalogNames_[lowercased(part)] = group->name;
        appId = part;
      }
      SpaceOwner owner{group->name, appId};
      if (!picksNamedChildren(spec, parts.back(), *group)) table.add(parts, parts.size(), owner);
      // The component must not be the last one: a matching last folder was already added in full
      // above, since picksNamedChildren does not hold it back.
      const auto named = [&](size_t at) {
        return parts.size() > at + 1 && nameMatches(parts[at], group->id, group->name);
      };
      // Widens the claim to the app's own folder. For an app with id "foo",
      // ~/.local/share/foo/logs adds ".local/share/foo/logs" above and ".local/share/foo" here.
      if (isLinuxAppBase(parts) && named(2))
        table.add(parts, 3, owner);  // .local/share/<app>, .var/app/<flatpak id>
      else if ((isOneOf(dotFolders, parts[0]) || parts[0] == "snap") && named(1))
        table.add(parts, 2, owner);  // .cache/<app>, .config/<app>, snap/<name>
    }
  }
}

bool SpaceOwnerResolver::isSharedLocation(const std::vector<std::string>& parts) {
  if (parts.size() == 1) return isOneOf(dotFolders, parts[0]) || parts[0] == ".var" || parts[0] == "snap";
  if (parts.size() == 2) return isLinuxAppBase(parts);
  return false;
}

bool SpaceOwnerResolver::nameMatches(std::string_view candidate, std::string_view id, std::string_view name) {
  size_t candidateCount = 0, idCount = 0, nameCount = 0;
  std::string reducedCandidate = reducedForMatching(candidate, candidateCount);
  // A shorter candidate cannot contain an id or name of three characters. The minimum keeps an id
  // like "vi" from matching inside "services".
  if (candidateCount < 3) return false;
  std::string reducedId = reducedForMatching(id, idCount);
  if (idCount >= 3 && reducedCandidate.find(reducedId) != std::string::npos) return true;
  std::string reducedName = reducedForMatching(name, nameCount);
  return nameCount >= 3 && reducedCandidate.find(reducedName) != std::string::npos;
}

// Exactly three components are required, so .var/app/<id>/cache gives nothing here; owner()
// reaches the app's folder by climbing.
std::optional<std::string> SpaceOwnerResolver::containerIdentifier(const std::vector<std::string>& parts) {
  // A Flatpak's own folder is named by its app id: ~/.var/app/<id>.
  if (parts.size() != 3 || parts[0] != ".var" || parts[1] != "app" || !isPlausibleBundleIdentifier(parts[2]))
    return std::nullopt;
  return parts[2];
}

std::optional<SpaceOwner> SpaceOwnerResolver::prefixSearch(const std::vector<std::string>& parts) const {
  // The longest prefix wins, so a claim on a subfolder beats one on the folder above. With
  // longestPrefix_ at 3, a path of five components tries 3, 2, then 1.
  for (auto k = std::min(static_cast<int64_t>(parts.size()), longestPrefix_); k >= 1; --k) {
    auto hit = prefixes_.find(joined(parts, static_cast<size_t>(k)));
    if (hit != prefixes_.end()) return hit->second;
  }
  return std::nullopt;
}

std::optional<SpaceOwner> SpaceOwnerResolver::ownerAt(const std::string& path) const {
  if (path == home_ || !pathIsWithin(path, home_)) return std::nullopt;
  std::vector<std::string> parts = components(std::string_view(path).substr(home_.size()));

  if (auto identifier = containerIdentifier(parts)) {
    // Names are tried in order: the installed app's, the matching prefix's, the catalogue's for
    // this id, then the id itself. The appId is the folder's identifier in each case, so the
    // owner's key does not depend on which name was found.
    if (auto name = appName_ ? appName_(*identifier) : std::nullopt) return SpaceOwner{*name, identifier};
    if (auto known = prefixSearch(parts)) return SpaceOwner{known->name, identifier};
    std::string lower = lowercased(*identifier);
    if (auto catalogued = catalogNames_.find(lower); catalogued != catalogNames_.end())
      return SpaceOwner{catalogued->second, identifier};
    return SpaceOwner{*identifier, identifier};
  }

  auto known = prefixSearch(parts);
  if (!known) return std::nullopt;
  // Without an appId there is nothing to ask appName_ about, and the catalogue's name stands. An
  // empty appName_ must not be called, as std::function would throw.
  if (known->appId && appName_)
    if (auto name = appName_(*known->appId)) return SpaceOwner{*name, known->appId};
  return known;
}

std::optional<SpaceOwner> SpaceOwnerResolver::owner(const std::string& path) const {
  std::string current = path;
  while (current != home_) {
    // Checked on every turn: a path outside the home folder would otherwise climb to "/" and stay
    // there, since that is its own parent.
    if (!pathIsWithin(current, home_)) return std::nullopt;
    if (auto found = ownerAt(current)) return found;
    current = SpaceNode::parentPath(current);
  }
  return std::nullopt;
}

}  // namespace bm
