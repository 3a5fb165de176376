#pragma once

#include <QString>
#include <QWidget>

#include "model/LastChangedDates.h"
#include "scan/Finding.h"
#include "scan/Verdicts.h"

namespace bm {

class BMButton;
class BMText;
class ScanModel;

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
