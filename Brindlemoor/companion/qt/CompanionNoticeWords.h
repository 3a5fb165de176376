#pragma once

#include <QCoreApplication>
#include <string>

#include "companion/CompanionTexts.h"
#include "disk/DepartedApp.h"

namespace bm {

// The title and body of a companion notification.
struct NotificationText {
  std::string title;
  std::string body;
  bool operator==(const NotificationText&) const = default;
};

// The companion's notifications, worded in one translation context.
class CompanionNoticeWords {
  Q_DECLARE_TR_FUNCTIONS(CompanionNoticeWords)

 public:
  // "Your week: +2.1 GB", "Mostly Downloads (+1.5 GB). Nothing unusual."
  static NotificationText digest(const WeeklyDigest& digest);
  // "8.2 GB left on Data", "At this pace that’s about 5 days. …"
  static NotificationText lowDisk(const LowDiskNotice& notice);
  // "PhotoTool went to the Trash" / "PhotoTool was removed", and what it left.
  static NotificationText leftovers(const DepartedApp& app);
};

}  // namespace bm
