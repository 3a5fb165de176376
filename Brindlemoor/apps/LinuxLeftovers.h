#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "apps/AppRecords.h"
#include "apps/LeftoverModel.h"

namespace bm {

class PathPolicy;
class ProgressCallback;

// What a Linux app keeps in the home folder, by its kind:
// - a Flatpak: its folder ~/.var/app/<id>, its autostart and menu entries,
//   all by exact identifier;
// - an AppImage: the settings, data, cache and state folders named after it
//   (a whole name, letter case folded), its menu entry and that entry's icon;
// - a package: those four folders, by identifier and name, read-only;
// - a snap: ~/snap/<name>, read-only.
// A folder that another installed app's name also matches is shown
// read-only ("also used by NAME") and never ticked. The folders the desktop
// shares between apps (~/.config/autostart, ~/.local/share/icons …) never
// match a name. Judged against `paths`, for its home. Reads only; only a stop ends it (CleanerError
// OperationCancelled).
LeftoverScanResult scanLinuxLeftovers(const InstalledApp& app, const std::vector<InstalledApp>& installed,
                                      const PathPolicy& paths, ProgressCallback& progress);

// The readable label of a read-only row.
std::string readOnlyLabel(const std::string& label);

}  // namespace bm
