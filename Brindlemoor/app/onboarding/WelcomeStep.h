#pragma once

#include <QWidget>

namespace bm {

// The first step: the animated illustration, the question, what the app does
// and its three promises.
class OnbWelcomeStep : public QWidget {
  Q_OBJECT
 public:
  explicit OnbWelcomeStep(QWidget* parent = nullptr);
};

}  // namespace bm
