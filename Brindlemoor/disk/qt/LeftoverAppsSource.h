#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace bm {

// What the leftovers card shows of the departed apps that the companion keeps
// track of; the companion implements it and emits changed() whenever its
// departed apps or its watching change.
class LeftoverAppsSource : public QObject {
  Q_OBJECT

 public:
  // The most recently departed app whose leftovers were found and measure
  // more than 0 bytes.
  struct LeftoverApp {
    QString title;  // the title of its leftovers message: "PhotoTool went to the Trash"
    uint64_t bytes = 0;
    int64_t places = 0;
    // Its folders were matched by a name recorded for it (an AppImage).
    bool byRecordedName = false;
    bool operator==(const LeftoverApp&) const = default;
  };

  using QObject::QObject;

  virtual std::optional<LeftoverApp> leftoverApp() const = 0;
  // The disk watcher runs.
  virtual bool isWatching() const = 0;

 signals:
  void changed();
};

}  // namespace bm
