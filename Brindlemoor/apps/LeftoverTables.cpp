#include "apps/LeftoverTables.h"

#include "platform/Unicode.h"

namespace bm {

std::vector<LeftoverLocation> leftoverLocations() {
  using M = MatchStrategy;
  using C = LeftoverCategory;
  return {
      {"application_support",
       "Application Support",
       "~/Library/Application Support/{match}",
       {M::bundleId, M::appName},
       C::appData},
      {"caches", "Caches", "~/Library/Caches/{match}", {M::bundleId}, C::cache},
      {"preferences", "Preferences", "~/Library/Preferences/{match}.plist", {M::bundleId}, C::preferences},
      {"preferences_byhost",
       "Per-Host Preferences",
       "~/Library/Preferences/ByHost/{match}.*.plist",
       {M::bundleId},
       C::preferences},
      {"containers", "App Container", "~/Library/Containers/{match}", {M::bundleId}, C::container},
      {"group_containers", "Group Containers", "~/Library/Group Containers/*.{match}", {M::bundleId}, C::container},
      {"saved_state",
       "Saved Application State",
       "~/Library/Saved Application State/{match}.savedState",
       {M::bundleId},
       C::state},
      {"http_storages", "HTTP Storage", "~/Library/HTTPStorages/{match}", {M::bundleId}, C::cache},
      {"webkit", "WebKit Data", "~/Library/WebKit/{match}", {M::bundleId}, C::cache},
      {"cookies", "Cookies", "~/Library/Cookies/{match}.binarycookies", {M::bundleId}, C::cache},
      {"logs", "Logs", "~/Library/Logs/{match}", {M::bundleId, M::appName}, C::logs},
      {"launch_agents", "Launch Agents", "~/Library/LaunchAgents/{match}*.plist", {M::bundleId}, C::system},
      {"application_scripts",
       "Application Scripts",
       "~/Library/Application Scripts/{match}",
       {M::bundleId},
       C::appData},
      {"diagnostic_reports", "Crash Reports", "~/Library/Logs/DiagnosticReports/{match}*.ips", {M::appName}, C::logs},
      {"crash_reporter",
       "Crash Reporter Preferences",
       "~/Library/Application Support/CrashReporter/{match}*.plist",
       {M::appName},
       C::preferences},
      {"synced_preferences",
       "Synced Preferences",
       "~/Library/SyncedPreferences/{match}.plist",
       {M::bundleId},
       C::preferences},
  };
}

std::vector<LeftoverLocation> linuxLeftoverLocations() {
  using M = MatchStrategy;
  using C = LeftoverCategory;
  return {
      {"flatpak_data", "App container", "~/.var/app/{match}", {M::bundleId}, C::container},
      {"config", "Settings", "~/.config/{match}", {M::bundleId, M::appName}, C::preferences},
      {"data", "App data", "~/.local/share/{match}", {M::bundleId, M::appName}, C::appData},
      {"cache", "Caches", "~/.cache/{match}", {M::bundleId, M::appName}, C::cache},
      {"state", "State and logs", "~/.local/state/{match}", {M::bundleId, M::appName}, C::state},
      {"autostart", "Autostart entry", "~/.config/autostart/{match}.desktop", {M::bundleId}, C::system},
      {"menu_entry", "Menu entry", "~/.local/share/applications/{match}.desktop", {M::bundleId}, C::system},
      {"snap_data", "Snap data", "~/snap/{match}", {M::snapName}, C::container},
  };
}

std::vector<std::string> linuxNameAliases(const std::string& appName) {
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

std::vector<AppOverride> appOverrides() {
  return {
      {"com.docker.docker", {"Docker Desktop", "Docker"}, {}, {"containers"}},
      {"com.spotify.client", {"Spotify"}, {}, {}},
      {"com.tinyspeck.slackmacgap", {"Slack"}, {}, {}},
      {"com.microsoft.VSCode", {"Code", "Visual Studio Code", "VSCode"}, {}, {}},
      {"ru.keepcoder.Telegram", {"Telegram"}, {}, {}},
      {"ph.telegra.Telegraph", {"Telegram", "Telegraph"}, {}, {}},
  };
}

}  // namespace bm
