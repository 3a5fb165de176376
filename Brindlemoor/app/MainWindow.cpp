#include "app/MainWindow.h"

#include <QLabel>

namespace bm {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName("main");
  setWindowTitle("Brindlemoor");
  auto* placeholder = new QLabel("Brindlemoor", this);
  placeholder->setAlignment(Qt::AlignCenter);
  setCentralWidget(placeholder);
  resize(960, 660);
}

}  // namespace bm
