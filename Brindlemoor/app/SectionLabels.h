#pragma once

#include <QString>
#include <array>
#include <optional>

#include "base/BMSection.h"

namespace bm {

// A section's row title and symbol in the sidebar.
struct SectionLabel {
  QString title;
  QString symbol;
};
SectionLabel sectionLabel(BMSection section);

// The sidebar's rows, top to bottom (Cleanup before Space Map).
inline constexpr std::array<BMSection, 5> sidebarSections = {
    BMSection::today, BMSection::cleanup, BMSection::findings, BMSection::apps, BMSection::activity,
};

// The row of a section; nothing for the two request sections.
std::optional<int> sidebarPosition(BMSection section);

// The section an arrow key moves to (`step` +1 down, -1 up, wrapping);
// nothing while the section is not a row.
std::optional<BMSection> sidebarStep(BMSection section, int step);

// The section a request turns into (overview → today, caches → cleanup).
BMSection restingSection(BMSection section);

}  // namespace bm
