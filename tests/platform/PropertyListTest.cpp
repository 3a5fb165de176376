/*
 * Feeds the same kinds of values to the property list readers in two encodings, an XML text and a
 * binary list built in memory with libplist. One group of tests compares the JSON that comes out,
 * another the typed values, which keep dates and data apart from text. The file-reading test
 * checks the messages of the exceptions thrown for paths that cannot be read as a list. The
 * fixtures agree on some keys, so one loop can check both encodings.
 */
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "platform/PropertyList.h"
#include "support/AppHome.h"
#include "support/TempTree.h"

namespace bm {
namespace {

using json = nlohmann::json;

// One entry for each kind of value the JSON test looks at. The data text AAH/ is base64 for the
// bytes 00 01 ff, the same three that binaryList() stores under Blob. The ä in the identifier
// shows that text beyond ASCII survives.
const char* kXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>CFBundleIdentifier</key><string>com.example.Täst</string>
  <key>Count</key><integer>42</integer>
  <key>Ratio</key><real>0.5</real>
  <key>Enabled</key><true/>
  <key>When</key><date>2024-05-01T10:00:00Z</date>
  <key>Blob</key><data>AAH/</data>
  <key>List</key><array><string>a</string><false/></array>
</dict>
</plist>
)";

std::string binaryList() {
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "CFBundleIdentifier", plist_new_string("com.example.Binary"));
  // libplist takes an unsigned number here, so -5 goes in as its 64-bit two's complement,
  // 18446744073709551611. The JSON test expects it back as -5.
  plist_dict_set_item(root, "Count", plist_new_uint(static_cast<uint64_t>(-5)));
  plist_dict_set_item(root, "When", plist_new_date(0, 0));  // the 2001 epoch
  // The length is given because the first byte is zero: taken as a C string, the data would be
  // empty.
  plist_dict_set_item(root, "Blob", plist_new_data("\x00\x01\xff", 3));
  return test::binaryPropertyListBytes(root);
}

// Compared as parsed JSON, so the order of the keys does not matter. JSON has no date or data
// type: both are expected as strings, the data in base64.
TEST(PropertyListTest, ReadsXmlIntoJson) {
  json list = parsePropertyList(kXml);
  EXPECT_EQ(list, json::parse(R"({"CFBundleIdentifier":"com.example.Täst","Count":42,"Ratio":0.5,"Enabled":true,
      "When":"2024-05-01T10:00:00Z","Blob":"AAH/","List":["a",false]})"));
}

TEST(PropertyListTest, ReadsBinaryLists) {
  std::string bytes = binaryList();
  // Makes sure the fixture really is binary; otherwise this test could pass by way of the XML
  // reader.
  ASSERT_EQ(bytes.rfind("bplist00", 0), 0u);
  json list = parsePropertyList(bytes);
  EXPECT_EQ(list["CFBundleIdentifier"], "com.example.Binary");
  EXPECT_EQ(list["Count"], -5);
  EXPECT_EQ(list["When"], "2001-01-01T00:00:00Z");
  EXPECT_EQ(list["Blob"], "AAH/");
}

TEST(PropertyListTest, NamesTheFileAndTheReason) {
  test::TempTree tree;
  std::string garbage = tree.file("garbage.plist", "this is not a list");
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {garbage, "Reading " + garbage + ": not a property list"},
      {tree.path("missing.plist"), "Reading " + tree.path("missing.plist") + ": No such file or directory"},
      {tree.root(), "Reading " + tree.root() + ": not a regular file"},
  };
  for (const Case& c : cases) {
    try {
      readPropertyList(c.path);
      // Reached only when nothing was thrown. Without it, a reader that accepted a bad path would
      // pass unnoticed.
      ADD_FAILURE() << c.path;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), c.error);
    }
  }
  EXPECT_EQ(readPropertyList(tree.file("ok.plist", kXml))["Count"], 42);
}

// Readers that need a text must not take a date or data for one.
TEST(PropertyListTest, TypedValuesKeepEveryType) {
  using Type = PropertyListValue::Type;
  for (const std::string& bytes : {std::string(kXml), binaryList()}) {
    std::optional<PropertyListValue> list = parsePropertyListValue(bytes);
    // Must end the test on failure, since the lines below dereference the list.
    ASSERT_TRUE(list);
    EXPECT_EQ(list->type, Type::dictionary);
    ASSERT_TRUE(list->stringAt("CFBundleIdentifier"));
    EXPECT_EQ(list->find("When")->type, Type::date);
    EXPECT_EQ(list->stringAt("When"), nullptr);
    EXPECT_EQ(list->find("Blob")->type, Type::data);
    EXPECT_EQ(list->stringAt("Blob"), nullptr);
    EXPECT_EQ(list->find("Count")->type, Type::integer);
    EXPECT_EQ(list->find("Missing"), nullptr);
  }
  std::optional<PropertyListValue> list = parsePropertyListValue(kXml);
  EXPECT_EQ(*list->stringAt("CFBundleIdentifier"), "com.example.T\u00e4st");
  ASSERT_EQ(list->find("List")->items.size(), 2u);
  EXPECT_EQ(list->find("List")->items[1].type, Type::boolean);
  EXPECT_EQ(list->find("List")->find("a"), nullptr);  // not a dictionary
  EXPECT_FALSE(parsePropertyListValue("not a list"));
  // Empty input gives no value, just as text in neither format does.
  EXPECT_FALSE(parsePropertyListValue(""));
}

}  // namespace
}  // namespace bm
