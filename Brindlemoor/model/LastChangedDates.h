#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/Date.h"

namespace bm {

// When each item last changed, read with lstat on a worker (never while a
// pane paints) and kept; a read that takes longer than a second counts as no
// answer. Main thread only.
class LastChangedDates : public QObject {
  Q_OBJECT

 public:
  using Reader = std::function<std::optional<Date>(const std::string& path)>;
  using Runner = std::function<void(std::function<void()>)>;
  // `reader` runs on a worker that `runInBackground` starts (lstat's
  // modification time when empty).
  explicit LastChangedDates(Runner runInBackground, Reader reader = {}, QObject* parent = nullptr);

  // Whether the path's date is settled (read, failed or timed out).
  bool known(const std::string& path) const;
  // The date when read; nothing while unknown, on failure and on time-out.
  std::optional<Date> date(const std::string& path) const;
  // Starts a read unless one is known or under way; changed(path) follows.
  void request(const std::string& path);

 signals:
  void changed(const QString& path);

 private:
  void settle(const std::string& path, std::optional<Date> date);

  Runner run_;
  Reader reader_;
  std::map<std::string, std::optional<Date>> known_;
  std::set<std::string> asked_;
};

}  // namespace bm
