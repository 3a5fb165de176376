/*
 * Words the companion's digest, low-disk and leftovers notifications. Each builder gathers
 * translated sentences with the sizes already formatted as text, then joins them into one body
 * under a title. The work is done in QString, because tr() and its placeholders need it, and the
 * result leaves as UTF-8. Nothing is kept between calls.
 */
#include "companion/qt/CompanionNoticeWords.h"

#include <QStringList>
#include <algorithm>
#include <limits>

#include "base/ByteFormat.h"
#include "disk/qt/GrowthWords.h"

namespace bm {
namespace {

QString text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

QString delta(int64_t bytes) {
  return text(signedByteDeltaText(bytes));
}

// A count as Qt's plurals take it.
int count(int64_t n) {
  // Qt takes a plural count as an int, so a negative count becomes 0 and one beyond the int range
  // is held at the maximum instead of wrapping.
  return static_cast<int>(std::clamp<int64_t>(n, 0, std::numeric_limits<int>::max()));
}

// The sentences are joined by one space, so each has to carry its own full stop. An empty list
// gives an empty body.
NotificationText notification(const QString& title, const QStringList& lines) {
  return {title.toStdString(), lines.join(u' ').toStdString()};
}

}  // namespace

NotificationText CompanionNoticeWords::digest(const WeeklyDigest& digest) {
  QStringList lines;
  // The check for an empty list guards front(); without a named folder the lead sentence is simply
  // left out.
  if (digest.lead == WeeklyDigest::Lead::mostly && !digest.named.empty()) {
    const GrowthContributor& first = digest.named.front();
    // Both values go into one arg() call, which replaces in a single pass, so a label that itself
    // contains "%2" is not taken for a placeholder.
    lines << tr("Mostly %1 (%2).").arg(text(first.label), delta(first.delta));
  } else if (digest.lead == WeeklyDigest::Lead::biggest) {
    QStringList names;
    for (const GrowthContributor& c : digest.named) names << text(c.label) + " " + delta(c.delta);
    lines << tr("Biggest: %1.").arg(names.join(", "));
  }
  switch (digest.compared) {
    case WeeklyDigest::Compared::usual:
      lines << tr("Nothing unusual.");
      break;
    case WeeklyDigest::Compared::moreThanUsual:
      lines << tr("More than usual \u2014 a typical week here is %1.").arg(delta(digest.typicalWeek));
      break;
    case WeeklyDigest::Compared::unknown:
      // The hint stands in only when no lead sentence was made, which keeps the body from being
      // empty.
      if (lines.isEmpty()) lines << tr("Sweep now and then to see which folders grew.");
      break;
  }
  return notification(tr("Your week: %1").arg(delta(digest.bytes)), lines);
}

NotificationText CompanionNoticeWords::lowDisk(const LowDiskNotice& notice) {
  QStringList lines;
  if (notice.pace) lines << tr("At this pace that\u2019s %1.").arg(GrowthWords::about(*notice.pace));
  // Zero gets its own sentence, so the notice does not offer to bring back nothing.
  if (notice.canComeBack == 0)
    lines << tr("Open Brindlemoor to see what can come back safely.");
  else
    lines << tr("%1 can come back safely.").arg(text(formatByteCount(notice.canComeBack)));
  return notification(tr("%1 left on %2").arg(text(formatByteCount(notice.freeBytes)), text(notice.volumeName)), lines);
}

NotificationText CompanionNoticeWords::leftovers(const DepartedApp& app) {
  const QString name = text(app.name);
  const QString size = text(formatByteCount(app.bytes));
  // An unknown answer counts as not in the Trash, so the text then says only that the app was
  // removed.
  if (app.wentToTrash.value_or(false))
    return notification(
        tr("%1 went to the Trash").arg(name),
        {tr("It left %1 behind in %n place(s). Want to look before you empty the Trash?", nullptr, count(app.places))
             .arg(size)});
  return notification(
      tr("%1 was removed").arg(name),
      {tr("It left %1 behind in %n place(s). Want to look at them?", nullptr, count(app.places)).arg(size)});
}

}  // namespace bm
