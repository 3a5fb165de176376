#include "sweep/qt/SweepTileWords.h"

namespace bm {

QString SweepTileWords::reclaimGroupText(SweepTile::ReclaimGroup group) {
  using Group = SweepTile::ReclaimGroup;
  switch (group) {
    case Group::developer:
      return tr("Developer junk");
    case Group::appCaches:
      return tr("App caches");
    case Group::installers:
      return tr("Installers already used");
    case Group::models:
      return tr("AI models you can re-download");
    case Group::redownloads:
      return tr("Downloads apps fetch again");
    case Group::leftovers:
      return tr("Leftovers of removed apps");
    case Group::trash:
      break;
  }
  return tr("Already in your Trash");
}

}  // namespace bm
