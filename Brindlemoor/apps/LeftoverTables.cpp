/*
 * Supplies the fixed tables for Linux leftovers: where to look and which app values fill each
 * place, plus extra folder names for a few apps. Nothing here touches the disk.
 */
#include "apps/LeftoverTables.h"

#include "platform/Unicode.h"

namespace bm {

std::vector<LeftoverLocation> linuxLeftoverLocations() {
  using M = MatchStrategy;
  using C = LeftoverCategory;
  // The scan's rowApplies picks rows by these ids as plain text, so a renamed or new id is skipped
  // there, without a compile error, until it is added.
  return {
      {"flatpak_data", "App container", "~/.var/app/{match}", {M::appId}, C::container},
      {"config", "Settings", "~/.config/{match}", {M::appId, M::appName}, C::preferences},
      {"data", "App data", "~/.local/share/{match}", {M::appId, M::appName}, C::appData},
      {"cache", "Caches", "~/.cache/{match}", {M::appId, M::appName}, C::cache},
      {"state", "State and logs", "~/.local/state/{match}", {M::appId, M::appName}, C::state},
      {"autostart", "Autostart entry", "~/.config/autostart/{match}.desktop", {M::appId}, C::system},
      {"menu_entry", "Menu entry", "~/.local/share/applications/{match}.desktop", {M::appId}, C::system},
      {"snap_data", "Snap data", "~/snap/{match}", {M::snapName}, C::container},
  };
}

std::vector<std::string> linuxNameAliases(const std::string& appName) {
  // Only the app's name is folded before the comparison, so each key must already be in folded
  // form; the value keeps the folder's own spelling.
  static const std::vector<std::pair<std::string, std::string>> aliases = {
      {"visual studio code", "Code"}, {"vscodium", "VSCodium"}, {"slack", "Slack"},
      {"discord", "discord"},         {"spotify", "spotify"},   {"telegram desktop", "TelegramDesktop"},
      {"obsidian", "obsidian"},       {"signal", "Signal"},
  };
  std::vector<std::string> found;
  const std::string folded = foldedForComparison(appName);
  for (const auto& [name, alias] : aliases)
    if (folded == name) found.push_back(alias);
  return found;
}

}  // namespace bm
