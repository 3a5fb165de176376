#pragma once

#include <QObject>
#include <cstdint>

namespace bm {

class PreferenceStore;

// Whether the companion will speak up at 10 GB free: the tray companion and
// its low-disk notification both on. Follows the two preferences.
class LowDiskNoticeSetting : public QObject {
  Q_OBJECT

 public:
  static constexpr const char* companionKey = "companion.tray";
  static constexpr const char* lowDiskKey = "companion.notify.lowDisk";

  explicit LowDiskNoticeSetting(PreferenceStore& preferences, QObject* parent = nullptr);
  ~LowDiskNoticeSetting() override;

  bool isOn() const;

 signals:
  void changed();

 private:
  PreferenceStore& preferences_;
  uint64_t observer_;
};

}  // namespace bm
