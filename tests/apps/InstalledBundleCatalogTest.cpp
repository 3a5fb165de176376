/*
 * Checks that vendorPrefix joins the first two dotted parts of an identifier and gives nothing
 * when either is missing or empty.
 */
#include <gtest/gtest.h>

#include "apps/InstalledBundleCatalog.h"

namespace bm {
namespace {

TEST(VendorPrefixTest, FirstTwoParts) {
  EXPECT_EQ(vendorPrefix("com.vendor.tool"), "com.vendor");
  EXPECT_EQ(vendorPrefix("com.vendor"), "com.vendor");
  EXPECT_EQ(vendorPrefix("com"), std::nullopt);
  EXPECT_EQ(vendorPrefix("com."), std::nullopt);
  EXPECT_EQ(vendorPrefix(".com.x"), std::nullopt);
  EXPECT_EQ(vendorPrefix("com..x"), std::nullopt);
}

}  // namespace
}  // namespace bm
