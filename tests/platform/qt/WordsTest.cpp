/*
 * Checks the English plural catalogue in three ways: by translating texts with a count, by loading
 * it from the program's resources, and by reading its .ts source as XML. The first needs the
 * translator to be installed already, since translate() otherwise returns the source text with
 * just %n filled in. The last needs BM_SOURCE_DIR to name the source tree.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QXmlStreamReader>

#include "platform/qt/Words.h"

namespace bm {
namespace {

// The test program's main installs the plurals as the app's main does.
TEST(Words, EnglishPluralsPickTheFormByCount) {
  struct Case {
    const char* context;
    const char* source;
    int count;
    const char* shown;
  };
  // Context and source together are the lookup key and must match the catalogue letter for letter.
  // English takes the singular for 1 alone, so 0 is plural. The large counts show that %n is
  // filled in without digit grouping, and %1%2 stay for a later arg().
  const Case cases[] = {
      {"SystemDataWording", "%n more part(s) \u2014 %1%2", 0, "0 more parts \u2014 %1%2"},
      {"SystemDataWording", "%n more part(s) \u2014 %1%2", 1, "1 more part \u2014 %1%2"},
      {"SystemDataWording", "%n more part(s) \u2014 %1%2", 2, "2 more parts \u2014 %1%2"},
      {"SystemDataWording", "%n more part(s) \u2014 %1%2", 1234567, "1234567 more parts \u2014 %1%2"},
      {"ReviewWords", "Move %n item(s) to your Trash?", 0, "Move 0 items to your Trash?"},
      {"ReviewWords", "Move %n item(s) to your Trash?", 1, "Move 1 item to your Trash?"},
      {"ReviewWords", "Move %n item(s) to your Trash?", 2, "Move 2 items to your Trash?"},
      {"ReviewWords", "Move %n item(s) to your Trash?", 100000, "Move 100000 items to your Trash?"},
      {"AssistantWords", "%n changed in the last week are left out.", 0, "0 changed in the last week are left out."},
      {"AssistantWords", "%n changed in the last week are left out.", 1, "1 changed in the last week is left out."},
      {"AssistantWords", "%n changed in the last week are left out.", 2, "2 changed in the last week are left out."},
      {"AssistantWords", "%n changed in the last week are left out.", 5000,
       "5000 changed in the last week are left out."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QCoreApplication::translate(c.context, c.source, nullptr, c.count).toStdString(), c.shown)
        << c.source << " " << c.count;
}

TEST(Words, TheCatalogueLoadsFromTheResources) {
  QTranslator plurals;
  EXPECT_TRUE(plurals.load(QString::fromLatin1(kEnglishPlurals)));
  EXPECT_FALSE(plurals.isEmpty());
}

// A `%n` text left unfinished in the catalogue would show "1 item(s)".
TEST(Words, EveryCatalogueEntryHasBothForms) {
  QFile file(qEnvironmentVariable("BM_SOURCE_DIR") + "/Brindlemoor/platform/qt/brindlemoor_en.ts");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QXmlStreamReader xml(&file);
  QString source;
  QStringList forms;
  int messages = 0;
  while (!xml.atEnd()) {
    xml.readNext();
    // readElementText() leaves the reader on the closing tag, so the start checks below do not
    // match in the same pass.
    if (xml.isStartElement() && xml.name() == u"source") source = xml.readElementText();
    if (xml.isStartElement() && xml.name() == u"translation") {
      EXPECT_NE(xml.attributes().value("type"), u"unfinished") << source.toStdString();
    }
    if (xml.isStartElement() && xml.name() == u"numerusform") forms << xml.readElementText();
    if (xml.isEndElement() && xml.name() == u"message") {
      ++messages;
      // Two forms are what English has, one for 1 and one for the rest. The list is cleared at
      // each message's end, so the count is this message's own; an entry without plural forms does
      // not pass either.
      ASSERT_EQ(forms.size(), 2) << source.toStdString();
      for (const QString& form : forms) EXPECT_FALSE(form.isEmpty()) << source.toStdString();
      forms.clear();
    }
  }
  // atEnd() is also true after a parse error, so the error has to be asked for. The count of
  // messages keeps an empty catalogue from passing.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_GT(messages, 0);
}

}  // namespace
}  // namespace bm
