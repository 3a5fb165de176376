#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "app/Launch.h"
#include "app/MainWindow.h"
#include "model/AppState.h"

namespace bm {
namespace {

TEST(LaunchTest, RecognisesLoginItemLaunch) {
  EXPECT_TRUE(parseLaunchOptions({"brindlemoor", "--login-item"}).loginItem);
  EXPECT_FALSE(parseLaunchOptions({"brindlemoor"}).loginItem);
}

TEST(LaunchTest, SnapshotWritesOnePngPerVisibleWindow) {
  QTemporaryDir dir;
  AppState appState;
  MainWindow window(appState, WindowModels::Dependencies::live());
  window.show();
  const QStringList files = snapshotWindows(dir.path());
  ASSERT_EQ(files.size(), 1);
  QImage image(files.first());
  EXPECT_EQ(image.size(), window.size());
  EXPECT_EQ(window.windowTitle(), "Brindlemoor");
}

}  // namespace
}  // namespace bm
