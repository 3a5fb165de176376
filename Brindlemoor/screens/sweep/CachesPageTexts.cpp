/*
 * Turns targets, byte counts, progress and errors into the wording, order and figures that the
 * caches page shows. The functions keep no state and touch no widgets. groupSections() and
 * rebuildingTargets() feed the table, feltNote() the confirmation sheet, and storagePieces() and
 * freeNow() the result view.
 */
#include "screens/sweep/CachesPageTexts.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

#include "base/ByteFormat.h"
#include "disk/StorageReport.h"
#include "screens/sweep/SweepWords.h"

namespace bm::cachesPage {

QString idleMessage(size_t catalogCount) {
  return SweepWords::tr(
             "%1 caches the catalog knows \u2014 browsers, chat apps, developer tools. Sweep, or measure "
             "just these now: it reads sizes only and takes a few seconds.")
      .arg(catalogCount);
}

QString failureSentence(const QString& error) {
  // The sentence adds its own full stop after the error, so those at the end are cut: " disk full.
  // " becomes "disk full". An error made up of full stops ends as an empty string, which stops the
  // loop.
  QString said = error.trimmed();
  while (said.endsWith('.')) said.chop(1);
  return SweepWords::tr(
             "Brindlemoor couldn’t finish — %1. Check that the folder it names is yours and opens in "
             "Files, then try again.")
      .arg(said);
}

QString tickedLine(size_t tickedCount, uint64_t tickedBytes) {
  // tr() takes the number for %n as an int and picks the plural form by it; %1 is filled
  // afterwards.
  const int groups = static_cast<int>(tickedCount);
  return SweepWords::tr("%n group(s) ticked \u00b7 %1", nullptr, groups)
      .arg(QString::fromStdString(formatByteCount(tickedBytes)));
}

std::optional<QString> feltNote(const std::vector<Target>& selected) {
  std::vector<const Target*> felt;
  for (const Target& t : selected)
    if (t.isFeltOnce()) felt.push_back(&t);
  if (felt.empty()) return std::nullopt;
  QStringList names;
  // Names at most three targets and counts the rest: five give three names "and 2 more".
  for (size_t i = 0; i < felt.size() && i < 3; ++i) names << QString::fromStdString(felt[i]->title);
  QString note = names.join(QStringLiteral(", "));
  if (felt.size() >= 4) note += " " + SweepWords::tr("and %1 more").arg(felt.size() - 3);
  return SweepWords::tr("%1 will re-download or sign you out once. Quitting those apps first makes it quicker.")
      .arg(note);
}

std::vector<StorageBarPiece> storagePieces(const std::optional<StorageReport>& report) {
  StorageBarInputs inputs;
  // Points into the caller's report, so the inputs must not outlive this call.
  inputs.storage = report ? &*report : nullptr;
  return storageBarPieces(inputs);
}

uint64_t freeNow(const std::optional<StorageReport>& report) {
  return report ? report->available : 0;
}

std::vector<GroupSection> groupSections(const std::vector<Target>& worthClearing) {
  std::vector<GroupSection> sections;
  for (BMCacheGroup group : allCacheGroups) sections.push_back({group, {}});
  // The group's raw value serves as the index, so allCacheGroups must list the groups in raw value
  // order from 0 without gaps. Empty sections are erased after this loop, because erasing them
  // earlier would shift the indexes.
  for (const Target& t : worthClearing) sections[static_cast<size_t>(rawValue(cacheGroupOf(t)))].second.push_back(t);
  for (GroupSection& section : sections) sortTargetsLargestFirst(section.second);
  std::erase_if(sections, [](const GroupSection& s) { return s.second.empty(); });
  return sections;
}

QString groupTitle(BMCacheGroup group) {
  switch (group) {
    case BMCacheGroup::browsers:
      return SweepWords::tr("Browsers");
    case BMCacheGroup::messaging:
      return SweepWords::tr("Messaging & meetings");
    case BMCacheGroup::developer:
      return SweepWords::tr("Developer");
    case BMCacheGroup::media:
      return SweepWords::tr("Media & entertainment");
    case BMCacheGroup::system:
      return SweepWords::tr("System & apps");
    case BMCacheGroup::other:
      break;
  }
  return SweepWords::tr("Everything else");
}

std::vector<Target> rebuildingTargets(const std::vector<Target>& worthClearing) {
  std::vector<Target> out;
  std::copy_if(worthClearing.begin(), worthClearing.end(), std::back_inserter(out),
               [](const Target& t) { return t.rebuildsItself(); });
  return out;
}

BMVerdict rowVerdict(const Target& target) {
  // Tested first, so an irreplaceable target stays protected whatever its comesBack says.
  if (target.riskTier == RiskTier::irreplaceable) return BMVerdict::protectedItem;
  if (target.comesBack != ComesBack::goneForGood) return verdictOf(target.comesBack);
  // A row is never "Yours — look first": what goes for good (past logs) is
  // judged by its tier, else its risk, as every catalogue row once was.
  if (target.riskTier == RiskTier::rebuildsInstantly) return BMVerdict::rebuilds;
  if (target.riskTier == RiskTier::largeRedownload) return BMVerdict::redownload;
  return target.risk == RiskLevel::safe ? BMVerdict::rebuilds : BMVerdict::redownload;
}

bool showsSweepSwitch(const Target& target) {
  // Decided by whether the target has a shelf; the risk tier is not looked at here.
  return target.shelf.has_value();
}

QString sweepSwitchHelp(bool inSweep) {
  return inSweep ? SweepWords::tr("Every Sweep includes it. Switch off to leave it out.")
                 : SweepWords::tr("Left out of every Sweep \u2014 you can still clean it here.");
}

QString measuringMessage(const QString& message) {
  return message.isEmpty() ? SweepWords::tr("Reading sizes only. Nothing is moved.") : message;
}

double measuringFraction(double progress) {
  // Written as a negated test because each comparison with NaN is false; progress <= 0 would let
  // it through. So -0.2 gives 0, and 1.3 is cut to 1 below.
  if (!(progress > 0)) return 0;  // also NaN
  return std::min(progress, 1.0);
}

}  // namespace bm::cachesPage
