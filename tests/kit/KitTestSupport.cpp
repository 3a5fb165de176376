/*
 * Gives the kit tests a throwaway configuration folder, the app's fonts and a fixed appearance
 * before the first test runs, and collects Qt's warnings through a message handler. The list and
 * the handler it replaced are shared by all catchers, so two of them must not overlap.
 */
#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>

#include "kit/BMEnvironment.h"
#include "kit/BMType.h"

namespace bm {

namespace {

QStringList& caught() {
  static QStringList list;
  return list;
}
QtMessageHandler previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // Debug and info messages are left out of the list but still reach the previous handler.
  if (type != QtDebugMsg && type != QtInfoMsg) caught() << message;
  if (previous) previous(type, context, message);
}

// The app's font and a fixed, light desktop for every kit test.
class KitEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    // The desktop's configuration folder the kit reads is the test's own.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    loadAppFonts();
    BMSystemAppearance::shared().setFixed(BMEnvironment{});
  }
};

// Registered during static initialisation, so no main has to ask for it; GoogleTest owns the
// environment and deletes it.
[[maybe_unused]] testing::Environment* const registered = testing::AddGlobalTestEnvironment(new KitEnvironment);

}  // namespace

WarningCatcher::WarningCatcher() {
  caught().clear();
  previous = qInstallMessageHandler(handler);
}

WarningCatcher::~WarningCatcher() {
  qInstallMessageHandler(previous);
}

QStringList WarningCatcher::messages() const {
  return caught();
}

bool near(QRgb a, QRgb b, int tolerance) {
  return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
         std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

}  // namespace bm
