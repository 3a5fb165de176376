/*
 * Holds the one folder picker shared across the process, read and replaced under a mutex. Until
 * another is installed, a fallback reports every request as cancelled.
 */
#include "model/FolderPicker.h"

#include <QCoreApplication>
#include <QTimer>
#include <mutex>

namespace bm {
namespace {

class CancellingPicker final : public FolderPicker {
 public:
  void pickFolder(const FolderPanel&, Completion done) override {
    // Queued on the event loop, so `done` runs only after pickFolder has returned.
    QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] { done(std::nullopt); });
  }
};

std::mutex pickerMutex;
std::shared_ptr<FolderPicker>& installedPicker() {
  static std::shared_ptr<FolderPicker> picker = std::make_shared<CancellingPicker>();
  return picker;
}

}  // namespace

std::shared_ptr<FolderPicker> FolderPicker::current() {
  std::lock_guard lock(pickerMutex);
  return installedPicker();
}

void FolderPicker::setCurrent(std::shared_ptr<FolderPicker> picker) {
  std::lock_guard lock(pickerMutex);
  // Null brings the cancelling picker back.
  installedPicker() = picker ? std::move(picker) : std::make_shared<CancellingPicker>();
}

}  // namespace bm
