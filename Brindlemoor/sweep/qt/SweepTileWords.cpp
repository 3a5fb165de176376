/*
 * Gives the Sweep's tiles their translated words. Live tiles and recorded ones both get their
 * heading from groupTitle, so the two can't drift apart, and groupTitle falls back on
 * reclaimGroupText for groups without a heading of their own.
 */
#include "sweep/qt/SweepTileWords.h"

#include "vault/JournalLabels.h"

namespace bm {

QString SweepTileWords::reclaimGroupText(SweepTile::ReclaimGroup group) {
  using Group = SweepTile::ReclaimGroup;
  // There is no default case, so a compiler that checks enum switches can point out a new group.
  // Until it has a case, such a group would read as the Trash text below.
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

namespace {

// Three groups have a longer heading here; the others reuse the plain name, so models gives "AI
// models you can re-download".
QString groupTitle(SweepTile::ReclaimGroup group) {
  using Group = SweepTile::ReclaimGroup;
  switch (group) {
    case Group::developer:
      return SweepTileWords::tr("Build products & tool caches");
    case Group::appCaches:
      return SweepTileWords::tr("App caches that rebuild themselves");
    case Group::installers:
      return SweepTileWords::tr("Installers for apps you already installed");
    case Group::models:
    case Group::redownloads:
    case Group::leftovers:
    case Group::trash:
      break;
  }
  // The rest are titled by their plain names.
  return SweepTileWords::reclaimGroupText(group);
}

}  // namespace

QString SweepTileWords::title(const SweepTile& tile) {
  return groupTitle(tile.reclaimGroup());
}

QString SweepTileWords::recordedTitle(const std::string& stored) {
  using Group = SweepTile::ReclaimGroup;
  const StoredLabel read = readJournalLabel(stored);
  // Text that holds no label, or a label that names no tile group, drops out of the switch and is
  // returned as stored.
  if (read.label) switch (*read.label) {
      case JournalLabel::developer:
        return groupTitle(Group::developer);
      case JournalLabel::appCaches:
        return groupTitle(Group::appCaches);
      case JournalLabel::installers:
        return groupTitle(Group::installers);
      case JournalLabel::redownloads:
        return groupTitle(Group::redownloads);
      case JournalLabel::models:
        return groupTitle(Group::models);
      case JournalLabel::leftovers:
        return groupTitle(Group::leftovers);
      default:
        break;
    }
  return QString::fromStdString(stored);
}

QString SweepTileWords::leftoversMatchText(SweepTile::LeftoversMatch match) {
  switch (match) {
    case SweepTile::LeftoversMatch::byAppId:
      return tr("matched by app ID, never by name");
    case SweepTile::LeftoversMatch::byRecordedName:
      return tr("matched by a recorded name, never a guess");
    case SweepTile::LeftoversMatch::byEither:
      break;
  }
  return tr("matched by app ID or a recorded name, never a guess");
}

QString SweepTileWords::commaList(const std::vector<std::string>& names) {
  QStringList list;
  for (const std::string& name : names) list << QString::fromStdString(name);
  return list.join(QStringLiteral(", "));
}

QString SweepTileWords::nameList(const std::vector<std::string>& names) {
  // An empty list must stop here, since back() and end() - 1 below need an element.
  if (names.size() < 2) return commaList(names);
  // For A, B and C the first part is "A, B" and the last name is "C", giving "A, B and C".
  return tr("%1 and %2").arg(commaList({names.begin(), names.end() - 1}), QString::fromStdString(names.back()));
}

}  // namespace bm
