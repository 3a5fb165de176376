/*
 * Checks that a bundle takes its version and build number from text values and otherwise answers
 * "1.0" and "1".
 */
#include <gtest/gtest.h>

#include "kit/BundleInfo.h"

namespace bm {
namespace {

TEST(BundleInfo, FallsBackWhenTheKeysAreMissingOrNotText) {
  EXPECT_EQ(Bundle{}.appVersion(), "1.0");
  EXPECT_EQ(Bundle{}.buildNumber(), "1");
  // Numbers are not turned into text: 2 and 3.5 count as missing keys.
  Bundle numeric{BundleInfoDictionary{{"CFBundleShortVersionString", int64_t{2}}, {"CFBundleVersion", 3.5}}};
  EXPECT_EQ(numeric.appVersion(), "1.0");
  EXPECT_EQ(numeric.buildNumber(), "1");
  Bundle text{
      BundleInfoDictionary{{"CFBundleShortVersionString", std::string("2.1")}, {"CFBundleVersion", std::string("77")}}};
  EXPECT_EQ(text.appVersion(), "2.1");
  EXPECT_EQ(text.buildNumber(), "77");
  EXPECT_FALSE(Bundle::main().appVersion().empty());
}

}  // namespace
}  // namespace bm
