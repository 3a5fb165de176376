#pragma once

#include <set>
#include <string>

namespace bm {

class PreferenceStore;

// The left-behind apps the user keeps for a reinstall: their lower-cased app
// IDs, as the Apps screen stores them. The Sweep leaves them out too.
inline constexpr const char* kKeptLeftBehindKey = "BMAppsKeptLeftovers";

// An array of strings; anything else reads as nothing kept.
std::set<std::string> readKeptLeftBehind(const PreferenceStore& preferences);

}  // namespace bm
