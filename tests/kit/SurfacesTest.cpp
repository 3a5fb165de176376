#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "KitTestSupport.h"
#include "kit/BMBackdrop.h"
#include "kit/BMButton.h"
#include "kit/BMConfirmDialog.h"
#include "kit/BMPalette.h"
#include "kit/BMShadow.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSurfaces.h"
#include "support/WidgetSnapshot.h"

namespace bm {
namespace {

// A page of dense "text" in ink on the canvas: one-point strokes three
// points apart, the sharpest thing that could show through a sheet.
class StripedPage : public QWidget {
 public:
  StripedPage(BMEnvironmentOverride environment, QSize size) {
    renderContext::set(this, environment);
    resize(size);
    setAttribute(Qt::WA_DontShowOnScreen);
    show();
    QApplication::processEvents();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const BMEnvironment environment = renderContext::of(this);
    painter.fillRect(rect(), BMPalette::canvas().in(environment));
    for (int y = 0; y < height(); y += 3) painter.fillRect(QRect(0, y, width(), 1), BMPalette::ink().in(environment));
  }
};

// The largest step in grey between two pixels side by side (vertically) in
// `area`: text behind a surface shows as steps, a blur or a solid fill not.
// Through a plain translucent sheet (95 %) the strokes step by about 12; a
// solid surface at 98 % leaves steps of 5 at most, which no eye reads.
constexpr int kIllegible = 5;
int sharpestStep(const QImage& image, const QRect& area) {
  int sharpest = 0;
  for (int x = area.left(); x <= area.right(); ++x)
    for (int y = area.top(); y < area.bottom(); ++y)
      sharpest = std::max(sharpest, std::abs(qGray(image.pixel(x, y)) - qGray(image.pixel(x, y + 1))));
  return sharpest;
}

struct SurfaceCase {
  const char* name;
  BMScheme scheme;
  bool snapshotMode;
  bool reduceTransparency;
};

class SheetSurfaceTest : public testing::TestWithParam<SurfaceCase> {};

// A sheet opened over text: in the live window the page shows through the
// material only blurred, in snapshot mode the surface is solid, under reduce
// transparency it is the opaque canvas. Never legible strokes.
TEST_P(SheetSurfaceTest, TextBehindASheetNeverShowsThrough) {
  const SurfaceCase& c = GetParam();
  StripedPage window({c.scheme, true, c.reduceTransparency, c.snapshotMode}, {600, 420});
  auto* host = new BMSheetHost(&window);
  QWidget* sheet = makeConfirmDialog(
      "Empty the Trash?", "Emptying frees the space.", "Empty Trash", {}, [] {}, [] {});
  host->present(sheet, [] {});
  QApplication::processEvents();
  const QImage image = test::snapshotWidget(window, QString("sheet-over-text-%1").arg(c.name));

  // The sheet covers the whole window's scrim; its top band (above the
  // title) holds nothing but the ground.
  const QRect band(sheet->mapTo(&window, QPoint(24, 4)), QSize(sheet->width() - 48, 12));
  EXPECT_LE(sharpestStep(image, band), kIllegible) << c.name;
  if (c.reduceTransparency) {
    const QColor canvas = BMPalette::canvas().resolve(c.scheme);
    EXPECT_TRUE(near(image.pixel(band.center()), canvas.rgb())) << c.name;
  }
  // Beside the sheet the page stays as it is under the scrim: the strokes
  // still read there, so the window really holds text.
  EXPECT_GT(sharpestStep(image, QRect(4, 4, 20, 40)), 40) << c.name;
  EXPECT_EQ(BMBackdrop::of(sheet) != nullptr, true);
  EXPECT_EQ(BMBackdrop::of(sheet)->isCaptured(), !c.snapshotMode && !c.reduceTransparency) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Surfaces, SheetSurfaceTest,
                         testing::Values(SurfaceCase{"live-light", BMScheme::light, false, false},
                                         SurfaceCase{"live-dark", BMScheme::dark, false, false},
                                         SurfaceCase{"snapshot-light", BMScheme::light, true, false},
                                         SurfaceCase{"snapshot-dark", BMScheme::dark, true, false},
                                         SurfaceCase{"reduced-light", BMScheme::light, false, true},
                                         SurfaceCase{"reduced-dark", BMScheme::dark, false, true}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A popover's panel stands on the same material.
TEST(SheetSurfaces, APopoverOverTextShowsItBlurred) {
  StripedPage window({BMScheme::dark, true, false, false}, {500, 400});
  auto* host = new BMPopoverHost(&window);
  auto* content = new QWidget;
  content->setFixedSize(220, 120);
  host->present(content, QRect(200, 40, 40, 20));
  QApplication::processEvents();
  const QImage image = test::snapshotWidget(window, "popover-over-text");
  const QRect inside(content->mapTo(&window, QPoint(10, 10)), QSize(200, 100));
  EXPECT_LE(sharpestStep(image, inside), kIllegible);
}

// A resized window is grabbed again, so the blur under the sheet follows
// what now lies behind it.
TEST(SheetSurfaces, TheBackdropFollowsTheWindowsSize) {
  StripedPage window({BMScheme::light, true, false, false}, {500, 400});
  auto* host = new BMSheetHost(&window);
  QWidget* sheet = makeConfirmDialog(
      "Title", "Message", "Go", {}, [] {}, [] {});
  host->present(sheet, [] {});
  window.resize(800, 600);
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(host->geometry(), window.rect());
  const QImage image = test::renderWidget(window);
  const QRect band(sheet->mapTo(&window, QPoint(24, 4)), QSize(sheet->width() - 48, 12));
  EXPECT_LE(sharpestStep(image, band), kIllegible);
}

// A sheet that gives way is deleted on a later turn of the event loop; until
// then it never shows, neither under the sheet that takes its place nor
// when the host shows again.
TEST(SheetSurfaces, ASheetThatGoesNeverShowsUnderTheNext) {
  StripedPage window({BMScheme::light, true, false, true}, {500, 400});
  auto* host = new BMSheetHost(&window);
  QPointer<QWidget> first = makeConfirmDialog(
      "First", "Message", "Go", {}, [] {}, [] {});
  host->present(first, [] {});
  QPointer<QWidget> second = makeConfirmDialog(
      "Second", "Message", "Go", {}, [] {}, [] {});
  host->present(second, [] {});
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->isVisible());
  EXPECT_TRUE(second->isVisible());
  host->dismiss();
  QPointer<QWidget> third = makeConfirmDialog(
      "Third", "Message", "Go", {}, [] {}, [] {});
  host->present(third, [] {});
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->isVisible());
  EXPECT_TRUE(third->isVisible());
}

TEST(SheetSurfaces, TheImageBlurKeepsAFlatImageAndSpreadsAnEdge) {
  QImage flat(40, 40, QImage::Format_ARGB32_Premultiplied);
  flat.fill(QColor(120, 80, 200));
  const QImage blurredFlat = blurredImage(flat, 8);
  EXPECT_TRUE(near(blurredFlat.pixel(20, 20), flat.pixel(20, 20), 1));

  QImage edge(60, 10, QImage::Format_ARGB32_Premultiplied);
  edge.fill(Qt::white);
  QPainter(&edge).fillRect(QRect(30, 0, 30, 10), Qt::black);
  const QImage spread = blurredImage(edge, 8);
  const int left = qGray(spread.pixel(26, 5)), right = qGray(spread.pixel(33, 5));
  EXPECT_LT(left, 250);
  EXPECT_GT(right, 5);
  EXPECT_GT(left, right);
}

// A widget hidden before its window first shows casts no shadow: its
// underlay would stay as a grey block where the widget never appears.
TEST(SheetSurfaces, AWidgetHiddenBeforeItsWindowShowsCastsNoShadow) {
  for (BMScheme scheme : {BMScheme::light, BMScheme::dark}) {
    QWidget window;
    renderContext::set(&window, {scheme, true, false, true});
    window.resize(360, 160);
    auto* panel = new BMPanel(14, std::nullopt, &window);
    panel->setGeometry(20, 20, 320, 120);
    auto* hidden = new BMButton("Put all back", BMButton::Style::bordered, panel);
    hidden->setGeometry(10, 10, 140, 40);
    hidden->hide();
    auto* shown = new BMButton("Open", BMButton::Style::bordered, panel);
    shown->setGeometry(170, 10, 100, 40);
    const QImage image = test::snapshotWidget(window, QString("hidden-shadow-%1").arg(int(scheme)));
    // Only the shown button's underlay remains.
    int underlays = 0;
    for (BMShadowUnderlay* underlay : panel->findChildren<BMShadowUnderlay*>())
      if (underlay->isVisible()) ++underlays;
    EXPECT_EQ(underlays, 1);
    // Where the hidden button sits, the panel's own fill shows.
    const QRgb fill = image.pixel(panel->mapTo(&window, QPoint(80, 90)));
    for (QPoint at : {QPoint(20, 20), QPoint(80, 30), QPoint(140, 48)})
      EXPECT_TRUE(near(image.pixel(panel->mapTo(&window, at)), fill, 2)) << at.x() << "," << at.y();
  }
}

}  // namespace
}  // namespace bm
