#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace bm {

// Whether the Trash is being emptied or a Put Back runs, and who waits on the
// emptying. Part of SweepModel, which drives it and relays its signals.
class SweepTrashWork : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isEmptyingTrash READ isEmptyingTrash NOTIFY isEmptyingTrashChanged)
  Q_PROPERTY(bool isPuttingBack READ isPuttingBack NOTIFY isPuttingBackChanged)

 public:
  // Gets nothing when the emptying worked, else the failure line.
  using EmptyingDone = std::function<void(const std::optional<std::string>&)>;

  explicit SweepTrashWork(QObject* parent = nullptr) : QObject(parent) {}

  bool isEmptyingTrash() const { return !emptyingWaiting_.empty(); }
  bool isPuttingBack() const { return puttingBack_ > 0; }

  void putBackStarted();
  void putBackEnded();
  // `done` waits on the emptying; true when none ran, so the caller starts one.
  bool joinEmptying(EmptyingDone done);
  // The emptying ended: every caller waiting on it gets `failure`.
  void emptyingEnded(const std::optional<std::string>& failure);

 signals:
  void isEmptyingTrashChanged();
  void isPuttingBackChanged();

 private:
  // Callers of the emptying that runs: one emptying at a time, later callers
  // get its answer.
  std::vector<EmptyingDone> emptyingWaiting_;
  int puttingBack_ = 0;
};

}  // namespace bm
