#pragma once

#include <array>

namespace bm {

// The pages of the main window. overview and caches are requests that the
// window turns at once into a page plus a flag.
enum class BMSection { today, findings, cleanup, apps, activity, overview, caches };

inline constexpr std::array<BMSection, 7> allBMSections = {
    BMSection::today,    BMSection::findings, BMSection::cleanup, BMSection::apps,
    BMSection::activity, BMSection::overview, BMSection::caches,
};

}  // namespace bm
