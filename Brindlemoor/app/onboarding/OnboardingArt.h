#pragma once

#include <QWidget>

namespace bm {

// The two emblems of the onboarding, drawn by our own code in the kit's
// illustration colours: the assistant's (a speech bubble with a sparkle)
// and the ready step's (a lilac disc with a check). Hidden from
// accessibility; `muted` draws the assistant's at opacity 0.55 and half
// saturation (no assistant found).
class OnbEmblem : public QWidget {
  Q_OBJECT
 public:
  enum class Kind { ask, ready };
  OnbEmblem(Kind kind, int side, QWidget* parent = nullptr);
  void setMuted(bool muted);
  bool muted() const { return muted_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Kind kind_;
  bool muted_ = false;
};

}  // namespace bm
