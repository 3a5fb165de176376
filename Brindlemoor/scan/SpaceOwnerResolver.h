#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cleanup/Target.h"
#include "scan/SpaceOwner.h"

namespace bm {

// Says which app owns a path below the home folder, from the shape of the
// path alone: a Flatpak's folder named by its app id, and a table of
// prefixes learnt from the cleanup catalogue. Immutable once made; safe on
// any thread as long as `appName` is.
class SpaceOwnerResolver {
 public:
  // App ID → the installed app's display name, or nothing.
  using AppName = std::function<std::optional<std::string>(const std::string& appId)>;

  // `targets` is normally catalogTargets() of the build's distribution.
  // Creation does not call `appName`.
  SpaceOwnerResolver(std::string home, const std::vector<Target>& targets, AppName appName);

  // The owner of exactly this path; nothing for the home folder itself and
  // for paths outside it.
  std::optional<SpaceOwner> ownerAt(const std::string& path) const;
  // The owner of the path or of its nearest ancestor below the home folder.
  std::optional<SpaceOwner> owner(const std::string& path) const;

  // Home-relative prefixes (components joined by "/") and their owners.
  const std::unordered_map<std::string, SpaceOwner>& prefixes() const { return prefixes_; }
  int64_t longestPrefix() const { return longestPrefix_; }
  // Lower-cased app ID → the catalogue's app name.
  const std::unordered_map<std::string, std::string>& catalogNames() const { return catalogNames_; }
  const std::string& home() const { return home_; }

  // Steps of the rules, exposed for their own tests.
  // Places that hold many apps' data and are never attributed whole.
  static bool isSharedLocation(const std::vector<std::string>& components);
  // Whether `candidate`, reduced to lower-case letters and digits, contains
  // the reduced id or name (each of at least 3 characters).
  static bool nameMatches(std::string_view candidate, std::string_view id, std::string_view name);
  // The app id a Flatpak's own folder (.var/app/<id>) is named after, if
  // any.
  static std::optional<std::string> containerIdentifier(const std::vector<std::string>& components);

 private:
  std::optional<SpaceOwner> prefixSearch(const std::vector<std::string>& components) const;

  std::unordered_map<std::string, SpaceOwner> prefixes_;
  int64_t longestPrefix_ = 0;
  std::unordered_map<std::string, std::string> catalogNames_;
  std::string home_;
  AppName appName_;
};

}  // namespace bm
