#pragma once

#include <QDBusConnection>
#include <memory>

#include "model/FolderPicker.h"

namespace bm {

// Folder panels through the desktop's own folder chooser (the file chooser
// portal) where the session has one; `fallback` (Qt's folder dialog)
// elsewhere, or when the portal cannot be asked. `bus` is the session bus
// but for tests.
class PortalFolderPicker final : public FolderPicker {
 public:
  explicit PortalFolderPicker(std::shared_ptr<FolderPicker> fallback,
                              QDBusConnection bus = QDBusConnection::sessionBus());
  void pickFolder(const FolderPanel& panel, Completion done) override;

 private:
  std::shared_ptr<FolderPicker> fallback_;
  QDBusConnection bus_;
  unsigned requests_ = 0;
};

}  // namespace bm
