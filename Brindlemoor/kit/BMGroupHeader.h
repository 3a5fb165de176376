#pragma once

#include <QWidget>
#include <optional>

namespace bm {

class BMText;

// The header of a group of rows: the title (15 pt semibold) and an optional
// detail (12 pt, tertiary) on one shared baseline, 8 points apart, each on
// one line. As wide as its texts.
class BMGroupHeader : public QWidget {
  Q_OBJECT

 public:
  BMGroupHeader(const QString& title, std::optional<QString> detail = std::nullopt, QWidget* parent = nullptr);
  void setDetail(std::optional<QString> detail);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  BMText* title_;
  BMText* detail_;
};

}  // namespace bm
