#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/Date.h"
#include "scan/Finding.h"
#include "scan/Verdicts.h"

namespace bm {

class BMButton;
class BMText;
class ScanModel;

// When each item last changed, read with lstat on a worker (never while a
// pane paints) and kept; a read that takes longer than a second counts as no
// answer. Main thread only.
class LastChangedDates : public QObject {
  Q_OBJECT

 public:
  using Reader = std::function<std::optional<Date>(const std::string& path)>;
  // `reader` runs on a worker (lstat's modification time when empty).
  explicit LastChangedDates(Reader reader = {}, QObject* parent = nullptr);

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

  Reader reader_;
  std::map<std::string, std::optional<Date>> known_;
  std::set<std::string> asked_;
};

// The pane under an open finding row: its path, its size, when it last
// changed and what it is, what clearing it costs (or why it stays), Reveal
// in Files and Move to Trash… for this finding alone.
class FindingDetail : public QWidget {
  Q_OBJECT

 public:
  FindingDetail(const Finding& finding, BMVerdict verdict, ScanModel& scan, LastChangedDates& dates,
                QWidget* parent = nullptr);

  static QString kindText(const Finding& finding, const HomeContext& context);
  static QString verdictHeading(BMVerdict verdict);
  static QString verdictSentence(BMVerdict verdict);
  // The verdict's sentence for this finding: a folder that stays whole says
  // so instead of calling itself personal data.
  static QString verdictSentence(const Finding& finding, BMVerdict verdict, const HomeContext& context);

  // Parts, for tests.
  BMButton* moveButton() const { return move_; }
  BMButton* revealButton() const { return reveal_; }
  bool showsLastChanged() const;

 private:
  void applyDate();

  Finding finding_;
  ScanModel& scan_;
  LastChangedDates& dates_;
  QWidget* lastChanged_ = nullptr;
  QWidget* facts_;
  BMButton* reveal_;
  BMButton* move_ = nullptr;
};

}  // namespace bm
