#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/Target.h"
#include "scan/Verdicts.h"
#include "vault/Refusal.h"

namespace bm {

// "~" for the home folder, "~/rest" below it, the path unchanged otherwise
// (exact, case-sensitive). Every displayed path goes through it.
std::string abbreviateHomePath(std::string_view path, const HomeContext& context);

// The sentence for where a path lies below home and what it is named; none
// when no rule matches.
std::optional<std::string> locationExplanation(std::string_view path, const HomeContext& context);

// The explanation under a home-scan finding, from its facts. A hidden
// folder directly in the home is a program's own, told with what the
// catalogue knows inside it. An item nothing else explains whose owning app
// is known (`owner`, its name) is said to be that app's, not unrecognised.
std::string findingExplanation(std::string_view path, bool isDir, bool isUserData,
                               const std::optional<std::string>& narration, const HomeContext& context,
                               const std::optional<KnownInside>& inside = std::nullopt,
                               const std::optional<std::string>& owner = std::nullopt);

// The second line of a finding row: the folder when the row's title is the
// item's own name, the whole path when a catalogue title stands instead.
std::string findingLocationLine(std::string_view path, const std::optional<std::string>& catalogTitle,
                                const HomeContext& context);

// The same for a finding: its explanation and its row's second line.
std::string plainExplanation(const Finding& finding, const HomeContext& context,
                             const std::optional<std::string>& owner = std::nullopt);
// Why the vault refuses an item, as one sentence beside its "Protected".
std::string refusalExplanation(const Refusal& refusal, bool isDir);
std::string locationLine(const Finding& finding, const HomeContext& context);
// Why the home folder and the folders the system and apps rely on stay:
// they are never moved whole.
std::string neverMovedWholeSentence();
// What a finding is, in a few words: its catalogue title, the place it is,
// or that Brindlemoor doesn't recognise it.
// Whether the path is a swap file Linux uses: the system's, never moved,
// not even by hand while it is in use.
bool isSwapInUse(std::string_view path, const HomeContext& context);
std::string findingKind(const Finding& finding, const HomeContext& context);

// The explanation of a cleanup target by its narration, subtitle, or how it
// comes back.
std::string plainExplanation(const Target& target);

// Display groups of caches, in sort order.
enum class BMCacheGroup { browsers = 0, messaging = 1, developer = 2, media = 3, system = 4, other = 5 };

inline constexpr BMCacheGroup allCacheGroups[] = {BMCacheGroup::browsers,  BMCacheGroup::messaging,
                                                  BMCacheGroup::developer, BMCacheGroup::media,
                                                  BMCacheGroup::system,    BMCacheGroup::other};

std::optional<BMCacheGroup> cacheGroupFromRawValue(int rawValue);
inline int rawValue(BMCacheGroup group) {
  return static_cast<int>(group);
}

// The group of the All caches page a target's row declares.
BMCacheGroup cacheGroupOf(const Target& target);

// The last component of a path ("" for "/").
std::string lastPathComponent(std::string_view path);

}  // namespace bm
