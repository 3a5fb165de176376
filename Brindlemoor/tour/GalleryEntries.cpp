/*
 * Builds the list of specimens the gallery draws: a file name stem, a width and a factory for
 * each. Small helpers lay widgets out in rows and columns, put them in a surface or make up sample
 * jobs, disk segments and Trash items. The factories run later, once for each picture, and return
 * a new widget without a parent that the caller takes over. Callbacks handed to the widgets do
 * nothing, and the sizes shown are constants, so no picture depends on the machine's disk.
 */
#include "tour/GalleryEntries.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kit/BMButton.h"
#include "kit/BMCapacityRing.h"
#include "kit/BMCenteredState.h"
#include "kit/BMCheckbox.h"
#include "kit/BMEyebrow.h"
#include "kit/BMFlowLayout.h"
#include "kit/BMGroupHeader.h"
#include "kit/BMHeroLoop.h"
#include "kit/BMMetaCell.h"
#include "kit/BMNoticeRow.h"
#include "kit/BMPageHeader.h"
#include "kit/BMPalette.h"
#include "kit/BMResultView.h"
#include "kit/BMRollingNumber.h"
#include "kit/BMScroll.h"
#include "kit/BMSheetHost.h"
#include "kit/BMSpinner.h"
#include "kit/BMStageBar.h"
#include "kit/BMStorageBar.h"
#include "kit/BMSurfaces.h"
#include "kit/BMSweepOrb.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMToggle.h"
#include "kit/BMType.h"
#include "kit/BMVerdictPill.h"
#include "kit/BMWorkBar.h"
#include "kit/BMWorkStatus.h"
#include "kit/ConfirmTrashSheet.h"
#include "kit/KitGeometry.h"
#include "model/PageNotice.h"
#include "platform/Date.h"
#include "screens/home/PageNoticeText.h"
#include "tour/Still.h"

namespace bm {

namespace {

// The trailing stretch takes the spare width, so the widgets stand together at the left, and the
// vertical alignment leaves a low widget its own height beside a taller one. The layout makes each
// widget a child of `holder`, so a widget belongs in one row only and is deleted with it.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 12) {
  auto* holder = new QWidget();
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget, 0, Qt::AlignVCenter);
  layout->addStretch(1);
  return holder;
}

// Unlike row(), this has no stretch and no alignment: a child may use the whole width of the
// column, which bars and wrapping text need.
QWidget* column(std::initializer_list<QWidget*> widgets, int spacing = 14) {
  auto* holder = new QWidget();
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* widget : widgets) layout->addWidget(widget);
  return holder;
}

// setDown holds the button in its pressed state without a click, since no mouse takes part in an
// offscreen picture.
BMButton* button(const QString& title, BMButton::Style style, double size, bool pressed = false, bool enabled = true) {
  auto* made = new BMButton(title, style);
  made->setFontSize(size);
  made->setDown(pressed);
  made->setEnabled(enabled);
  return made;
}

// The first button carries the real title and stays up and enabled by button()'s defaults.
// "Disabled" has to pass `pressed` as false explicitly to reach the `enabled` argument after it.
QWidget* buttonRow(BMButton::Style style, const QString& title, double size) {
  return row({button(title, style, size), button("Pressed", style, size, true),
              button("Disabled", style, size, false, false)});
}

// Shows every name BMSymbols lists, so a symbol added there appears here without a change.
QWidget* symbolSheet() {
  auto* holder = new QWidget();
  auto* grid = new QGridLayout(holder);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  int index = 0;
  for (const QString& name : BMSymbols::names()) {
    // The same symbol at two sizes and weights, with its name beside it so that a wrong drawing
    // can be traced to its entry.
    auto* cell = row({new BMSymbolView(name, 16, QFont::Normal, BMPalette::ink()),
                      new BMSymbolView(name, 12, QFont::DemiBold, BMPalette::accent()),
                      new BMText(name, BMType::caption(), BMPalette::inkSecondary())},
                     6);
    // Fills the grid row by row, three cells to a row: the eighth name has index 7 and lands in
    // row 7 / 3 = 2, column 7 % 3 = 1, both counted from 0.
    grid->addWidget(cell, index / 3, index % 3);
    ++index;
  }
  return holder;
}

