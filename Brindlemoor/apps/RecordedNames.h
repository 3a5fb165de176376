#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "apps/AppFolders.h"
#include "apps/SeenApps.h"

namespace bm {

// Whether installed software answering to `name` (folded) may call itself
// `written`: the same name, or the name followed by "-", "_" or "." and more
// ("baloo" answers to "baloo-kf5" and "baloo_file", "ibus" to "ibus-setup").
bool answersToName(std::string_view written, std::string_view name);

// Which of `names` (folded) something installed on the system also answers
// to, so that a folder of that name may be its: an installed package of
// dpkg's database (its name, or a component of one of its files' paths), a
// program, library or data folder of the system (/usr/bin, /usr/lib,
// /usr/share and the like, whatever package manager put it there), a
// Flatpak, or a desktop entry of the system, the snaps, a Flatpak
// installation or the user (its file name, name, program or window class;
// hidden entries too). A user's entry whose program is `ignoredProgram` or
// is gone answers to nothing. Read without running anything.
std::unordered_set<std::string> namesInstalledSoftwareAnswersTo(const AppFolders& folders,
                                                                const std::unordered_set<std::string>& names,
                                                                const std::stop_token& stop);

// The most folder entries, and how deep below the home, one look for
// recorded AppImages reads.
inline constexpr size_t kAppImageSearchEntries = 100000;
inline constexpr int kAppImageSearchDepth = 5;

// Which of the recorded AppImages still lie in the home (their indexes in
// `apps`): a regular file under the recorded file name, or an AppImage of
// the same identifier (a newer version), in a folder of the home that is
// not hidden, at most kAppImageSearchDepth folders deep, read breadth first
// within kAppImageSearchEntries entries and without following links. When
// the look ends before it read every such folder, every app it did not find
// counts as found: it may lie in what was not read.
std::unordered_set<size_t> appImagesStillInHome(const std::string& home, const std::vector<const SeenApp*>& apps,
                                                const std::stop_token& stop,
                                                size_t mostEntries = kAppImageSearchEntries);

}  // namespace bm
