#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "base/Uuid.h"

namespace bm {

class WorkCenter;

// The order of Put Back jobs: those of one journal entry run one after
// another, whoever asks for them (the Activity feed, a result card), so that
// no run reaches for an item that an earlier one is moving; a run starts at
// once when no Put Back of its entry runs, else after those asked for before
// it. Runs of different entries do not wait for each other. Main thread only.
class PutBackQueue : public QObject {
  Q_OBJECT

 public:
  // `run` starts the Put Back and calls `finished` once when it is done.
  using Run = std::function<void(std::function<void()> finished)>;

  explicit PutBackQueue(QObject* parent = nullptr) : QObject(parent) {}

  // The queue of the Put Backs shown in `center` (its child, made on first
  // use): every caller that shows its Put Back there waits its turn here.
  static PutBackQueue& of(WorkCenter& center);

  void run(const Uuid& entryID, Run run);
  // The entry has a Put Back running or waiting.
  bool isPuttingBack(const Uuid& entryID) const;
  // Any entry has.
  bool isPuttingBackAny() const { return !runs_.empty(); }
  // Why the Trash may not be emptied now, in the words of every Empty
  // Trash: emptying would delete what a Put Back is bringing back. Nothing
  // while no Put Back runs or waits.
  std::optional<QString> emptyingRefusal() const;

 signals:
  // An entry started or stopped putting back.
  void puttingBackChanged();

 private:
  void startFront(const Uuid& entryID);
  void endFront(const Uuid& entryID);

  std::map<Uuid, std::deque<Run>> runs_;  // per entry, the running one first
};

}  // namespace bm
