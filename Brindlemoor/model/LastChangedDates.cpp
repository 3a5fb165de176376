/*
 * Reads modification dates off the main thread and remembers each answer. A request marks its path
 * as asked, then starts both a worker read and a one-second timer. Both end in settle(), where the
 * first to arrive decides the answer.
 */
#include "model/LastChangedDates.h"

#include <QPointer>
#include <QTimer>
#include <stdexcept>

#include "platform/FileStatus.h"
#include "platform/qt/MainThread.h"

namespace bm {
namespace {

std::optional<Date> lstatModified(const std::string& path) {
  const std::optional<FileStatus> status = statPath(path);
  if (!status) return std::nullopt;
  return Date::fromTimespec(status->modified.seconds, status->modified.nanoseconds);
}

}  // namespace

LastChangedDates::LastChangedDates(Runner runInBackground, Reader reader, QObject* parent)
    : QObject(parent), run_(std::move(runInBackground)), reader_(reader ? std::move(reader) : Reader(lstatModified)) {
  if (!run_) throw std::invalid_argument("Last-changed dates need a worker to read on");
}

bool LastChangedDates::known(const std::string& path) const {
  return known_.contains(path);
}

std::optional<Date> LastChangedDates::date(const std::string& path) const {
  const auto found = known_.find(path);
  return found == known_.end() ? std::nullopt : found->second;
}

void LastChangedDates::request(const std::string& path) {
  if (known_.contains(path) || asked_.contains(path)) return;
  asked_.insert(path);
  // The worker holds a guarded pointer and its own copy of the reader, so the read itself needs
  // nothing from this object, which may be gone by then.
  QPointer<LastChangedDates> self(this);
  run_([self, reader = reader_, path] {
    const std::optional<Date> date = reader(path);
    postToMainThread(self, [self, path, date] { self->settle(path, date); });
  });
  // A hung mount must not leave the pane waiting: after a second the cell is
  // left out, and a late answer is dropped.
  QTimer::singleShot(1000, this, [this, path] { settle(path, std::nullopt); });
}

void LastChangedDates::settle(const std::string& path, std::optional<Date> date) {
  // Erasing the mark decides the race: the loser finds nothing to erase and returns without a
  // second signal.
  if (!asked_.erase(path)) return;
  // An empty date is stored too, so a failed or timed-out path counts as known and is not read
  // again.
  known_[path] = date;
  emit changed(QString::fromStdString(path));
}

}  // namespace bm
