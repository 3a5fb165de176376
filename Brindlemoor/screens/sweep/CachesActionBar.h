#pragma once

#include <QWidget>

namespace bm {

class BMButton;
class BMText;

// The floating bar over the All caches list while targets are ticked: how
// many and how much, the confirmation's lead sentence, "Clear" and "Move to
// Trash…". 64 points high on the bar and card surfaces, with a near and a far
// shadow and a border just inside its edge.
class CachesActionBar : public QWidget {
  Q_OBJECT

 public:
  explicit CachesActionBar(QWidget* parent = nullptr);

  void setTexts(const QString& tickedLine, const QString& lead);
  BMText* tickedText() const { return ticked_; }
  BMText* leadText() const { return lead_; }
  BMButton* clearButton() const { return clear_; }
  BMButton* moveButton() const { return move_; }

  static constexpr int barHeight = 64;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  BMText* ticked_;
  BMText* lead_;
  BMButton* clear_;
  BMButton* move_;
};

}  // namespace bm
