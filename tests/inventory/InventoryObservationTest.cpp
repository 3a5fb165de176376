/*
 * Pins the rules for the inventory's scopes, observations, size records and model errors: what
 * they accept, when they are equal, and how sizes read and write as JSON. Bad input must throw a
 * typed error; errorOf runs a callable and hands back what it threw, so tests can compare the
 * error by value. Limits are counted in bytes and tried both at the last allowed length and one
 * step beyond it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "InventoryTestValues.h"
#include "inventory/InventoryJsonError.h"
#include "inventory/InventoryModelError.h"
#include "inventory/InventoryObservation.h"
#include "inventory/InventoryScope.h"

namespace bm {
namespace {

using test::errorOf;
using test::fileSize;
using test::fixedUuid;
using test::observation;
using test::scopeAt;

// Builds an absolute path of exactly the given number of bytes, which must be at least 2. A slash
// goes in at index 99, 199 and so on, which splits the filler into many components instead of one
// huge name.
std::string longPath(size_t bytes) {
  std::string path = "/";
  while (path.size() < bytes) path += path.size() % 100 == 99 ? '/' : 'x';
  // A length such as 200 would end on the slash at index 199; replacing it keeps the length and
  // avoids a trailing separator.
  if (path.back() == '/') path.back() = 'x';
  return path;
}

// Grant and policy must hold 1 to 512 bytes without a NUL, and a single space is enough. The root
// may take up to 4096 bytes. Strings with a NUL inside pass their length explicitly, since
// building them from a plain literal would stop at the first NUL.
TEST(InventoryScopeTest, RevisionsAndRootAreBoundedInBytes) {
  struct Case {
    std::string root;
    std::string grant;
    std::string policy;
    bool valid;
  } cases[] = {
      {"/r", "g", "p", true},
      {"/r", " ", "p", true},
      {"/r", std::string(512, 'g'), std::string(512, 'p'), true},
      {"/r", std::string(513, 'g'), "p", false},
      {"/r", "g", std::string(513, 'p'), false},
      {"/r",
       [] {
         // This character takes two bytes in UTF-8, so 256 of them fill the 512 bytes exactly.
         std::string s;
         for (int i = 0; i < 256; ++i) s += "\u00e9";
         return s;
       }(),
       "p", true},
      {"/r",
       [] {
         // 257 characters make 514 bytes: too long, though a count of characters would still
         // accept them.
         std::string s;
         for (int i = 0; i < 257; ++i) s += "\u00e9";
         return s;
       }(),
       "p", false},
      {"/r", "", "p", false},
      {"/r", "g", "", false},
      {"/r", std::string("g\0g", 3), "p", false},
      {"/r", "g", std::string("\0", 1), false},
      {longPath(4096), "g", "p", true},
      {longPath(4097), "g", "p", false},
  };
  for (const Case& c : cases) {
    // Construction sits in a callable so that the same code can serve both the no-throw check and
    // errorOf.
    auto make = [&] { InventoryScope(fixedUuid(1), ScanEntryID(c.root), c.grant, c.policy); };
    if (c.valid) {
      EXPECT_NO_THROW(make()) << c.grant.size() << " " << c.root.size();
    } else {
      EXPECT_EQ(errorOf<InventoryModelError>(make), InventoryModelError::invalidScope())
          << c.grant.size() << " " << c.root.size();
    }
  }
}

TEST(InventoryScopeTest, EqualOnAllFourFields) {
  EXPECT_EQ(scopeAt("/r"), scopeAt("/r"));
  // Equal scopes must hash alike, or hashed containers would fail to find them.
  EXPECT_EQ(std::hash<InventoryScope>{}(scopeAt("/r")), std::hash<InventoryScope>{}(scopeAt("/r")));
  EXPECT_FALSE(scopeAt("/r") == scopeAt("/r", "grant-1", "policy-2"));
  EXPECT_FALSE(scopeAt("/r") == scopeAt("/r", "grant-2"));
  EXPECT_FALSE(scopeAt("/r") == scopeAt("/s"));
  // Root, grant and policy were varied above; here the UUID takes its turn.
  EXPECT_FALSE(scopeAt("/r") == InventoryScope(fixedUuid(8), ScanEntryID("/r"), "grant-1", "policy-1"));
}

TEST(InventoryScopeTest, ContainsTheRootAndWhatLiesBelowIt) {
  // Containment goes by whole components: /home/meg and /home/me2/x begin with the same text as
  // the root but lie beside it. U+0301 is a combining mark that joins the slash before it into one
  // character, so that path has no plain separator after the root and counts as outside.
  const InventoryScope scope = scopeAt("/home/me");
  struct Case {
    std::string path;
    bool inside;
  } cases[] = {
      {"/home/me", true}, {"/home/me/a/b", true},      {"/home/meg", false},      {"/home/me2/x", false},
      {"/home", false},   {"/home/me/\u0301x", false}, {"/home/me/\u00e9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(scope.contains(ScanEntryID(c.path)), c.inside) << c.path;
  // The root uses the precomposed letter and the path uses e plus a combining accent. The two are
  // canonically equivalent in Unicode, and containment must treat them as the same name.
  EXPECT_TRUE(scopeAt("/caf\u00e9").contains(ScanEntryID("/cafe\u0301/x")));
}

TEST(InventoryObservationTest, CountsOnlyForFilesAsEntriesAndDirectoriesAsSubtrees) {
  using K = ScanEntryKind;
  using B = InventorySizeBasis;
  // Coverage and source are held constant, so kind, counts and basis alone decide each case.
  auto size = [](std::optional<uint64_t> logical, std::optional<uint64_t> allocated, B basis) {
    return InventorySizeObservation{logical, allocated, InventorySizeCoverage::complete, basis,
                                    InventoryAllocationSource::posixBlocks};
  };
  // A count of either sort needs a regular file measured as an entry or a directory measured as a
  // subtree. Links and other kinds may carry none, and zero is refused there too because it is
  // still a count. Without counts, links and other kinds pass with a subtree basis as well.
  struct Case {
    K kind;
    InventorySizeObservation size;
    bool valid;
  } cases[] = {
      {K::regularFile, size(10, std::nullopt, B::entry), true},
      {K::regularFile, size(10, std::nullopt, B::subtree), false},
      {K::directory, size(std::nullopt, 4096, B::subtree), true},
      {K::directory, size(std::nullopt, 4096, B::entry), false},
      {K::symbolicLink, size(std::nullopt, std::nullopt, B::entry), true},
      {K::symbolicLink, size(std::nullopt, std::nullopt, B::subtree), true},
      {K::symbolicLink, size(0, std::nullopt, B::entry), false},
      {K::other, size(std::nullopt, 0, B::entry), false},
      {K::other, size(std::nullopt, std::nullopt, B::subtree), true},
  };
  for (const Case& c : cases) {
    auto make = [&] { observation("/s/x", c.kind, c.size); };
    if (c.valid)
      EXPECT_NO_THROW(make()) << toString(c.kind);
    else
      EXPECT_EQ(errorOf<InventoryModelError>(make), InventoryModelError::invalidMetadata("/s/x")) << toString(c.kind);
  }
  // Coverage and allocation source are not tested.
  EXPECT_NO_THROW(observation("/s/x", K::regularFile,
                              {1, 1, InventorySizeCoverage::partial, B::entry, InventoryAllocationSource::unknown}));
}

TEST(InventoryObservationTest, DatesVolumesAndPathsAreChecked) {
  const double infinity = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Returns the error raised for one combination, so each line below varies the date, volume or
  // path under test and compares the result directly.
  auto made = [](Date observed, std::optional<Date> modified, std::optional<std::string> volume,
                 const std::string& path = "/s/x") {
    return errorOf<InventoryModelError>([&] {
      observation(path, ScanEntryKind::regularFile, fileSize(1), observed, modified, std::nullopt, fixedUuid(7),
                  volume);
    });
  };
  const InventoryModelError invalid = InventoryModelError::invalidMetadata("/s/x");
  // Both dates must be finite; infinity and NaN are refused for the observation time and the
  // modification time alike.
  EXPECT_EQ(made(Date{infinity}, std::nullopt, std::nullopt), invalid);
  EXPECT_EQ(made(Date{nan}, std::nullopt, std::nullopt), invalid);
  EXPECT_EQ(made(Date{0}, Date{-infinity}, std::nullopt), invalid);
  EXPECT_EQ(made(Date{0}, Date{nan}, std::nullopt), invalid);
  // A volume may be absent, but once given it needs 1 to 512 bytes and no NUL.
  EXPECT_EQ(made(Date{0}, std::nullopt, ""), invalid);
  EXPECT_EQ(made(Date{0}, std::nullopt, std::string(513, 'v')), invalid);
  EXPECT_EQ(made(Date{0}, std::nullopt, std::string("v\0", 2)), invalid);
  const std::string tooLong = longPath(4097);
  // The error carries the full offending path, even when its length is the reason for refusal.
  EXPECT_EQ(made(Date{0}, std::nullopt, std::nullopt, tooLong), InventoryModelError::invalidMetadata(tooLong));

  // Finite is the only demand on dates: negative values pass, and so does a modification time
  // later than the observation.
  EXPECT_NO_THROW(observation("/s/x", ScanEntryKind::regularFile, fileSize(1), Date{-1e12}, Date{1e15}));
  EXPECT_NO_THROW(observation("/s/x", ScanEntryKind::regularFile, fileSize(1), Date{0}, std::nullopt, std::nullopt,
                              fixedUuid(7), std::string(512, 'v')));
  EXPECT_NO_THROW(observation(longPath(4096), ScanEntryKind::regularFile, fileSize(1)));
}

TEST(InventoryObservationTest, EqualOnAllTenFields) {
  // Everything but the package flag is fixed, so a difference between two results can come from
  // that flag alone.
  auto withPackage = [](std::optional<bool> isPackage) {
    return observation("/s/x", ScanEntryKind::directory,
                       {std::nullopt, std::nullopt, InventorySizeCoverage::complete, InventorySizeBasis::subtree,
                        InventoryAllocationSource::unknown},
                       Date{5}, std::nullopt, std::nullopt, fixedUuid(7), std::nullopt, isPackage);
  };
  EXPECT_EQ(withPackage(false), withPackage(false));
  EXPECT_EQ(std::hash<InventoryObservation>{}(withPackage(true)), std::hash<InventoryObservation>{}(withPackage(true)));
  // An absent flag is not the same as false, just as a count of 0 below is not the same as no
  // count.
  EXPECT_FALSE(withPackage(std::nullopt) == withPackage(false));
  EXPECT_FALSE(test::fileObservation("/s/x", 0) == test::fileObservation("/s/x", std::nullopt));
}

TEST(InventoryObservationTest, RawValuesAreExactCaseNames) {
  EXPECT_EQ(parseInventoryContentAvailability("dataless"), InventoryContentAvailability::dataless);
  EXPECT_EQ(parseInventorySizeCoverage("partial"), InventorySizeCoverage::partial);
  EXPECT_EQ(parseInventorySizeBasis("subtree"), InventorySizeBasis::subtree);
  EXPECT_EQ(parseInventoryAllocationSource("totalFileAllocatedSize"),
            InventoryAllocationSource::totalFileAllocatedSize);
  // Parsing yields no value for a wrong capital, an unlisted name or an empty string; it does not
  // fall back to a default.
  EXPECT_FALSE(parseInventoryContentAvailability("Local"));
  EXPECT_FALSE(parseInventorySizeCoverage("Complete"));
  EXPECT_FALSE(parseInventorySizeBasis("tree"));
  EXPECT_FALSE(parseInventoryAllocationSource(""));
}

TEST(InventorySizeJsonTest, WritesOnlyPresentCounts) {
  // Absent counts leave their keys out instead of writing null. The exact text can be compared
  // because nlohmann::json keeps object keys sorted by default.
  const nlohmann::json none = InventorySizeObservation{std::nullopt, std::nullopt, InventorySizeCoverage::unknown,
                                                       InventorySizeBasis::entry, InventoryAllocationSource::unknown};
  EXPECT_EQ(none.dump(), R"({"allocationSource":"unknown","basis":"entry","coverage":"unknown"})");
  const nlohmann::json both = InventorySizeObservation{
      7, 4096, InventorySizeCoverage::complete, InventorySizeBasis::subtree, InventoryAllocationSource::posixBlocks};
  EXPECT_EQ(
      both.dump(),
      R"({"allocatedBytes":4096,"allocationSource":"posixBlocks","basis":"subtree","coverage":"complete","logicalBytes":7})");
  // Reading the written form back must give an equal value.
  EXPECT_EQ(both.get<InventorySizeObservation>(),
            (InventorySizeObservation{7, 4096, InventorySizeCoverage::complete, InventorySizeBasis::subtree,
                                      InventoryAllocationSource::posixBlocks}));
}

TEST(InventorySizeJsonTest, ReadsStrictly) {
  // The three required keys, shared by the cases that vary only the counts.
  const std::string enums = R"("coverage":"complete","basis":"entry","allocationSource":"posixBlocks")";
  auto read = [](const std::string& text) { return nlohmann::json::parse(text).get<InventorySizeObservation>(); };
  EXPECT_EQ(read("{" + enums + "}").logicalBytes, std::nullopt);
  // A null count reads as absent, and keys the reader does not know are ignored.
  EXPECT_EQ(read("{" + enums + R"(,"logicalBytes":null,"allocatedBytes":null,"extra":[1]})").allocatedBytes,
            std::nullopt);
  // 2^64 - 1 must arrive exactly, which a detour through double would not manage.
  EXPECT_EQ(read("{" + enums + R"(,"logicalBytes":18446744073709551615})").logicalBytes,
            std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(read("{" + enums + R"(,"logicalBytes":0})").logicalBytes, 0u);

  // A required key set to null is treated as missing, a non-string as the wrong type, and an
  // unlisted name as an invalid value. Counts must be unsigned integers in the JSON itself: 1.0 is
  // parsed as a floating-point number and refused despite its whole value, and so is
  // 18446744073709551616, one past the uint64_t range.
  struct Case {
    std::string text;
    InventoryJsonError::Kind kind;
  } refused[] = {
      {R"({"coverage":"complete","allocationSource":"posixBlocks"})", InventoryJsonError::Kind::missingKey},
      {R"({"coverage":"Complete","basis":"entry","allocationSource":"posixBlocks"})",
       InventoryJsonError::Kind::invalidValue},
      {R"({"coverage":1,"basis":"entry","allocationSource":"posixBlocks"})", InventoryJsonError::Kind::wrongType},
      {R"({"coverage":null,"basis":"entry","allocationSource":"posixBlocks"})", InventoryJsonError::Kind::missingKey},
      {"{" + enums + R"(,"logicalBytes":-1})", InventoryJsonError::Kind::wrongType},
      {"{" + enums + R"(,"logicalBytes":1.5})", InventoryJsonError::Kind::wrongType},
      {"{" + enums + R"(,"logicalBytes":1.0})", InventoryJsonError::Kind::wrongType},
      {"{" + enums + R"(,"allocatedBytes":"7"})", InventoryJsonError::Kind::wrongType},
      {"{" + enums + R"(,"logicalBytes":18446744073709551616})", InventoryJsonError::Kind::wrongType},
      {"[]", InventoryJsonError::Kind::wrongType},
  };
  for (const Case& c : refused) {
    const auto error = errorOf<InventoryJsonError>([&] { read(c.text); });
    // Stops the test when nothing was thrown, since the next line reads the error's kind.
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->kind(), c.kind) << c.text << ": " << error->what();
  }
}

TEST(InventorySizeJsonTest, EnumerationsAreTheirRawValues) {
  EXPECT_EQ(nlohmann::json(InventoryAllocationSource::fileAllocatedSize), "fileAllocatedSize");
  EXPECT_EQ(nlohmann::json("dataless").get<InventoryContentAvailability>(), InventoryContentAvailability::dataless);
  EXPECT_EQ(nlohmann::json("subtree").get<InventorySizeBasis>(), InventorySizeBasis::subtree);
  EXPECT_THROW(nlohmann::json("Subtree").get<InventorySizeBasis>(), InventoryJsonError);
  EXPECT_THROW(nlohmann::json(0).get<InventorySizeCoverage>(), InventoryJsonError);  // not its position
}

TEST(InventoryModelErrorTest, EqualByCaseAndPayload) {
  EXPECT_EQ(InventoryModelError::tooManyRecords(), InventoryModelError::tooManyRecords());
  EXPECT_FALSE(InventoryModelError::outsideScope("/a") == InventoryModelError::outsideScope("/b"));
  // The same path under two kinds of error is not equal; neither kind nor payload is enough alone.
  EXPECT_FALSE(InventoryModelError::outsideScope("/a") == InventoryModelError::duplicatePath("/a"));
  EXPECT_EQ(InventoryModelError::unsupportedSchema(2), InventoryModelError::unsupportedSchema(2));
  EXPECT_FALSE(InventoryModelError::unsupportedSchema(2) == InventoryModelError::unsupportedSchema(3));
  // what() returns a C string, so the text has to be compared rather than the pointer.
  EXPECT_STREQ(InventoryModelError::tooManyBytes().what(), "tooManyBytes");
}

}  // namespace
}  // namespace bm