// The tour's disk: 59.6 GB with 38.5 GB free and a home of 2.1 GB.
std::vector<BMStorageSegment> diskSegments() {
  // The first three add up to 19,500,000,000 bytes; with 3,200,000,000 reserved and 41,300,000,000
  // free that makes 64,000,000,000, the capacity in FixtureDisk.cpp. Change one and another has to
  // give way. The GB above are units of 1024³ bytes, hence 59.6 and not 64. The ids are new on
  // each call, so segments of two calls never match by id.
  return {{QUuid::createUuid(), "Home", 2'247'286'784, BMPalette::storageHome()},
          {QUuid::createUuid(), "Apps", 1'500'000'000, BMPalette::storageApps()},
          {QUuid::createUuid(), "System", 15'752'713'216, BMPalette::storageSystem()},
          {QUuid::createUuid(), "Reserved", 3'200'000'000, BMPalette::storageSystem(), true},
          {QUuid::createUuid(), "Free", 41'300'000'000, BMPalette::storageFree(), false, true}};
}

// Gives a size to widgets that are shown at a chosen one, and returns the widget so that the call
// fits inside a row() or column() list.
QWidget* sized(QWidget* widget, int width, int height) {
  widget->setFixedSize(width, height);
  return widget;
}

// Sets values on this one widget, apart from those renderGalleryEntry sets on the frame around it.
// Fields given as std::nullopt carry no value of their own.
QWidget* withEnvironment(QWidget* widget, const BMEnvironmentOverride& values) {
  renderContext::set(widget, values);
  return widget;
}

// Returns `host`, not `content`, since the host is what goes into the next layout. The host must
// not have a layout yet: Qt refuses to install a second one on the same widget.
QWidget* padded(QWidget* content, int horizontal, int vertical, QWidget* host) {
  auto* layout = new QVBoxLayout(host);
  layout->setContentsMargins(horizontal, vertical, horizontal, vertical);
  layout->addWidget(content);
  return host;
}

// The fixed size policy keeps the capsule at the size its text and padding ask for; a layout with
// room to spare would otherwise be free to stretch it.
QWidget* chip(const QString& title) {
  auto* surface = new BMGlassSurface(BMGlassSurface::Shape::capsule);
  padded(new BMText(title, BMType::system(12, QFont::Medium), BMPalette::ink()), 12, 6, surface);
  surface->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  return surface;
}

// An empty `fraction` stands for work whose extent is not known, which is different from 0.0, work
// that has only begun.
WorkCenter::Job sampleJob(std::optional<double> fraction, bool canStop, bool stopping = false) {
  WorkCenter::Job job;
  job.id = Uuid::random();
  job.title = "Moving 14 items to the Trash";
  job.detail = "Developer caches";
  job.fraction = fraction;
  // kStillTime counts seconds from 2001 and Date from 1970, so the difference is added; the job
  // then began 120 seconds, two minutes, before the still moment.
  job.startedAt = Date{kStillTime + kSecondsFrom1970To2001 - 120};
  job.canStop = canStop;
  job.stopping = stopping;
  // Replaces the detail set above, so a stopping job no longer names what it was working on.
  if (stopping) job.detail = QString::fromUtf8("Stopping after this step…");
  return job;
}

// Built on a full fraction and no way to stop, whatever the outcome: a stopped or failed job also
// carries 1.0 here, and only `outcome` tells the three apart.
WorkCenter::Job endedJob(WorkCenter::Job::Outcome outcome) {
  WorkCenter::Job job = sampleJob(1.0, false);
  job.title = "Sweep";
  job.outcome = outcome;
  return job;
}

// Makes `count` items with the same names and sizes on each call; only the ids differ. Names
// repeat after six, so in a long list the id is what tells two rows apart.
std::vector<ConfirmTrashSheet::Item> trashItems(int count) {
  // A few items of some megabytes each; a long list of small ones: all of
  // them fit the tour's home of 2.1 GB.
  const uint64_t unit = count > 6 ? 1024ull : 1024ull * 1024;
  // Has to turn on the same test as `unit`. Up to six items are 12 to 111 MB each; more are 12 to
  // 1011 KB each, so even 1500 of the largest would come to less than 1.5 GB.
  const int spread = count > 6 ? 1000 : 100;
  std::vector<ConfirmTrashSheet::Item> items;
  const char* names[] = {
      "go-build",     "mesa_shader_cache",
      "node_modules", "A folder with a very long name that loses its middle to an ellipsis in the row",
      "thumbnails",   "ollama-models"};
  // 7919 shares no factor with 100 or 1000, so the sizes jump about and repeat only after a full
  // round. With a spread of 100, item 0 gets 0 + 12 = 12 MB, item 1 gets 19 + 12 = 31 MB and item
  // 2 gets 38 + 12 = 50 MB. The added 12 keeps an item from being empty. The product is an int,
  // which holds for counts up to about 271,000.
  for (int i = 0; i < count; ++i)
    items.push_back({QUuid::createUuid(), names[i % 6], static_cast<uint64_t>(i * 7919 % spread + 12) * unit});
  return items;
}

// A window-sized backdrop with a sheet presented in it.
QWidget* hostedSheet() {
  // The fixed size gives the sheet a whole window to lie in; without it the backdrop could shrink
  // to the page header. The width has to agree with the 640 of the "sheet-host" entry.
  auto* window = new BMAuroraBackground();
  window->setFixedSize(640, 520);
  auto* page = new QVBoxLayout(window);
  page->setContentsMargins(28, 24, 28, 24);
  page->addWidget(new BMPageHeader("Cleanup", "What rebuilds itself, ready to go.", nullptr));
  // Pushes the header to the top, where it stays as the page behind the sheet.
  page->addStretch(1);
  // A child of the window but not part of the page's layout, so presenting the sheet does not move
  // the header.
  auto* host = new BMSheetHost(window);
  host->present(new ConfirmTrashSheet(
                    trashItems(3), std::nullopt, std::nullopt, [] {}, [] {}),
                [] {});
  return window;
}

QWidget* hostedPopover() {
  // This window has no layout, so the button is placed by hand and the popover is told where it
  // is.
  auto* window = new BMAuroraBackground();
  window->setFixedSize(420, 240);
  auto* anchor = new BMButton("Filters", BMButton::Style::bordered, window);
  anchor->setFontSize(12.5);
  anchor->move(24, 24);
  auto* host = new BMPopoverHost(window);
  auto* content =
      column({new BMText("Show", BMType::system(12, QFont::DemiBold), BMPalette::inkSecondary()),
              new BMSegmentedControl({"All", "Safe only"}, 0),
              row({new BMToggle(true), new BMText("Include installers", BMType::body(), BMPalette::ink())}, 8)},
             10);
  // The rectangle repeats the position given to move() and takes the size from the hint, because
  // no layout has given the button its final geometry at this point. The hint is read after the
  // font size is set, so it belongs to the button as drawn.
  host->present(content, QRect(24, 24, anchor->sizeHint().width(), anchor->sizeHint().height()));
  return window;
}

}  // namespace

// The order here is the order in which the files are written. A name becomes a file name stem, so
// two entries of one name would write to the same files. Building the list makes no widgets; that
// happens only when `make` is called. A factory therefore has to create all it shows itself and
// must not hold on to a widget from an earlier call, which is deleted with its frame.
std::vector<BMGalleryEntry> makeGalleryEntries() {
  std::vector<BMGalleryEntry> entries;
  entries.push_back({"buttons", 0, [] {
                       auto* pill = button("Stop the full scan", BMButton::Style::pill, 13);
                       pill->setFixedButtonHeight(34);
                       // The stop glyph is painted straight into the button through
                       // BMStopGlyph::paint, in a box of 18 by 18 and at a fixed progress of 0.42.
                       // The lambda ignores its last argument, so it draws the same for either
                       // value.
                       pill->setGlyph(
                           BMButtonGlyph{QSizeF(18, 18), [](QPainter& p, const QRectF& box, const BMEnvironment& e,
                                                            bool) { return BMStopGlyph::paint(p, box, 0.42, e, 0); }});
                       auto* tall = button("Scan again", BMButton::Style::bordered, 13);
                       tall->setFixedButtonHeight(36);
                       return column({buttonRow(BMButton::Style::filled, "Move to Trash", 13),
                                      buttonRow(BMButton::Style::bordered, "Show in Files", 12.5),
                                      row({tall, pill,
                                           [] {
                                             // button() takes no height, so a lambda called on the
                                             // spot sets it and still lets the button be written
                                             // inside the list. 34 matches the pill beside it.
                                             auto* p = button("Pressed", BMButton::Style::pill, 13, true);
                                             p->setFixedButtonHeight(34);
                                             return p;
                                           }()}),
                                      buttonRow(BMButton::Style::neutral, "Cancel", 13),
                                      buttonRow(BMButton::Style::quiet, "Review", 12),
                                      row({button("Reclaim 234 MB", BMButton::Style::reclaim, 15),
                                           button("Pressed", BMButton::Style::reclaim, 15, true)})});
                     }});
  // Puts the glyph without a progress next to one at 0.0, since the two are different inputs, then
  // a part and the whole. The spinner and the small rings follow for comparison.
  entries.push_back({"stop-glyph", 0, [] {
                       return row({new BMStopGlyph(std::nullopt), new BMStopGlyph(0.0), new BMStopGlyph(0.42),
                                   new BMStopGlyph(1.0), new BMSpinner(), new BMMiniRing(0.0), new BMMiniRing(0.7)});
                     }});
  // The first four boxes go through both values of the first and third flags with the second one
  // true; the last two clear the second flag. Below them, the select-all button shows none, some
  // and all ticked, then a smaller form with its flag off.
  entries.push_back({"checkbox", 0, [] {
                       return column({row({new BMCheckbox(false, true, false), new BMCheckbox(true, true, false),
                                           new BMCheckbox(false, true, true), new BMCheckbox(true, true, true),
                                           new BMCheckbox(true, false, false), new BMCheckbox(false, false, false)}),
                                      row({new BMSelectAllButton(BMTicked::none, "Select all", 13, true, nullptr),
                                           new BMSelectAllButton(BMTicked::some, "Select all", 13, true, nullptr),
                                           new BMSelectAllButton(BMTicked::all, "Select all", 13, true, nullptr)}),
                                      row({new BMSelectAllButton(BMTicked::none, "Select all", 12, false, nullptr),
                                           new BMSelectAllButton(BMTicked::all, "Select all", 12, false, nullptr)})});
                     }});
  entries.push_back(
      {"verdict-pill", 0, [] {
         return column(
             {row({new BMVerdictPill(BMVerdict::rebuilds), new BMVerdictPill(BMVerdict::redownload),
                   new BMVerdictPill(BMVerdict::yours)}),
              row({new BMVerdictPill(BMVerdict::yoursAlready), new BMVerdictPill(BMVerdict::protectedItem)})});
       }});
  // The width of 460 gives the page header's long lead a limit to wrap at. With width 0 the frame
  // would take whatever width the widgets ask for.
  entries.push_back({"labels", 460, [] {
                       auto* header = new BMPageHeader(
                           "Cleanup",
                           "Caches, build products and downloads that rebuild themselves. Everything goes to "
                           "the Trash first, and Put Back works from Activity for as long as it stays there.",
                           button("Scan again", BMButton::Style::bordered, 12.5));
                       return column({new BMEyebrow("SPACE MAP"), new BMSectionEyebrow("Ready to sweep"),
                                      new BMGroupHeader("Developer caches", QString("4 places")),
                                      new BMGroupHeader("Browsers"), header,
                                      row({new BMMetaCell("Size", "124 MB", QString("in 3 places")),
                                           new BMMetaCell("Last opened", "March 2024")},
                                          28)});
                     }});
  entries.push_back({"action-bar", 620, [] {
                       return new BMActionBar("3 items · 182 MB",
                                              "Everything goes to the Trash first, so you can put it back.",
                                              button("Move to Trash", BMButton::Style::filled, 13));
                     }});
  entries.push_back(
      {"text", 360, [] {
         // These lines are meant to be too long for the entry's 360, and one line is the most they
         // may use, so each has to cut or shrink. This one keeps the truncation BMText starts
         // with.
         auto* tail = new BMText("A long single-line name that cannot fit inside this narrow row at all",
                                 BMType::body(), BMPalette::ink());
         tail->setMaxLines(1);
         auto* middle =
             new BMText("/home/ann/Projects/brindlemoor/build/dev/tests/test_kit", BMType::body(), BMPalette::ink());
         middle->setMaxLines(1);
         middle->setTruncation(BMText::Truncation::middle);
         // The same path as `middle`, so the two pictures differ only in where the text is cut.
         auto* head =
             new BMText("/home/ann/Projects/brindlemoor/build/dev/tests/test_kit", BMType::body(), BMPalette::ink());
         head->setMaxLines(1);
         head->setTruncation(BMText::Truncation::head);
         auto* scaled = new BMText("Shrinks before it truncates, down to 0.85", BMType::headline(), BMPalette::ink());
         scaled->setMaxLines(1);
         // Allows the font to go down to 85 % of its size to fit; only a text still too long after
         // that is cut.
         scaled->setMinimumScaleFactor(0.85);
         auto* lines = new BMText(
             "A lead of several lines' worth of text shows four lines at most, the last one ending in an "
             "ellipsis when there is more to say than the four lines can hold, with two points of extra "
             "line spacing between them, as the confirmation sheet asks of its lead sentence.",
             BMType::footnote(), BMPalette::inkSecondary());
         lines->setMaxLines(4);
         lines->setLineSpacing(2);
         // Narrow and wide digits in equal number: with monospaced digits 1111 takes as much room
         // as 8888, which is easy to check by eye here.
         auto* digits = new BMText("1111 GB · 8888 GB", BMType::system(13, QFont::DemiBold), BMPalette::ink());
         digits->setMonospacedDigits(true);
         return column({tail, middle, head, scaled, lines, digits}, 10);
       }});
  entries.push_back({"symbols", 0, [] { return symbolSheet(); }});
  entries.push_back(
      {"notice-row", 520, [] {
         // Three runs make one sentence. The outer two name no font or colour, and only the middle
         // one brings its own, so the picture shows both kinds joined in a line that wraps. The
         // spaces at the joins belong to the outer runs.
         std::vector<BMTextRun> runs = {
             {"Brindlemoor reads sizes only. ", std::nullopt, std::nullopt},
             {"Nothing moves", BMType::system(12, QFont::DemiBold), BMPalette::ink()},
             {" until you confirm it, and everything goes to the Trash first.", std::nullopt, std::nullopt}};
         return column({new BMNoticeRow(runs, QString("Learn more"), [] {}),
                        new BMNoticeRow(
                            "A short note. The button stays at the trailing edge.", QString("Review"), [] {}, true),
                        new BMNoticeRow("Only a title and no action: no button.", QString("Ignored")),
                        new BMPartialBanner("The scan stopped at its time limit, so this list is not "
                                            "complete yet. Scanning again picks up the rest.",
                                            QString("Scan again"), [] {})});
       }});
  entries.push_back(
      {"storage-bar", 420, [] {
         // A segment of 0 bytes between two real ones shows what the bar does with a part that has
         // no width. The other two add up to the same 64,000,000,000 bytes as diskSegments().
         std::vector<BMStorageSegment> withEmpty = {
             {QUuid::createUuid(), "Used", 22'700'000'000, BMPalette::storageHome()},
             {QUuid::createUuid(), "Empty", 0, BMPalette::storageApps()},
             {QUuid::createUuid(), "Free", 41'300'000'000, BMPalette::storageFree()}};
         auto* hatch = sized(new BMHatch(BMPalette::hatchStripes(), BMPalette::hatchGround(), 2), 120, 24);
         auto* zero = sized(new BMHatch(BMPalette::hatchStripes(), BMPalette::hatchGround(), 0), 60, 24);
         // The same segments at 12 and at 22, then the empty segment, then no segments at all,
         // where there is no total to divide by.
         return column({new BMStorageBar(diskSegments(), 12), new BMStorageBar(diskSegments(), 22),
                        new BMStorageBar(withEmpty, 12), new BMStorageBar({}, 12),
                        row({hatch, zero, sized(new BMHatchSwatch(), 12, 8), sized(new BMHatchSwatch(), 40, 24)})});
       }});
  entries.push_back({"capacity-ring", 0, [] {
                       // Units of 1024³ bytes. "Tiny" is 1 part in 1000, or 0.36 degrees of a full
                       // circle, so this ring shows how a sliver is drawn beside one that fills
                       // nearly everything.
                       constexpr uint64_t GB = 1024ull * 1024 * 1024;
                       std::vector<BMStorageSegment> tiny = {
                           {QUuid::createUuid(), "Big", 999 * GB, BMPalette::storageHome()},
                           {QUuid::createUuid(), "Tiny", 1 * GB, BMPalette::storageApps()}};
                       // The large and the small ring show the same disk, so a change in the
                       // drawing can be judged at both sizes. The last ring has no segments.
                       return row({sized(new BMCapacityRing(diskSegments(), 26, 0.006), 220, 220),
                                   sized(new BMCapacityRing(tiny, 26, 0.006), 160, 160),
                                   sized(new BMCapacityRing(diskSegments(), 9, 0.006), 64, 64),
                                   sized(new BMCapacityRing({}, 9, 0.006), 64, 64)},
                                  20);
                     }});
  // 300 is too narrow for one line: the padding of eight chips (8 × 24) and the seven gaps (7 × 8)
  // take 248 before any letter is drawn. The chips have to break into several lines.
  entries.push_back({"flow-layout", 300, [] {
                       auto* holder = new QWidget();
                       auto* flow = new BMFlowLayout(8, 8, holder);
                       for (const char* title : {"JetBrains", "npm", "Browsers", "Docker images", "Gradle", "Slack",
                                                 "Installers already used", "Logs"})
                         flow->addWidget(chip(title));
                       return holder;
                     }});
  entries.push_back(
      {"surfaces", 560, [] {
         // The surfaces are kept in variables and padded() is called for its effect alone; the
         // pointer it returns is the surface again.
         auto* panel = new BMPanel(14);
         padded(new BMText("A panel: a faint lift in the dark, a white card in the light.", BMType::body(),
                           BMPalette::ink()),
                16, 14, panel);
         auto* glass = new BMGlassSurface(BMGlassSurface::Shape::roundedRect, 16);
         padded(new BMText("Glass surface", BMType::bodyStrong(), BMPalette::ink()), 16, 14, glass);
         auto* tinted = new BMGlassSurface(BMGlassSurface::Shape::roundedRect, 16, BMPalette::accentWash());
         padded(new BMText("Tinted glass", BMType::bodyStrong(), BMPalette::accentInk()), 16, 14, tinted);
         auto* solid = new BMGlassSurface(BMGlassSurface::Shape::capsule);
         padded(new BMText("Reduce transparency", BMType::bodyStrong(), BMPalette::ink()), 16, 8, solid);
         // Only the third value is set, and only on this capsule, so it stands next to the two
         // glass surfaces that keep the frame's setting.
         withEnvironment(solid, {std::nullopt, std::nullopt, true, std::nullopt});
         auto* sheet = new BMSheetBackground(20);
         padded(new BMText("Sheet ground with a hairline", BMType::body(), BMPalette::ink()), 20, 18, sheet);
         // Uses the same 20 the sheet ground was made with, so that the line follows its corners.
         BMHairline::apply(sheet, 20, false);
         auto* glassPanel = new BMGlassPanel(18);
         padded(new BMText("Glass panel", BMType::body(), BMPalette::ink()), 18, 16, glassPanel);
         return column({panel, row({glass, tinted, solid}), row({sheet, glassPanel})}, 18);
       }});
  entries.push_back({"work-bar", 300, [] {
                       auto* still = new BMWorkBar(std::nullopt, BMPalette::accent(), 5);
                       // This bar and the one before it in the column both have no fraction; they
                       // differ only in this second value, so a difference between them comes from
                       // that setting.
                       renderContext::set(still, {std::nullopt, true, std::nullopt, std::nullopt});
                       return column(
                           {new BMWorkBar(0.0, BMPalette::accent(), 5), new BMWorkBar(0.01, BMPalette::accent(), 5),
                            new BMWorkBar(0.5, BMPalette::accent(), 5), new BMWorkBar(1.0, BMPalette::accent(), 5),
                            new BMWorkBar(std::nullopt, BMPalette::accent(), 5), still,
                            new BMWorkBar(0.42, BMPalette::info(), 4)},
                           10);
                     }});
  entries.push_back({"work-status", 560, [] {
                       auto* running = new BMPanel(14);
                       // No padding: the status reaches the edges of the panel and whatever space
                       // it shows is its own.
                       padded(new BMWorkStatus(sampleJob(0.4, true), BMPalette::accent()), 0, 0, running);
                       auto* stopping = new BMPanel(14);
                       padded(new BMWorkStatus(sampleJob(0.4, true, true), BMPalette::accent()), 0, 0, stopping);
                       auto* plain = new BMPanel(14);
                       padded(new BMWorkStatus(sampleJob(std::nullopt, false), BMPalette::assistant()), 0, 0, plain);
                       return column({running, stopping, plain});
                     }});
  entries.push_back(
      {"work-card", 220, [] {
         // Only this card has a context, so the next ones show the layout without it. After the
         // running and stopping jobs come the three ways a job can end here: done, stopped and
         // failed.
         WorkCenter::Job withContext = sampleJob(0.4, true);
         withContext.context = "Cleanup";
         return column(
             {new BMWorkCard(withContext, [] {}), new BMWorkCard(sampleJob(std::nullopt, false), [] {}),
              new BMWorkCard(sampleJob(0.6, true, true), [] {}),
              new BMWorkCard(endedJob(WorkCenter::Job::Outcome::done(
                                 QString::fromUtf8("182 MB moved to the Trash · Put Back from Activity"))),
                             [] {}),
              new BMWorkCard(endedJob(WorkCenter::Job::Outcome::stopped("Stopped after 6 of 14 items.")), [] {}),
              new BMWorkCard(endedJob(WorkCenter::Job::Outcome::failed("The Trash refused 2 items.")), [] {})},
             16);
       }});
  // The one sheet of the four with both optional texts, the lead and the note on items left out.
  // The others pass std::nullopt for them and vary the number of items: one, none and 1500.
  entries.push_back({"confirm-trash", 0, [] {
                       return new ConfirmTrashSheet(
                           trashItems(3),
                           QString("These rebuild themselves the next time an app needs them. Brindlemoor checked each "
                                   "one again just now."),
                           QString("2 items were left out: they changed since they were measured."), [] {}, [] {});
                     }});
  entries.push_back({"confirm-trash-one", 0, [] {
                       return new ConfirmTrashSheet(
                           trashItems(1), std::nullopt, std::nullopt, [] {}, [] {});
                     }});
  entries.push_back({"confirm-trash-none", 0, [] {
                       return new ConfirmTrashSheet(
                           {}, std::nullopt, std::nullopt, [] {}, [] {});
                     }});
  // More than six items, so trashItems() counts in KB. Each of the six names comes up 250 times,
  // the very long one included.
  entries.push_back({"confirm-trash-many", 0, [] {
                       return new ConfirmTrashSheet(
                           trashItems(1500), std::nullopt, std::nullopt, [] {}, [] {});
                     }});
  entries.push_back({"sheet-host", 640, [] { return hostedSheet(); }});
  entries.push_back({"popover", 420, [] { return hostedPopover(); }});
  entries.push_back(
      {"sweep-orb", 0, [] {
         // An orb without a progress and one at 0.0 are separate inputs, so the disabled orb uses
         // the first and the pressed one the second.
         auto* disabled = new BMSweepOrb("Sweep", 120, std::nullopt);
         disabled->setEnabled(false);
         auto* pressed = new BMSweepOrb("Sweep", 120, 0.0);
         pressed->setDown(true);
         return row({new BMSweepOrb("Sweep", 160, std::nullopt), new BMSweepOrb("Sweep", 120, 0.42), pressed, disabled},
                    28);
       }});
  entries.push_back({"stage-bar", 360, [] {
                       using Phase = BMSweepStages::Phase;
                       // Spares naming the stages in each row. The rows follow a Sweep: the quick
                       // scan under way, then the full scan without a known extent and the AI
                       // stage off, then the AI stage waiting for setup, then running.
                       auto bar = [](Phase quick, Phase full, Phase ai) {
                         BMSweepStages stages;
                         stages.quick = quick;
                         stages.full = full;
                         stages.ai = ai;
                         return new BMStageBar(stages);
                       };
                       return column(
                           {bar(Phase::running(0.42), Phase::waiting(), Phase::waiting()),
                            bar(Phase::done(), Phase::running(std::nullopt), Phase::off()),
                            bar(Phase::done(), Phase::done(), Phase::needsSetup()),
                            bar(Phase::done(), Phase::done(), Phase::running(0.7)), sized(new BMStageFlow(), 360, 4)},
                           12);
                     }});
  entries.push_back({"controls", 0, [] {
                       auto* off = new BMToggle(false);
                       auto* disabled = new BMToggle(true);
                       disabled->setEnabled(false);
                       auto* number = new BMRollingNumber("234 MB", BMType::display(), BMPalette::ink());
                       return column({row({off, new BMToggle(true), disabled}),
                                      new BMSegmentedControl({"Installed", "Left behind", "Kept"}, 1), number});
                     }});
  // 432 by 243 is a 16:9 picture, and the entry's width matches it.
  entries.push_back({"hero", 432, [] { return sized(new BMHeroLoop(), 432, 243); }});
  entries.push_back({"hero-moving", 432, [] {
                       // A moment of travel between two stops (no halo), in motion mode.
                       auto* hero = sized(new BMHeroLoop(), 432, 243);
                       // The fourth value turns off, for this widget alone, what
                       // renderGalleryEntry turns on for the frame. The clock is stopped all the
                       // same, so the picture is still one fixed moment.
                       renderContext::set(hero, {std::nullopt, false, std::nullopt, false});
                       return hero;
                     }});
  entries.push_back({"fall", 300, [] { return sized(new BMFallView(true, 9), 300, 480); }});
  entries.push_back({"aurora", 620, [] { return sized(new BMAuroraBackground(), 620, 400); }});
  // The third value again, as on the "Reduce transparency" capsule, here on the whole backdrop.
  entries.push_back({"aurora-reduced", 320, [] {
                       return withEnvironment(sized(new BMAuroraBackground(), 320, 120),
                                              {std::nullopt, std::nullopt, true, std::nullopt});
                     }});
  entries.push_back({"scroll-snapshot", 320, [] {
                       auto* content = new QWidget();
                       auto* list = new QVBoxLayout(content);
                       for (int i = 1; i <= 12; ++i)
                         list->addWidget(
                             new BMText(QString("Row %1 of a long list").arg(i), BMType::body(), BMPalette::ink()));
                       auto* scroll = new BMScroll(content);
                       // Twelve rows need more than 150, so part of the list lies outside the view
                       // and the scroll has something to cut off.
                       scroll->setFixedHeight(150);
                       return scroll;
                     }});
  entries.push_back({"centered-state", 560, [] {
                       auto* action = new BMButton("Let's find out", BMButton::Style::filled);
                       action->setFontSize(13);
                       return new BMCenteredState(
                           "magnifyingglass", "Nothing looked at yet.",
                           "Brindlemoor reads your home folder, ranks the biggest things in it, and says what each "
                           "one costs you to remove. It changes nothing while it looks.",
                           action);
                     }});
  // The tour disk after a Sweep of 234 MB. A Put Back moves within the
  // disk: free space stays, only what emptying would give changes.
  auto resultInputs = [](bool putBack, std::optional<QString> notice, bool puttingBack, uint64_t broughtBack = 0) {
    BMResultInputs inputs;
    // 245,366,784 bytes are exactly 234 MB. The numbers are unsigned, so `broughtBack` must not be
    // larger than that, or the difference wraps round to a huge size.
    inputs.movedBytes = 245'366'784 - broughtBack;
    inputs.freeNow = 41'300'000'000;
    // Follows `movedBytes`, so what was put back no longer counts as space to gain. The segments
    // below add up to 60,800,000,000 bytes: the 64,000,000,000 of the disk without the
    // 3,200,000,000 reserved, which gets no segment here.
    inputs.freeAfterEmptyingTrash = inputs.freeNow + inputs.movedBytes;
    // Today's figures of that disk: home 2.1 GB, apps 579 MB, System 15.5 GB.
    inputs.segments = {{QUuid::createUuid(), "Your home folder", 2'251'493'376, BMPalette::storageHome()},
                       {QUuid::createUuid(), "Apps", 607'000'000, BMPalette::storageApps()},
                       {QUuid::createUuid(), "System & everything else", 16'641'506'624, BMPalette::storageSystem()},
                       {QUuid::createUuid(), "Free", 41'300'000'000, BMPalette::storageFree()}};
    // Without this the callback stays empty, which is how a card with nothing to put back is told
    // apart.
    if (putBack) inputs.onPutBack = [] {};
    inputs.onDone = [] {};
    inputs.notice = std::move(notice);
    inputs.isPuttingBack = puttingBack;
    return inputs;
  };
  // The helper is captured by copy because the factories outlive this function. It is called
  // inside the factory, so each picture gets inputs of its own.
  entries.push_back({"result-card", 640, [=] { return new BMResultView(resultInputs(true, std::nullopt, false)); }});
  // The 38.0 and 106 MB groups make 144 MB, the 150,994,944 bytes passed as brought back. 234 −
  // 144 leaves 90 MB as moved, which is the AppImage alone, and the notice counts 15 items
  // restored and 1 not.
  entries.push_back({"result-card-notice", 640, [=] {
                       // The Sweep's 16 items: 15 back (the 38.0 and 106 MB groups); the 90.0 MB
                       // AppImage stays in the Trash and can still go back.
                       return new BMResultView(
                           resultInputs(true, pageNoticeText(PageNotice::counted(PageNotice::Kind::notRestored, 15, 1)),
                                        false, 150'994'944));
                     }});
  // Passes a notice together with the putting-back state, so the picture shows how the card treats
  // it meanwhile. Disabling the card disables the buttons inside it too, as Qt passes that state
  // on to children.
  entries.push_back({"result-card-putting-back", 640, [=] {
                       auto* card = new BMResultView(resultInputs(true, QString("Hidden while putting back."), true));
                       card->setEnabled(false);
                       return card;
                     }});
  return entries;
}

}  // namespace bm
