/*
 * Renders the Activity page in three states to PNG files, each state once in light and once in
 * dark, and returns the paths of the files that were saved. ActivityFixture holds the data: real
 * files in a temporary folder, a journal that refers to them, and folder snapshots, all dated back
 * from one captured moment. Writer asks a factory for a new page per scheme and passes it to
 * render(), which shows it off screen, lets its events settle and paints it into an image. A
 * fixture must outlive the pages made from it, since they refer to its journal, sources and
 * preferences. The shared frame clock is pinned while the tour runs and released at its end.
 */
#include "screens/home/HomeTour.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <fstream>
#include <functional>
#include <memory>

#include "disk/qt/ActivitySources.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMSurfaces.h"
#include "platform/PreferenceStore.h"
#include "screens/home/ActivityView.h"
#include "vault/ReclaimJournal.h"
#include "vault/qt/TrashPresence.h"

namespace bm {
namespace {

constexpr double kHour = 3600;
constexpr double kDay = 86400;
// 64-bit, so that products such as 5900 * kMiB, about 6.2 billion bytes, don't overflow an int.
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kGiB = 1024 * kMiB;

// The page as the main window shows it: on the window's background.
class PageFrame : public QWidget {
 public:
  explicit PageFrame(QWidget* page) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    BMAuroraBackground::paint(painter, rect(), renderContext::of(this));
  }
};

QImage render(QWidget* page, bool dark, QSize size) {
  PageFrame frame(page);
  // Set before the frame is shown, so that the first layout and paint already use the wanted
  // scheme.
  renderContext::set(&frame, {dark ? BMScheme::dark : BMScheme::light, false, false, true});
  frame.setAttribute(Qt::WA_DontShowOnScreen);
  frame.resize(size);
  frame.show();
  // Handling one event can post others, such as a layout request that leads to a resize; repeated
  // rounds let these settle before the picture is taken.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  // The frame's own size is used, not `size`: the layout's minimum can make the shown frame larger
  // than asked for.
  QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(1);
  image.fill(Qt::transparent);
  frame.render(&image);
  frame.hide();
  // The layout made the page a child of the frame, which lies on the stack and deletes its
  // children. The caller owns the page, so without this step it would be deleted twice.
  page->setParent(nullptr);
  return image;
}

struct Writer {
  QString directory;
  QStringList written;

  // `make` builds the page anew for each scheme; `ready` runs after it is shown.
  void write(const QString& area, const QString& state, const std::function<QWidget*()>& make,
             QSize size = {1000, 720}) {
    QDir().mkpath(QDir(directory).filePath(area));
    for (bool dark : {false, true}) {
      // Owned for one pass of the loop: the light page is gone before the dark one is made, and no
      // widget state passes between them.
      std::unique_ptr<QWidget> page(make());
      const QImage image = render(page.get(), dark, size);
      const QString file = QDir(directory).filePath(area + "/" + state + (dark ? "-dark" : "-light") + ".png");
      // A picture that can't be saved is left out of the list, and the tour goes on with the next.
      if (image.save(file)) written << file;
    }
  }
};

// ---- Activity ----

class FixtureSources : public ActivitySources {
 public:
  std::vector<FolderSnapshot> snapshots;
  std::vector<DepartedApp> departed;
  const std::vector<FolderSnapshot>& folderSnapshots() const override { return snapshots; }
  const std::vector<DepartedApp>& departedApps() const override { return departed; }
};

// A journal of a few reclaims whose items lie in a fixture Trash, some put
// back, some gone from it; noticed changes around them.
struct ActivityFixture {
  // Declared first and so destroyed last: the folder's files outlive the journal and preferences
  // that point into it.
  QTemporaryDir folder;
  // Read once, so that the ages of entries, snapshots and departed apps agree with each other and
  // with the clock given to the view.
  Date now = Date::now();
  ReclaimJournal journal{std::nullopt};
  FixtureSources sources;
  std::unique_ptr<PreferenceStore> preferences;
  Uuid sweep, findings;

  std::string path(const std::string& relative) {
    return folder.filePath(QString::fromStdString(relative)).toStdString();
  }

  // Puts a real file into the fixture Trash and takes the item's identity token from it, so the
  // item matches what lies on disk. With `present` false the file is still written, and it is the
  // replaced token that makes the item count as gone. `bytes` is just the recorded figure; the
  // file holds no more than its name.
  TrashedItem trashed(const std::string& name, const std::string& group, uint64_t bytes,
                      std::optional<std::string> target = std::nullopt, bool present = true) {
    const std::string inTrash = path("Trash/files/" + name);
    QDir().mkpath(QString::fromStdString(path("Trash/files")));
    std::ofstream(inTrash) << name;
    TrashedItem item;
    item.originalPath = "/home/ada/" + name;
    item.trashPath = inTrash;
    item.bytes = bytes;
    item.identityToken = TrashRestore::identityToken(inTrash).value_or("");
    if (!present) item.identityToken = "0:0";  // the Trash was emptied since
    item.group = group;
    item.targetID = std::move(target);
    return item;
  }

