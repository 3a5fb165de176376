#pragma once

#include <QMainWindow>

namespace bm {

// The main window ("main"): sidebar of sections and the page of the chosen
// section.
class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace bm
