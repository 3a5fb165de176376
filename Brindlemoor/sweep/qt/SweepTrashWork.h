#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Trash.h"

namespace bm {

class PutBackQueue;

// Why an emptying left the Trash not empty: the first thing that stayed (its
// path as the screens show it) and how many more did, which the screen
// words, or a sentence worded already (why it may not empty now, a failure of
// the job itself).
struct EmptyingFailure {
  std::optional<TrashEmptyError> stayed;
  QString text;
  size_t moreStayed = 0;

  // What to show: what stayed and what to do, or the worded sentence.
  QString sentence() const;
};

// Whether the Trash is being emptied or a Put Back runs, why it may not be
// emptied now, and who waits on the emptying. Part of SweepModel, which drives it and relays its signals.
class SweepTrashWork : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isEmptyingTrash READ isEmptyingTrash NOTIFY isEmptyingTrashChanged)
  Q_PROPERTY(bool isPuttingBack READ isPuttingBack NOTIFY isPuttingBackChanged)
  Q_PROPERTY(std::optional<QString> emptyTrashRefusal READ emptyTrashRefusal NOTIFY emptyTrashRefusalChanged)

 public:
  // Gets nothing when the emptying worked, else why it did not.
  using EmptyingDone = std::function<void(const std::optional<EmptyingFailure>&)>;

  explicit SweepTrashWork(QObject* parent = nullptr) : QObject(parent) {}

  bool isEmptyingTrash() const { return !emptyingWaiting_.empty(); }
  bool isPuttingBack() const { return puttingBack_ > 0; }
  // A Put Back of the work center runs, this Sweep's or another page's:
  // emptying would delete what it is bringing back. Nothing when it may.
  const std::optional<QString>& emptyTrashRefusal() const { return emptyTrashRefusal_; }

  // Follows the Put Backs of the run's work center.
  void followPutBacks(PutBackQueue& putBacks);

  void putBackStarted();
  void putBackEnded();
  // `done` waits on the emptying; true when none ran, so the caller starts one.
  bool joinEmptying(EmptyingDone done);
  // The emptying ended: every caller waiting on it gets `failure`.
  void emptyingEnded(const std::optional<EmptyingFailure>& failure);

 signals:
  void isEmptyingTrashChanged();
  void isPuttingBackChanged();
  void emptyTrashRefusalChanged();

 private:
  // Callers of the emptying that runs: one emptying at a time, later callers
  // get its answer.
  std::vector<EmptyingDone> emptyingWaiting_;
  int puttingBack_ = 0;
  std::optional<QString> emptyTrashRefusal_;
};

}  // namespace bm
