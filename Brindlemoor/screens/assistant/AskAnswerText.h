#pragma once

#include <QTextEdit>
#include <utility>
#include <vector>

namespace bm {

// An answer as selectable, read-only plain text with every quoted size in
// bold ("12.5 GB", "512MB", "3 of 10 GB"). The text is never read as markup:
// it is set as plain text and the bold runs are applied to ranges of it.
class AskAnswerText : public QTextEdit {
  Q_OBJECT

 public:
  explicit AskAnswerText(const QString& answer, QWidget* parent = nullptr);

  // The ranges (start, length in UTF-16 units) of the sizes to set in bold,
  // left to right, without overlap.
  static std::vector<std::pair<int, int>> emphasisRanges(const QString& text);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyColors();
};

}  // namespace bm
