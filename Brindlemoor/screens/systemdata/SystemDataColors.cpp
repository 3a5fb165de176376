/*
 * Gives each kind of System Data part the colour that stands for it. Snapshots are the one kind
 * without a colour, so isHatched() is true exactly where systemDataTint() returns nothing, and the
 * two must change together.
 */
#include "screens/systemdata/SystemDataColors.h"

#include "kit/BMPalette.h"

namespace bm {

bool isHatched(SystemDataPart::Kind kind) {
  return kind == SystemDataPart::Kind::snapshots;
}

std::optional<BMAdaptiveColor> systemDataTint(SystemDataPart::Kind kind) {
  using Kind = SystemDataPart::Kind;
  switch (kind) {
    case Kind::snapshots:
      return std::nullopt;
    case Kind::operatingSystem:
      return BMPalette::storageSystem();
    case Kind::virtualMemory:
      return BMPalette::toneSlate();
    case Kind::startup:
      return BMPalette::toneSlateDeep();
    case Kind::developerTools:
      return BMPalette::lilac();
    case Kind::updates:
      return BMPalette::tonePeriwinkle();
    case Kind::systemCaches:
      return BMPalette::toneJade();
    case Kind::sharedLibrary:
      return BMPalette::toneMist();
    case Kind::otherAccounts:
      return BMPalette::toneSteel();
    // Leaves the switch for the translucent line colour returned below.
    case Kind::unexplained:
      break;
  }
  return BMPalette::lineNineTenths(0.22);
}

}  // namespace bm
