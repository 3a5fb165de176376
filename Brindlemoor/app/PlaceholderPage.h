#pragma once

#include <QWidget>
#include <vector>

#include "base/BMSection.h"

namespace bm {

// The page of a section whose screen is not in the app yet: the section's
// title, a line saying so, and whatever cards the window can already show
// there. Transparent over the window's background.
class PlaceholderPage : public QWidget {
  Q_OBJECT
 public:
  explicit PlaceholderPage(BMSection section, std::vector<QWidget*> cards = {}, QWidget* parent = nullptr);

  static QString note();
};

}  // namespace bm
