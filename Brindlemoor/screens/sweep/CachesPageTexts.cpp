#include "screens/sweep/CachesPageTexts.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "base/ByteFormat.h"
#include "disk/StorageReport.h"

namespace bm::cachesPage {

QString idleMessage(size_t catalogCount) {
  return QString::number(catalogCount) +
         QString::fromUtf8(
             " caches the catalog knows \u2014 browsers, chat apps, developer tools. Sweep, or measure just these "
             "now: it reads sizes only and takes a few seconds.");
}

QString tickedLine(size_t tickedCount, uint64_t tickedBytes) {
  return QStringLiteral("%1 %2 ticked \u00b7 %3")
      .arg(static_cast<long long>(tickedCount))
      .arg(tickedCount == 1 ? QStringLiteral("group") : QStringLiteral("groups"))
      .arg(QString::fromStdString(formatByteCount(tickedBytes)));
}

std::optional<QString> feltNote(const std::vector<Target>& selected) {
  std::vector<const Target*> felt;
  for (const Target& t : selected)
    if (t.isFeltOnce()) felt.push_back(&t);
  if (felt.empty()) return std::nullopt;
  QStringList names;
  for (size_t i = 0; i < felt.size() && i < 3; ++i) names << QString::fromStdString(felt[i]->title);
  QString note = names.join(QStringLiteral(", "));
  if (felt.size() >= 4) note += QStringLiteral(" and %1 more").arg(felt.size() - 3);
  return note + QStringLiteral(" will re-download or sign you out once. Quitting those apps first makes it quicker.");
}

std::vector<StorageBarPiece> storagePieces(const std::optional<StorageReport>& report) {
  StorageBarInputs inputs;
  inputs.storage = report ? &*report : nullptr;
  return storageBarPieces(inputs);
}

uint64_t freeNow(const std::optional<StorageReport>& report) {
  return report ? report->importantAvailable : 0;
}

std::vector<GroupSection> groupSections(const std::vector<Target>& worthClearing) {
  std::vector<GroupSection> sections;
  for (BMCacheGroup group : allCacheGroups) sections.push_back({group, {}});
  for (const Target& t : worthClearing) sections[static_cast<size_t>(rawValue(cacheGroupOf(t)))].second.push_back(t);
  for (GroupSection& section : sections) sortTargetsLargestFirst(section.second);
  std::erase_if(sections, [](const GroupSection& s) { return s.second.empty(); });
  return sections;
}

QString groupTitle(BMCacheGroup group) {
  switch (group) {
    case BMCacheGroup::browsers:
      return QStringLiteral("Browsers");
    case BMCacheGroup::messaging:
      return QStringLiteral("Messaging & meetings");
    case BMCacheGroup::developer:
      return QStringLiteral("Developer");
    case BMCacheGroup::media:
      return QStringLiteral("Media & entertainment");
    case BMCacheGroup::system:
      return QStringLiteral("System & apps");
    case BMCacheGroup::other:
      break;
  }
  return QStringLiteral("Everything else");
}

std::vector<Target> rebuildingTargets(const std::vector<Target>& worthClearing) {
  std::vector<Target> out;
  std::copy_if(worthClearing.begin(), worthClearing.end(), std::back_inserter(out),
               [](const Target& t) { return t.rebuildsItself(); });
  return out;
}

BMVerdict rowVerdict(const Target& target) {
  if (target.riskTier == RiskTier::irreplaceable) return BMVerdict::protectedItem;
  return verdictOf(target.comesBack);
}

bool showsSweepSwitch(const Target& target) {
  return target.shelf.has_value();
}

QString sweepSwitchHelp(bool inSweep) {
  return inSweep ? QStringLiteral("Every Sweep includes it. Switch off to leave it out.")
                 : QString::fromUtf8("Left out of every Sweep \u2014 you can still clean it here.");
}

QString measuringMessage(const QString& message) {
  return message.isEmpty() ? QStringLiteral("Reading sizes only. Nothing is moved.") : message;
}

double measuringFraction(double progress) {
  if (!(progress > 0)) return 0;  // also NaN
  return std::min(progress, 1.0);
}

}  // namespace bm::cachesPage
