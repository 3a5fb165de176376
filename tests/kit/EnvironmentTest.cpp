#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "kit/BMEnvironment.h"
#include "platform/Home.h"

namespace bm {
namespace {

// The desktop's answers without a portal: preferences, then KDE's factor.
class SystemAppearance : public testing::Test {
 protected:
  // The kit tests run with a fixture home, whose config folder is theirs.
  QString kdeglobals() const { return QString::fromStdString(xdgConfigHome()) + "/kdeglobals"; }
  void TearDown() override {
    QFile::remove(kdeglobals());
    BMSystemAppearance::shared().setPreferenceReader(nullptr);
    BMSystemAppearance::shared().setFixedForTesting(BMEnvironment{});
  }
};

TEST_F(SystemAppearance, PreferencesAnswerWhereTheDesktopIsSilent) {
  BMSystemAppearance& appearance = BMSystemAppearance::shared();
  appearance.setFixedForTesting(std::nullopt);
  appearance.setPreferenceReader([](const std::string& key) -> std::optional<bool> {
    if (key == BMSystemAppearance::reduceTransparencyKey) return true;
    if (key == BMSystemAppearance::reduceMotionKey) return true;
    return std::nullopt;
  });
  EXPECT_TRUE(appearance.environment().reduceTransparency);
  EXPECT_TRUE(appearance.environment().reduceMotion);
  appearance.setPreferenceReader([](const std::string&) -> std::optional<bool> { return std::nullopt; });
  EXPECT_FALSE(appearance.environment().reduceTransparency);
  EXPECT_FALSE(appearance.environment().reduceMotion);
}

TEST_F(SystemAppearance, KdeAnimationFactorOfZeroMeansReduceMotion) {
  QDir().mkpath(QString::fromStdString(xdgConfigHome()));
  QFile file(kdeglobals());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[KDE]\nAnimationDurationFactor=0\n");
  file.close();
  BMSystemAppearance& appearance = BMSystemAppearance::shared();
  appearance.setFixedForTesting(std::nullopt);
  // The desktop's word beats the preference.
  appearance.setPreferenceReader([](const std::string&) -> std::optional<bool> { return false; });
  EXPECT_TRUE(appearance.environment().reduceMotion);
}

}  // namespace
}  // namespace bm
