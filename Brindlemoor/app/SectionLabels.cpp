/*
 * Gives each section its title and symbol, and answers questions about sidebar rows by searching
 * sidebarSections, so reordering that array moves the rows and the arrow steps together.
 */
#include "app/SectionLabels.h"

#include <QCoreApplication>

namespace bm {

SectionLabel sectionLabel(BMSection section) {
  switch (section) {
    case BMSection::today:
      return {QCoreApplication::translate("SectionLabels", "Today"), "arrow.clockwise"};
    case BMSection::findings:
      return {QCoreApplication::translate("SectionLabels", "Space Map"), "smallcircle.circle"};
    case BMSection::cleanup:
      return {QCoreApplication::translate("SectionLabels", "Cleanup"), "sparkle"};
    case BMSection::apps:
      return {QCoreApplication::translate("SectionLabels", "Apps"), "square.grid.2x2"};
    case BMSection::activity:
      return {QCoreApplication::translate("SectionLabels", "Activity"), "clock.arrow.circlepath"};
    case BMSection::overview:
      return {QCoreApplication::translate("SectionLabels", "Storage"), "internaldrive"};
    case BMSection::caches:
      return {QCoreApplication::translate("SectionLabels", "Catalog"), "shippingbox"};
  }
  // Reached only by a value that matches no case; title and symbol are then empty.
  return {};
}

std::optional<int> sidebarPosition(BMSection section) {
  for (size_t i = 0; i < sidebarSections.size(); ++i)
    if (sidebarSections[i] == section) return static_cast<int>(i);
  return std::nullopt;
}

std::optional<BMSection> sidebarStep(BMSection section, int step) {
  const std::optional<int> position = sidebarPosition(section);
  if (!position) return std::nullopt;
  const int count = static_cast<int>(sidebarSections.size());
  // The remainder keeps the sign of its left side, so count is added before the second one. With
  // five rows, step -1 from row 0 gives (-1 + 5) % 5 = 4, the last row, and +1 from row 4 gives 0.
  return sidebarSections[static_cast<size_t>(((*position + step) % count + count) % count)];
}

// Both replacements are sidebar rows, so sidebarPosition finds a row for them.
BMSection restingSection(BMSection section) {
  if (section == BMSection::overview) return BMSection::today;
  if (section == BMSection::caches) return BMSection::cleanup;
  return section;
}

}  // namespace bm
