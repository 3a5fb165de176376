#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace bm {

class BMButton;
class BMSheetHost;
class LastChangedDates;
class ScanModel;

// "Nothing worth your worry.": a scan that found nothing to list, with a way
// to System Data on Today, where the rest of the disk is explained.
class EmptyFindingsView : public QWidget {
  Q_OBJECT

 public:
  EmptyFindingsView(ScanModel& scan, std::function<void()> onOpenOverview, QWidget* parent = nullptr);
};

// The home scan's result as a page: the scanning screen while a scan runs,
// the reclaim progress and result screens while ticked findings move, a
// centred explanation before the first scan or when the home folder could
// not be read, the empty state, or the ranked list. While the model waits
// for a move to be confirmed, the confirmation sheet lies over the page; its
// Cancel or dismissal stops the pending move. Everything is read from the
// model; the screen keeps no state of its own.
class FindingsView : public QWidget {
  Q_OBJECT

 public:
  enum class Page { scanning, progress, result, notScanned, list, unreadable, empty };

  FindingsView(ScanModel& scan, std::function<void()> onScan, std::function<void()> onOpenOverview,
               QWidget* parent = nullptr);
  ~FindingsView() override;

  // The page the model's state calls for.
  static Page pageFor(const ScanModel& scan);
  // The sheet's note on refused paths; nothing for none.
  static std::optional<QString> deniedNote(int64_t deniedCount);
  // "Scan again", calling `onScan`.
  static BMButton* scanAgainButton(std::function<void()> onScan, QWidget* parent = nullptr);
  // The binding of the sheet: false stops the pending move.
  void stopWhenDismissed(bool presented);

  Page page() const { return page_; }
  QWidget* pageWidget() const { return content_; }
  BMSheetHost* sheetHost() const { return sheets_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void choosePage(bool force = false);
  void followSheet();
  QWidget* makePage(Page page);

  ScanModel& scan_;
  std::function<void()> onScan_;
  std::function<void()> onOpenOverview_;
  LastChangedDates* dates_;
  Page page_ = Page::notScanned;
  QPointer<QWidget> content_;
  BMSheetHost* sheets_;
  bool presenting_ = false;
};

}  // namespace bm
