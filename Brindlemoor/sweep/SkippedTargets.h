#pragma once

#include <set>
#include <string>

namespace bm {

class PreferenceStore;

// The catalogue targets left out of every sweep, kept under
// "bm.sweep.skippedTargets" as the identifiers in ascending order joined
// with "," (the empty set as the empty text; the key is never removed).
// Every change is a read-modify-write of the whole set through these two.
inline constexpr const char* kSkippedTargetsKey = "bm.sweep.skippedTargets";

// Splits at every ","; empty pieces are dropped, the others kept exactly
// (no trimming, case kept).
std::set<std::string> parseTargetList(const std::string& text);

// A missing value, or one that is not text, is the empty set.
std::set<std::string> loadSkippedTargets(const PreferenceStore& store);
void saveSkippedTargets(const std::set<std::string>& ids, PreferenceStore& store);

}  // namespace bm
