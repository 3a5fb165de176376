/*
 * Fixes the JSON form of an inventory checkpoint page and the error that each kind of bad page or
 * document gives. Pages from pageOf are encoded and read back, while document supplies a valid
 * JSON value that tests change in one place and decode again. InventoryJsonError reports trouble
 * with the text or its shape, SnapshotModelError bad paths, and InventoryModelError the rules on
 * schema, scope, records and size. Several inputs carry two faults at once, because the order of
 * the checks is part of what is tested: size before parsing, schema before the other fields, and
 * single observations before the page as a whole.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

#include "InventoryTestValues.h"
#include "inventory/InventoryCheckpointCodec.h"
#include "inventory/InventoryJsonError.h"
#include "inventory/InventoryModelError.h"
#include "inventory/SnapshotModelError.h"

namespace bm {
namespace {

namespace Codec = InventoryCheckpointCodec;
using nlohmann::json;
using test::errorOf;
using test::fixedUuid;

const InventoryScope kScope = test::scopeAt("/home/me");

InventoryObservation observed(const std::string& path, ScanEntryKind kind = ScanEntryKind::regularFile,
                              std::optional<Date> modified = std::nullopt, std::optional<bool> isPackage = {}) {
  // Directories get a partial subtree size with 8192 allocated bytes and no logical size; the
  // other kinds get the default size. Both forms therefore pass through the round trip.
  const InventorySizeObservation size =
      kind == ScanEntryKind::directory
          ? InventorySizeObservation{std::nullopt, 8192, InventorySizeCoverage::partial, InventorySizeBasis::subtree,
                                     InventoryAllocationSource::totalFileAllocatedSize}
          : InventorySizeObservation{};
  return InventoryObservation(ScanEntryID(path), kind, Date{1734000000.25}, size, modified,
                              InventoryContentAvailability::dataless, fixedUuid(3), ScanObjectIdentity{7, 8}, "vol",
                              isPackage);
}

InventoryCheckpointPage pageOf(std::vector<InventoryObservation> observations, const InventoryScope& scope = kScope) {
  return InventoryCheckpointPage(scope, fixedUuid(4), std::move(observations));
}

// A valid document of one observation, as JSON to be edited.
json document() {
  // The base document comes from the encoder, so a broken writer fails the reading tests too.
  // Dumping the edited value does not escape "/", so these tests also feed the reader unescaped
  // slashes.
  return json::parse(Codec::encode(pageOf({observed("/home/me/a", ScanEntryKind::regularFile, Date{5}, false)})));
}

InventoryCheckpointPage decoded(const json& doc, const InventoryScope& expected = kScope) {
  return Codec::decode(doc.dump(), expected);
}

// The caller names the error type it expects, since the decoder can throw any of three.
template <typename Error>
std::optional<Error> decodeError(const std::string& text, const InventoryScope& expected = kScope) {
  return errorOf<Error>([&] { Codec::decode(text, expected); });
}

TEST(InventoryCheckpointCodecTest, WritesCompactSortedEscapedJson) {
  const InventoryObservation file = observed("/home/me/caf\u00e9.txt", ScanEntryKind::regularFile, Date{1e9}, true);
  const std::string text = Codec::encode(pageOf({file}));
  // Keys are sorted, "/" is written as "\/", and the accented letter stays as raw UTF-8. Dates
  // count from 2001: 1000000000 - 978307200 = 21692800, written with ".0" to stay a decimal
  // number. The absent byte counts leave no keys in "size".
  EXPECT_EQ(text,
            "{\"generation\":\"00000000-0000-0000-0000-000000000004\",\"observations\":[{\"availability\":\"dataless\","
            "\"epoch\":\"00000000-0000-0000-0000-000000000003\",\"isPackage\":true,\"kind\":\"regularFile\","
            "\"modificationDate\":21692800.0,\"observedAt\":755692800.25,\"path\":\"\\/home\\/me\\/caf\u00e9.txt\","
            "\"size\":{\"allocationSource\":\"unknown\",\"basis\":\"entry\",\"coverage\":\"unknown\"}}],\"schema\":1,"
            "\"scope\":{\"grantRevision\":\"grant-1\",\"path\":\"\\/home\\/me\",\"policyRevision\":\"policy-1\","
            "\"rootID\":\"00000000-0000-0000-0000-000000000009\"}}");
  // Optional values that are absent leave their keys out.
  const json bare = json::parse(Codec::encode(pageOf({observed("/home/me/x")})));
  EXPECT_FALSE(bare["observations"][0].contains("isPackage"));
  EXPECT_FALSE(bare["observations"][0].contains("modificationDate"));
  // An empty list keeps its key, unlike an absent optional value.
  EXPECT_EQ(json::parse(Codec::encode(pageOf({})))["observations"], json::array());
}

TEST(InventoryCheckpointCodecTest, ReadsBackWhatItWrote) {
  // The samples take in the scope's own root, the four entry kinds, a date before 1970, dates with
  // fractions and a name outside ASCII.
  const std::vector<InventoryObservation> written{
      observed("/home/me"),
      observed("/home/me/Music", ScanEntryKind::directory, Date{-1e6}, true),
      observed("/home/me/link", ScanEntryKind::symbolicLink, Date{978307200.123456789}, false),
      observed("/home/me/\u00e9t\u00e9", ScanEntryKind::other, Date{0}),
      observed("/home/me/a/b", ScanEntryKind::regularFile, Date{1.5e9 + 1.0 / 3}),
  };
  const InventoryCheckpointPage page = Codec::decode(Codec::encode(pageOf(written)), kScope);
  EXPECT_EQ(page.scope(), kScope);
  EXPECT_EQ(page.generation(), fixedUuid(4));
  ASSERT_EQ(page.observations().size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    const InventoryObservation& w = written[i];
    // The document has no keys for the object identity and the volume ID, so the two values set by
    // observed are expected to be lost, and nullopt stands in their places.
    const InventoryObservation expected(w.path(), w.kind(), w.observedAt(), w.size(), w.modificationDate(),
                                        w.contentAvailability(), w.observationEpoch(), std::nullopt, std::nullopt,
                                        w.isPackage());
    EXPECT_EQ(page.observations()[i], expected) << w.path().path();
  }
  // Each scope differs from kScope in one part: the grant revision, the policy revision, the path,
  // or the root ID. A difference in any one of them must refuse the whole page.
  for (const InventoryScope& other :
       {test::scopeAt("/home/me", "grant-2"), test::scopeAt("/home/me", "grant-1", "p"), test::scopeAt("/home/you"),
        InventoryScope(fixedUuid(1), ScanEntryID("/home/me"), "grant-1", "policy-1")})
    EXPECT_EQ(decodeError<InventoryModelError>(Codec::encode(pageOf(written)), other),
              InventoryModelError::incompatibleScope());
}

// Dates travel as seconds since 2001 in the shortest form that reads back;
// from 1985 on (and in whole seconds at any time) they come back exactly.
TEST(InventoryCheckpointCodecTest, DatesComeBackExactly) {
  // A fixed seed gives the same dates on every run, so a failure can be repeated.
  std::mt19937_64 random(2001);
  // Subtracting 978307200 loses nothing in this range. At the low end 489000000 becomes
  // -489307200, which lies between the same powers of two and so has the same spacing of doubles.
  // A fractional date close to 1970 grows in magnitude when shifted and can lose its lowest bits.
  std::uniform_real_distribution<double> since1985(489000000.0, 4102444800.0);  // to 2100
  std::vector<InventoryObservation> written;
  for (int i = 0; i < 200; ++i) {
    // One date in three is a whole number moved back by 2000000000 seconds, which takes some of
    // them before 1970. Whole seconds of this size fit a double exactly, so they survive the shift
    // without the lower bound.
    const double whole = std::floor(since1985(random)) - 2e9 * (i % 3 == 0);
    written.push_back(observed("/home/me/" + std::to_string(i), ScanEntryKind::regularFile,
                               Date{i % 3 == 0 ? whole : since1985(random)}));
  }
  const InventoryCheckpointPage page = Codec::decode(Codec::encode(pageOf(written)), kScope);
  for (size_t i = 0; i < written.size(); ++i)
    EXPECT_EQ(page.observations()[i].modificationDate(), written[i].modificationDate()) << i;
}

TEST(InventoryCheckpointCodecTest, PageCheckOnWriting) {
  std::vector<InventoryObservation> full;
  // 512 observations are the most a page may hold; the one added after this check makes it 513.
  for (int i = 0; i < 512; ++i) full.push_back(observed("/home/me/f" + std::to_string(i)));
  EXPECT_NO_THROW(Codec::encode(pageOf(full)));
  full.push_back(observed("/home/me/one-more"));
  EXPECT_EQ(errorOf<InventoryModelError>([&] { Codec::encode(pageOf(full)); }), InventoryModelError::tooManyRecords());
  // The repeat is not next to its first occurrence, so comparing neighbours alone would miss it.
  EXPECT_EQ(errorOf<InventoryModelError>([&] {
              Codec::encode(pageOf({observed("/home/me/a"), observed("/home/me/b"), observed("/home/me/a")}));
            }),
            InventoryModelError::duplicatePath("/home/me/a"));
  // "/home/meg" begins with the text "/home/me" but is no child of it, so a plain prefix test
  // would wrongly let it in.
  EXPECT_EQ(errorOf<InventoryModelError>([&] { Codec::encode(pageOf({observed("/home/meg")})); }),
            InventoryModelError::outsideScope("/home/meg"));
  // The first offending observation decides.
  EXPECT_EQ(errorOf<InventoryModelError>([&] {
              // The repeat comes second and the outside path third. Both rules are applied to one
              // observation before the next, so the repeat wins.
              Codec::encode(pageOf({observed("/home/me/a"), observed("/home/me/a"), observed("/x")}));
            }),
            InventoryModelError::duplicatePath("/home/me/a"));
}

TEST(InventoryCheckpointCodecTest, DocumentSizeLimitBothWays) {
  // 512 observations with long paths (every "/" costs two bytes), then
  // `extra` more characters spread over the last paths.
  auto pageWithExtra = [](size_t extra) {
    std::vector<InventoryObservation> many;
    for (int i = 511; i >= 0; --i) {
      std::string path = "/home/me/" + std::to_string(i);
      for (int part = 0; part < 60; ++part) path += "/abcdefghijklmnopqrstuvwxyz";
      // Each path takes at most 2000 extra characters. The base is at most 12 + 60 * 27 = 1632
      // characters, so the longest is 3632, below the 4097 that is refused as metadata further
      // down. A "z" takes one byte in JSON, so the document grows by exactly one byte per extra
      // character.
      const size_t added = std::min<size_t>(extra, 2000);
      path.append(added, 'z');
      extra -= added;
      many.push_back(observed(path));
    }
    return pageOf(many);
  };
  const size_t base = Codec::encode(pageWithExtra(0)).size();
  // Has to stop the test, because the subtraction below is unsigned and would wrap to a huge value
  // if the base were already over the limit.
  ASSERT_LT(base, Codec::maximumEncodedBytes);
  const size_t room = Codec::maximumEncodedBytes - base;
  EXPECT_EQ(Codec::encode(pageWithExtra(room)).size(), Codec::maximumEncodedBytes);
  EXPECT_EQ(errorOf<InventoryModelError>([&] { Codec::encode(pageWithExtra(room + 1)); }),
            InventoryModelError::tooManyBytes());

  // The reader refuses an oversized document before parsing it, valid or not.
  std::string padded = Codec::encode(pageOf({}));
  // Spaces before the closing brace keep the JSON valid, so size is the only fault this document
  // has.
  padded.insert(padded.size() - 1, Codec::maximumEncodedBytes, ' ');
  EXPECT_EQ(decodeError<InventoryModelError>(padded), InventoryModelError::tooManyBytes());
  // This text would also fail as JSON, so getting the size error shows that no parsing came first.
  EXPECT_EQ(decodeError<InventoryModelError>(std::string(Codec::maximumEncodedBytes + 1, '[')),
            InventoryModelError::tooManyBytes());
}

TEST(InventoryCheckpointCodecTest, DeeplyNestedDocumentFailsCleanly) {
  for (char open : {'[', '{'}) {
    // Grows to about half the size limit, so that the size check does not answer first. The
    // brackets are never closed, yet the expected error is tooDeep and not malformed: the depth
    // has to be noticed while reading, before the end of the text.
    std::string nested;
    while (nested.size() + 2 <= Codec::maximumEncodedBytes / 2) nested += open == '[' ? "[" : "{\"a\":";
    // The nesting sits under a key the reader has no use for, so the depth limit holds for the
    // whole text and not just for known fields.
    const auto error = decodeError<InventoryJsonError>("{\"schema\":1,\"x\":" + nested);
    ASSERT_TRUE(error) << open;
    EXPECT_EQ(error->kind(), InventoryJsonError::Kind::tooDeep);
  }
  // Nesting up to the limit is still read.
  json doc = document();
  doc["extra"] = json::parse("[[[[[[[[[[1]]]]]]]]]]");
  EXPECT_NO_THROW(decoded(doc));
}

TEST(InventoryCheckpointCodecTest, SchemaIsReadFirst) {
  // Every other key is missing, yet the schema error is reported. In the next case "scope" even
  // has the wrong type and still does not get in first.
  EXPECT_EQ(decodeError<InventoryModelError>(R"({"schema":2})"), InventoryModelError::unsupportedSchema(2));
  EXPECT_EQ(decodeError<InventoryModelError>(R"({"schema":-1,"scope":7})"), InventoryModelError::unsupportedSchema(-1));
  // A null counts as a missing key, and 9223372036854775808 is one more than a signed 64-bit
  // integer can hold. With schema 2 followed by schema 1 the repeated key is reported, so repeats
  // are found before the value is judged. The byte 0xff can't occur in UTF-8, which makes that
  // text malformed.
  struct Case {
    std::string text;
    InventoryJsonError::Kind kind;
  } refused[] = {
      {"", InventoryJsonError::Kind::malformed},
      {"not json", InventoryJsonError::Kind::malformed},
      {R"({"schema":1)", InventoryJsonError::Kind::malformed},
      {R"({"schema":1} trailing)", InventoryJsonError::Kind::malformed},
      {"[1]", InventoryJsonError::Kind::wrongType},
      {"{}", InventoryJsonError::Kind::missingKey},
      {R"({"schema":null})", InventoryJsonError::Kind::missingKey},
      {R"({"schema":"1"})", InventoryJsonError::Kind::wrongType},
      {R"({"schema":1.0})", InventoryJsonError::Kind::wrongType},  // integers only, as written
      {R"({"schema":1.5})", InventoryJsonError::Kind::wrongType},
      {R"({"schema":9223372036854775808})", InventoryJsonError::Kind::wrongType},
      {R"({"schema":1,"schema":1})", InventoryJsonError::Kind::duplicateKey},
      {R"({"schema":2,"schema":1})", InventoryJsonError::Kind::duplicateKey},
      {"{\"schema\":1,\"x\":\"\xff\"}", InventoryJsonError::Kind::malformed},
  };
  for (const Case& c : refused) {
    const auto error = decodeError<InventoryJsonError>(c.text);
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->kind(), c.kind) << c.text << ": " << error->what();
  }
}

TEST(InventoryCheckpointCodecTest, WrongShapesAreTheReadersErrors) {
  // Applies one change to a fresh valid document, so that each case below has a single fault.
  auto edited = [](auto edit) {
    json doc = document();
    edit(doc);
    return doc.dump();
  };
  using Kind = InventoryJsonError::Kind;
  // A null in a required place counts as missing. A word of the right type but outside the allowed
  // set is invalidValue, while a negative byte count is a wrong type, since only unsigned integers
  // fit there.
  struct Case {
    std::string name;
    std::string text;
    Kind kind;
  } cases[] = {
      {"no scope", edited([](json& d) { d.erase("scope"); }), Kind::missingKey},
      {"null generation", edited([](json& d) { d["generation"] = nullptr; }), Kind::missingKey},
      {"bad generation", edited([](json& d) { d["generation"] = "not-a-uuid"; }), Kind::invalidValue},
      {"observations object", edited([](json& d) { d["observations"] = json::object(); }), Kind::wrongType},
      {"observation not object", edited([](json& d) { d["observations"][0] = 1; }), Kind::wrongType},
      {"no path", edited([](json& d) { d["observations"][0].erase("path"); }), Kind::missingKey},
      {"numeric kind", edited([](json& d) { d["observations"][0]["kind"] = 1; }), Kind::wrongType},
      {"availability", edited([](json& d) { d["observations"][0]["availability"] = "Local"; }), Kind::invalidValue},
      {"observedAt text", edited([](json& d) { d["observations"][0]["observedAt"] = "5"; }), Kind::wrongType},
      {"isPackage number", edited([](json& d) { d["observations"][0]["isPackage"] = 0; }), Kind::wrongType},
      {"size missing", edited([](json& d) { d["observations"][0].erase("size"); }), Kind::missingKey},
      {"negative size", edited([](json& d) { d["observations"][0]["size"]["logicalBytes"] = -1; }), Kind::wrongType},
      {"scope rootID", edited([](json& d) { d["scope"]["rootID"] = 5; }), Kind::wrongType},
      {"scope path null", edited([](json& d) { d["scope"]["path"] = nullptr; }), Kind::missingKey},
      {"duplicate key inside",
       [] {
         // A JSON object in memory can't hold the same key twice, so the second "kind" has to be
         // spliced into the text.
         std::string text = document().dump();
         const size_t at = text.find("\"kind\":");
         return text.insert(at, "\"kind\":\"directory\",");
       }(),
       Kind::duplicateKey},
  };
  for (const Case& c : cases) {
    const auto error = decodeError<InventoryJsonError>(c.text);
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(error->kind(), c.kind) << c.name << ": " << error->what();
  }
  // Unknown keys are ignored; either case of UUID digits and unescaped "/" are read.
  json extra = document();
  extra["comment"] = "x";
  extra["observations"][0]["volumeID"] = "ignored";
  // The lower-case digits are read and come back in upper case, the form uuidString writes.
  extra["generation"] = "0000000a-0000-0000-0000-00000000000b";
  const InventoryCheckpointPage page = decoded(extra);
  EXPECT_EQ(page.generation().uuidString(), "0000000A-0000-0000-0000-00000000000B");
  // The key "volumeID" was in the document, but it is not part of the format, so the value stays
  // absent.
  EXPECT_FALSE(page.observations()[0].volumeID());
}

TEST(InventoryCheckpointCodecTest, OptionalValuesReadAsAbsent) {
  json doc = document();
  // For optional fields null means absent, where the same null in a required field is a missingKey
  // error.
  doc["observations"][0]["isPackage"] = nullptr;
  doc["observations"][0]["modificationDate"] = nullptr;
  const InventoryObservation read = decoded(doc).observations()[0];
  EXPECT_EQ(read.isPackage(), std::nullopt);
  EXPECT_EQ(read.modificationDate(), std::nullopt);
  // An explicit false must stay apart from an absent value, so the reader can't use false as a
  // default.
  doc["observations"][0]["isPackage"] = false;
  // A date may be written as an integer, unlike the schema, which accepts nothing but integers.
  // The 2 counts from 2001, hence 978307200 + 2.
  doc["observations"][0]["modificationDate"] = 2;
  const InventoryObservation again = decoded(doc).observations()[0];
  EXPECT_EQ(again.isPackage(), false);
  EXPECT_EQ(again.modificationDate(), Date{978307202});
}

TEST(InventoryCheckpointCodecTest, ScopeIsNormalisedCheckedThenCompared) {
  json doc = document();
  // Cleaned up, this is "/home/me" and so equals the expected scope. Without that step the result
  // would be incompatibleScope, and the repeated path would never be reached.
  doc["scope"]["path"] = "/home//me/";
  doc["observations"] = json::array({document()["observations"][0], document()["observations"][0]});
  doc["observations"][0]["path"] = "/home/me/a";
  // The doubled and trailing slashes vanish, which leaves the same path as the first observation.
  // The error names the cleaned form.
  doc["observations"][1]["path"] = "/home/me//a/";
  EXPECT_EQ(decodeError<InventoryModelError>(doc.dump()), InventoryModelError::duplicatePath("/home/me/a"));

  // The root directory, a relative path and one with ".." can't be scopes. The error repeats the
  // path as it was written.
  for (const char* path : {"/", "home/me", "/home/../me"}) {
    json bad = document();
    bad["scope"]["path"] = path;
    EXPECT_EQ(decodeError<SnapshotModelError>(bad.dump()), SnapshotModelError::invalidPath(path)) << path;
  }
  json emptyGrant = document();
  emptyGrant["scope"]["grantRevision"] = "";
  // The changed root ID alone would give incompatibleScope. Getting invalidScope shows that the
  // scope's own rules are tested before it is compared with the expected one.
  emptyGrant["scope"]["rootID"] = fixedUuid(1).uuidString();
  EXPECT_EQ(decodeError<InventoryModelError>(emptyGrant.dump()), InventoryModelError::invalidScope());
  json nulInPolicy = document();
  // The length of 2 keeps the NUL character, which would otherwise end the string after "p".
  nulInPolicy["scope"]["policyRevision"] = std::string("p\0", 2);
  EXPECT_EQ(decodeError<InventoryModelError>(nulInPolicy.dump()), InventoryModelError::invalidScope());
}

TEST(InventoryCheckpointCodecTest, ObservationsAreMappedBeforeThePageCheck) {
  json doc = document();
  json observations = json::array();
  for (const char* path : {"/home/me/1", "/home/me/2", "/outside", "/home/me/4", "/home/me/5"}) {
    json o = document()["observations"][0];
    o["path"] = path;
    observations.push_back(o);
  }
  // The third path is already out of scope, but this later kind is reported first, so all
  // observations are converted before the page is checked. An unknown kind gives
  // invalidCheckpoint, whereas an unknown availability is an InventoryJsonError.
  observations[4]["kind"] = "file";
  doc["observations"] = observations;
  EXPECT_EQ(decodeError<InventoryModelError>(doc.dump()), InventoryModelError::invalidCheckpoint());
  // Kinds are matched with their exact letter case.
  doc["observations"][4]["kind"] = "RegularFile";
  EXPECT_EQ(decodeError<InventoryModelError>(doc.dump()), InventoryModelError::invalidCheckpoint());
  doc["observations"][4]["kind"] = "regularFile";
  EXPECT_EQ(decodeError<InventoryModelError>(doc.dump()), InventoryModelError::outsideScope("/outside"));
  doc["observations"][2]["path"] = "/home/me";  // the root itself is inside
  EXPECT_NO_THROW(decoded(doc));
  doc["observations"][2]["path"] = "/home/meg";
  EXPECT_EQ(decodeError<InventoryModelError>(doc.dump()), InventoryModelError::outsideScope("/home/meg"));
  // A path with ".." is refused outright and not resolved to "/home/me/y", which would be in
  // scope.
  doc["observations"][2]["path"] = "/home/me/x/../y";
  EXPECT_EQ(decodeError<SnapshotModelError>(doc.dump()), SnapshotModelError::invalidPath("/home/me/x/../y"));
}

TEST(InventoryCheckpointCodecTest, ObservationRulesGiveInvalidMetadata) {
  json link = document();
  link["observations"][0]["kind"] = "symbolicLink";
  link["observations"][0]["path"] = "/home/me//l";
  // A link may not carry a logical size, and zero counts as one. Once that key is erased the link
  // is accepted, although the coverage still says complete.
  link["observations"][0]["size"] = {
      {"logicalBytes", 0}, {"coverage", "complete"}, {"basis", "entry"}, {"allocationSource", "unknown"}};
  EXPECT_EQ(decodeError<InventoryModelError>(link.dump()), InventoryModelError::invalidMetadata("/home/me/l"));
  link["observations"][0]["size"].erase("logicalBytes");
  EXPECT_NO_THROW(decoded(link));

  json tooLong = document();
  // 9 characters of folder plus 4088 make 4097, which is too long for an observation's path.
  const std::string path = "/home/me/" + std::string(4088, 'x');
  tooLong["observations"][0]["path"] = path;
  EXPECT_EQ(decodeError<InventoryModelError>(tooLong.dump()), InventoryModelError::invalidMetadata(path));
  json tooMany = document();
  // The 513 records all have the same path, so the page is both too full and repetitive; the count
  // is tested first.
  for (int i = 0; i < 512; ++i) tooMany["observations"].push_back(tooMany["observations"][0]);
  EXPECT_EQ(decodeError<InventoryModelError>(tooMany.dump()), InventoryModelError::tooManyRecords());
}

}  // namespace
}  // namespace bm
