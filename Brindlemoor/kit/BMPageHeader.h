#pragma once

#include <QWidget>

namespace bm {

class BMText;

// The header of a page: the title (19 pt bold, tracking −0.2) over a subtitle
// of at most two lines, and a trailing view at the right, bottoms aligned.
class BMPageHeader : public QWidget {
  Q_OBJECT

 public:
  BMPageHeader(const QString& title, const QString& subtitle, QWidget* trailing = nullptr, QWidget* parent = nullptr);
  BMText* titleText() const { return title_; }
  BMText* subtitleText() const { return subtitle_; }

 private:
  BMText* title_;
  BMText* subtitle_;
};

// A full-width bar: a headline, a note beside it and a trailing view at the
// right end, on the card colour with a hairline along its top edge.
class BMActionBar : public QWidget {
  Q_OBJECT

 public:
  BMActionBar(const QString& headline, const QString& note, QWidget* trailing = nullptr, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace bm
