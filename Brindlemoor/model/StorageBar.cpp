/*
 * Splits a volume's capacity into labelled pieces whose bytes add up to the whole. Free space is
 * settled first, then the reserved blocks, and what remains is used space, shared out among apps,
 * home and the rest. Each figure is clamped to what is still left, so measurements that disagree
 * can neither overfill the bar nor wrap the unsigned subtractions.
 */
#include "model/StorageBar.h"

#include <QCoreApplication>
#include <algorithm>

#include "disk/StorageReport.h"

namespace bm {
namespace {

// Looks the label up at run time; callers wrap their literals in QT_TRANSLATE_NOOP with the same
// context so that the translation tools find them.
std::string words(const char* text) {
  return QCoreApplication::translate("StorageBar", text).toStdString();
}

}  // namespace

std::vector<StorageBarPiece> storageBarPieces(const StorageBarInputs& in) {
  std::vector<StorageBarPiece> pieces;
  if (!in.storage || in.storage->totalCapacity == 0) return pieces;
  const StorageReport& report = *in.storage;
  const uint64_t available = std::min(report.totalCapacity, report.available);
  // Blocks kept back for root count as used in the volume's figures but hold
  // no one's files: they get a piece of their own instead of swelling System.
  const uint64_t reserved = std::min(report.reservedBytes, report.totalCapacity - available);
  const uint64_t used = report.totalCapacity - available - reserved;

  if (!in.hasScanned && !in.hasSavedHome) {
    if (used > 0) pieces.push_back({words(QT_TRANSLATE_NOOP("StorageBar", "Used")), used, StoragePieceRole::home});
  } else {
    const bool fromSaved = !in.hasScanned && in.hasSavedHome;
    const bool truncated = in.hasScanned && in.wasTruncated;
    const uint64_t outside = in.outside ? in.outside() : 0;
    const uint64_t appsShown = std::min(in.apps, used);
    const uint64_t outsideShown = std::min(outside, used - appsShown);
    // With 100 used, 30 of apps, 50 outside and a home of 40, room is 20: home is capped at 20 and
    // rest becomes 50, which holds the outside bytes.
    const uint64_t room = used - appsShown - outsideShown;
    // What is taken out of home here turns up in rest, because rest is found by subtraction.
    const uint64_t home = in.home - std::min(in.systemInHome, in.home);
    const uint64_t homeShown = std::min(home, room);
    const bool capped = room < home;
    const uint64_t rest = used - homeShown - appsShown;

    const uint64_t homeBytes = capped ? room : home;
    if ((capped && room > 0) || (!capped && homeShown > 0)) {
      // A truncated scan takes precedence over the other cases, as its home figure is only a lower
      // bound.
      const char* label = truncated               ? QT_TRANSLATE_NOOP("StorageBar", "Your home folder, at least")
                          : (capped || fromSaved) ? QT_TRANSLATE_NOOP("StorageBar", "Your home folder, about")
                                                  : QT_TRANSLATE_NOOP("StorageBar", "Your home folder");
      pieces.push_back({words(label), homeBytes, StoragePieceRole::home});
    }
    if (appsShown > 0)
      pieces.push_back({words(QT_TRANSLATE_NOOP("StorageBar", "Apps")), appsShown, StoragePieceRole::apps});
    if (rest > 0)
      pieces.push_back({words(truncated ? QT_TRANSLATE_NOOP("StorageBar", "System and the unread rest")
                                        : QT_TRANSLATE_NOOP("StorageBar", "System & everything else")),
                        rest, StoragePieceRole::system});
  }
  if (reserved > 0)
    pieces.push_back({words(QT_TRANSLATE_NOOP("StorageBar", "Reserved by the file system")), reserved,
                      StoragePieceRole::reserved, true, false});
  if (available > 0)
    pieces.push_back({words(QT_TRANSLATE_NOOP("StorageBar", "Free")), available, StoragePieceRole::free, false, true});
  return pieces;
}

}  // namespace bm
