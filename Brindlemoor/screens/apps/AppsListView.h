#pragma once

#include <QAbstractScrollArea>
#include <functional>
#include <optional>
#include <vector>

#include "apps/qt/AppsScreenValues.h"
#include "platform/Date.h"

namespace bm {

class AppsIconCache;

// The rows of the Apps list, painted: only the rows in view are drawn, so
// thousands scroll smoothly. Each row shows the app's icon, its name, the
// longest fact line that fits and its size; the selected row sits on a
// violet ground. After the rows may come the toggle of the small traces.
class AppsListView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int rowHeight = 52;
  static constexpr int rowSpacing = 2;

  struct Toggle {
    QString text;
    bool offersShow = false;  // "Show" follows the text
  };

  // `icons` outlives the view.
  explicit AppsListView(AppsIconCache& icons, QWidget* parent = nullptr);

  void setRows(std::vector<AppsRow> rows, std::optional<AppsSelection> selected, std::optional<Toggle> toggle);
  const std::vector<AppsRow>& rows() const { return rows_; }
  // The fact line a row shows at a width (the first candidate that fits).
  static QString factLine(const AppsRow& row, double width, Date now);
  // Where a row (or, for rows().size(), the toggle) lies in the content.
  QRect rowRect(size_t index) const;

  std::function<void(const AppsSelection&)> onSelect;
  std::function<void()> onToggle;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  int contentHeight() const;
  void updateRange();
  void paintRow(QPainter& painter, const QRect& box, const AppsRow& row, bool selected, Date now);

  AppsIconCache& icons_;
  std::vector<AppsRow> rows_;
  std::optional<AppsSelection> selected_;
  std::optional<Toggle> toggle_;
  bool keyboardFocus_ = false;  // reached by the keyboard: the selected row shows a ring
};

}  // namespace bm