  Uuid entry(const std::string& title, JournalEntry::Kind kind, double ago, std::vector<TrashedItem> items,
             std::optional<std::map<std::string, uint64_t>> targetBytes = std::nullopt) {
    // The journal dates and fills a new entry itself, so the entry is begun first, then changed in
    // a copy of the list and stored back. This relies on beginEntry() putting the new entry at the
    // front.
    const Uuid id = journal.beginEntry(title, kind);
    std::vector<JournalEntry> entries = journal.entries();
    entries.front().date = now.addingSeconds(-ago);
    entries.front().items = std::move(items);
    entries.front().targetBytes = targetBytes;
    // Nothing is left in any target: npm with 2300 MiB before gets 0 remaining, which reads as
    // fully reclaimed.
    if (targetBytes) {
      std::map<std::string, uint64_t> left;
      for (const auto& [target, bytes] : *targetBytes) left[target] = 0;
      entries.front().targetRemainingBytes = left;
    }
    journal.setEntries(std::move(entries));
    return id;
  }

  // Entries are added from oldest to newest, 12 days, 3 days, 26 hours and 2 hours ago, because
  // each new one goes to the front of the journal. Keep that order when adding one, or the list
  // and its dates disagree.
  ActivityFixture() {
    preferences = std::make_unique<PreferenceStore>(path("preferences.json"));
    entry("Caches", JournalEntry::Kind::caches, 12 * kDay,
          {trashed("npm-old", "npm cache", 2300 * kMiB, "npm", false),
           trashed("cargo-old", "Cargo registry", 1100 * kMiB, "cargo", false)},
          std::map<std::string, uint64_t>{{"npm", 2300 * kMiB}, {"cargo", 1100 * kMiB}});
    TrashedItem slack = trashed("Slack", "Slack", 412 * kMiB);
    slack.restored = true;
    entry("Slack", JournalEntry::Kind::uninstall, 3 * kDay, {slack});
    findings = entry("Findings", JournalEntry::Kind::findings, 26 * kHour,
                     {trashed("ubuntu-24.04-desktop-amd64.iso", "Findings", 5900 * kMiB),
                      trashed("Holiday 2023.mov", "Findings", 3100 * kMiB)});
    sweep = entry("Sweep", JournalEntry::Kind::sweep, 2 * kHour,
                  {trashed("npm", "npm cache", 1800 * kMiB, "npm"), trashed("go-build", "Go build cache", 950 * kMiB),
                   trashed("pip", "pip cache", 640 * kMiB), trashed("yarn", "Yarn cache", 230 * kMiB)});

    using Folder = FolderSnapshot::Folder;
    // The two scans give Movies a change to show: from 30 GiB six days ago to 42 GiB and 400 MiB
    // five hours ago, a growth of 12 GiB and 400 MiB.
    sources.snapshots = {{now.addingSeconds(-6 * kDay),
                          FolderSnapshot::Source::scan,
                          {Folder("Movies", std::nullopt, "/home/ada/Movies", 30 * kGiB)}},
                         {now.addingSeconds(-5 * kHour),
                          FolderSnapshot::Source::scan,
                          {Folder("Movies", std::nullopt, "/home/ada/Movies", 42 * kGiB + 400 * kMiB)}},
                         {now.addingSeconds(-4 * kDay),
                          FolderSnapshot::Source::sweep,
                          {Folder("npm", std::string("target:npm"), "/home/ada/.npm", 2100 * kMiB),
                           Folder("Cargo", std::string("target:cargo"), "/home/ada/.cargo/registry", 1000 * kMiB)}}};
    sources.departed = {{"com.example.PhotoTool", "PhotoTool", now.addingSeconds(-2 * kDay), true,
                         DepartedApp::State::found, 1288490189, 3}};
  }

  // Builds a page cut off from the outside: Put Back does nothing, the time stands still at the
  // fixture's `now`, and the presence check runs its task at once on the calling thread, so no
  // result comes in after the picture.
  ActivityView* view(bool withEvents = true) {
    ActivityView::Environment env;
    env.putBack = [](ReclaimJournal&, const Uuid&, const std::optional<std::string>&, ActivityView::PutBackDone) {};
    env.now = [now = now] { return now; };
    auto* presence = new TrashPresence({}, [](std::function<void()> task) { task(); });
    env.presence = presence;
    // Static, so that the reference handed to a view stays valid however long the view lives.
    static FixtureSources none;
    auto* made = new ActivityView(
        journal, withEvents ? static_cast<ActivitySources&>(sources) : none, *preferences, nullptr, [](BMSection) {},
        env);
    // The presence object has to exist before the view, which takes it in its environment; making
    // it a child afterwards has it deleted along with the view.
    presence->setParent(made);
    return made;
  }
};

void writeActivity(Writer& writer) {
  {
    ActivityFixture fixture;
    writer.write("activity", "feed", [&] { return fixture.view(); }, {1000, 900});
    // A Put Back of the newest reclaim under way.
    fixture.journal.runPutBack(fixture.sweep, [](std::function<void()>) {});
    // The runner passed to runPutBack() drops its task, so the Put Back begins but doesn't end,
    // and both schemes are drawn while it is under way.
    writer.write("activity", "put-back-running", [&] { return fixture.view(); }, {1000, 900});
  }
  // Starts from the full fixture: the journal is cleared here, and view(false) swaps in sources
  // without snapshots or departed apps.
  ActivityFixture empty;
  empty.journal.setEntries({});
  writer.write("activity", "empty", [&] { return empty.view(false); });
}

}  // namespace

QStringList writeHomeTour(const QString& directory) {
  // A fixed time makes animated parts come out alike on each run. The clock is shared by the whole
  // process, so the source must be taken off again before returning.
  BMFrameClock::shared().setTimeSource([] { return 1000.4; });
  Writer writer{directory, {}};
  writeActivity(writer);
  BMFrameClock::shared().setTimeSource(nullptr);
  return writer.written;
}

}  // namespace bm
