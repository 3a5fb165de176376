/*
 * Checks that text drawn or measured through the shared layout cache comes out the same as text
 * laid out afresh. The tests that compare images or count entries empty the cache first, because
 * it is one store for the whole process. They then draw through the widget or call the free text
 * functions, and compare pictures, widths, the number of entries or the generation number.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <functional>

#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "support/WidgetSnapshot.h"

namespace bm {
namespace {

// Both texts of a comparison start from these settings, and each case below has to differ from
// them visibly. The sentence is too long for one line at a width of 150, so a narrower width or a
// limit of one line changes the picture.
void base(BMText& text) {
  text.setText("Downloads holds 12 old installers");
  text.setTextFont(BMType::body());
  text.setColor(BMPalette::ink());
  text.setMaxLines(2);
  text.resize(150, 60);
}

QImage drawn(BMText& text) {
  return test::renderWidget(text);
}

// A text changed after it was drawn draws as a new text made with the
// changed settings: no layout of the old settings is reused.
TEST(TextLayoutCache, AChangedTextDrawsAsANewOne) {
  struct Case {
    const char* name;
    std::function<void(BMText&)> change;
  };
  const Case cases[] = {
      {"text", [](BMText& t) { t.setText("Music holds 3 large albums to move"); }},
      {"font", [](BMText& t) { t.setTextFont(BMType::system(16, QFont::Bold)); }},
      {"color", [](BMText& t) { t.setColor(BMPalette::accent()); }},
      {"width", [](BMText& t) { t.resize(90, 60); }},
      {"scheme",
       [](BMText& t) {
         renderContext::set(&t, {BMScheme::dark, {}, {}, {}});
       }},
      {"lines", [](BMText& t) { t.setMaxLines(1); }},
      {"tracking", [](BMText& t) { t.setTracking(2); }},
      {"digits", [](BMText& t) { t.setMonospacedDigits(true); }},
      {"truncation",
       [](BMText& t) {
         // A cut shows only where words are left over, so the limit of one line goes with the head
         // truncation.
         t.setMaxLines(1);
         t.setTruncation(BMText::Truncation::head);
       }},
      {"runs",
       [](BMText& t) {
         t.setRuns({{"Downloads holds ", std::nullopt, std::nullopt},
                    {"12 old installers", BMType::system(13, QFont::Bold), BMPalette::accent()}});
       }},
  };
  for (const Case& c : cases) {
    textLayoutCache::clear();
    BMText changed;
    base(changed);
    const QImage before = drawn(changed);
    c.change(changed);
    // The cache is not emptied between these two drawings, so the layouts of the old settings are
    // still there to be taken by mistake.
    const QImage after = drawn(changed);

    textLayoutCache::clear();
    BMText fresh;
    base(fresh);
    c.change(fresh);
    EXPECT_EQ(after, drawn(fresh)) << c.name;
    // Without this check, a change that draws nothing new would pass the comparison above even if
    // a stale layout were used.
    EXPECT_NE(after, before) << c.name << ": the change shows";
  }
}

TEST(TextLayoutCache, OneLayoutServesEveryPaintOfTheSameText) {
  textLayoutCache::clear();
  BMText first;
  base(first);
  const QImage image = drawn(first);
  const int laid = textLayoutCache::size();
  EXPECT_GT(laid, 0);

  BMText second;
  base(second);
  EXPECT_EQ(drawn(second), image);
  EXPECT_EQ(drawn(first), image);
  EXPECT_EQ(textLayoutCache::size(), laid);
}

// A line's layout is shared by every colour it is drawn in.
TEST(TextLayoutCache, ALineDrawsInTheColourAskedEachTime) {
  textLayoutCache::clear();
  const QFont font = BMType::system(20, QFont::Bold);
  auto draw = [&](QColor color) {
    QImage image(120, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    drawTextLine(painter, {4, 4}, "HHHH", font, color);
    return image;
  };
  // Counts only pixels of exactly the asked colour. Smoothed glyph edges mix with the white ground
  // and drop out, so the drawing uses a large bold font whose strokes have full colour inside.
  auto count = [](const QImage& image, QRgb colour) {
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) found += image.pixel(x, y) == colour;
    return found;
  };
  const QImage red = draw(Qt::red);
  const QImage blue = draw(Qt::blue);
  EXPECT_GT(count(red, qRgb(255, 0, 0)), 20);
  EXPECT_GT(count(blue, qRgb(0, 0, 255)), 20);
  EXPECT_EQ(count(blue, qRgb(255, 0, 0)), 0);
}

TEST(TextLayoutCache, KeepsAtMostItsCapacity) {
  textLayoutCache::clear();
  const QFont font = BMType::body();
  const double first = textLineWidth("item 0", font);
  // The loop measures capacity + 50 different texts, with "item 0" among them a second time, so at
  // least 50 entries have to go.
  for (int i = 0; i < textLayoutCache::capacity + 50; ++i) textLineWidth("item " + QString::number(i), font);
  EXPECT_EQ(textLayoutCache::size(), textLayoutCache::capacity);
  // An evicted text is laid out again, the same.
  EXPECT_EQ(textLineWidth("item 0", font), first);
  EXPECT_EQ(textLayoutCache::size(), textLayoutCache::capacity);
}

// Measurements kept outside the cache go stale with it: a new application
// font moves the generation on, as clear() does, and nothing else does.
TEST(TextLayoutCache, ANewApplicationFontMovesTheGenerationOn) {
  const QFont before = QGuiApplication::font();
  const unsigned start = textLayoutCache::generation();
  textLineWidth("Downloads", BMType::body());
  EXPECT_EQ(textLayoutCache::generation(), start);

  QFont bigger = before;
  bigger.setPointSizeF(before.pointSizeF() + 3);
  QGuiApplication::setFont(bigger);
  const unsigned afterFont = textLayoutCache::generation();
  EXPECT_NE(afterFont, start);
  EXPECT_EQ(textLayoutCache::generation(), afterFont);
  // The font belongs to the whole application, so it is put back for later tests. That is a change
  // of font too, which is why the generation is read again before clear() is checked.
  QGuiApplication::setFont(before);

  const unsigned restored = textLayoutCache::generation();
  textLayoutCache::clear();
  EXPECT_NE(textLayoutCache::generation(), restored);
}

}  // namespace
}  // namespace bm

namespace bm {
namespace {

// A wrapping text laid out at its own natural width stays on one line,
// whatever its digits, tracking and weight.
TEST(TextNaturalWidth, ATextFitsOnOneLineAtItsNaturalWidth) {
  for (const QString& words : {QStringLiteral("11.5 MB is in your Trash."), QStringLiteral("0 B is in your Trash."),
                               QStringLiteral("888.8 GB is in your Trash."), QStringLiteral("1,234 files · 41.7 MB")})
    for (const bool digits : {false, true})
      for (const double tracking : {0.0, -0.4}) {
        BMText text(words, BMType::system(26, QFont::Bold), BMPalette::ink());
        text.setMonospacedDigits(digits);
        text.setTracking(tracking);
        // Rounded up to a whole width, as widgets have. A natural width measured without the equal
        // digits or the tracking could be narrower than the layout, and the last word would wrap.
        EXPECT_EQ(text.visibleLines(std::ceil(text.naturalWidth())).size(), 1)
            << words.toStdString() << " digits " << digits << " tracking " << tracking;
      }
}

}  // namespace
}  // namespace bm
