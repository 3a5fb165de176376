/*
 * Paints the app's pages, onboarding, settings and permissions panel into PNG files, each in a
 * light and a dark version, without putting a window on the screen. writeShellTour leads one main
 * window through a series of states, and writeStill prepares each state and saves what renderStill
 * paints. The pictures of the main window share its state, so the order of the steps matters and
 * what one picture sets up has to be cleared or overwritten before the next. The paths returned
 * are those of files that were saved.
 */
#include "app/Tour.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

#include "app/MainView.h"
#include "app/MainWindow.h"
#include "app/PageContext.h"
#include "app/PermissionsPane.h"
#include "app/SectionLabels.h"
#include "app/SettingsWindow.h"
#include "app/WindowState.h"
#include "app/onboarding/OnboardingFlow.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMEnvironment.h"
#include "kit/BMFrameClock.h"
#include "kit/BMGallery.h"
#include "kit/BMSurfaces.h"
#include "screens/assistant/IntelligenceWindowSupport.h"
#include "vault/qt/WorkCenter.h"
#include "worth/WorthALookRules.h"

namespace bm {

namespace {

// These become file names, as in today-light.png. Without a default case a compiler can point out
// a section that has no name yet.
QString sectionName(BMSection section) {
  switch (section) {
    case BMSection::today:
      return "today";
    case BMSection::findings:
      return "findings";
    case BMSection::cleanup:
      return "cleanup";
    case BMSection::apps:
      return "apps";
    case BMSection::activity:
      return "activity";
    case BMSection::overview:
      return "overview";
    case BMSection::caches:
      return "caches";
  }
  return {};
}

void settle() {
  // Handling events can queue further ones, such as layout requests, so one pass may leave work
  // behind. The fixed count keeps a widget that goes on posting from holding this up for ever.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The onboarding at one step over the window's background.
class OnboardingStill : public BMAuroraBackground {
 public:
  OnboardingStill(MainView& view, OnboardingStep step) {
    WindowModels& models = view.models();
    OnboardingFlow::Dependencies dependencies{&models.preferences(), &models.intelligence(), DiskAccessProbe(),
                                              OnbCompanionStep::Services::live()};
    dependencies.companion.companion = &models.companion();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new OnboardingFlow(models.scan(), {}, std::move(dependencies), step));
  }
};

QStringList writeOnboardingTour(const QString& directory, MainView& view) {
  QStringList written;
  for (int i = 0; i < kOnboardingStepCount; ++i) {
    // Each step gets a flow of its own, opened directly at that step, so no picture depends on the
    // one before. Step 0 is saved as step-1.
    OnboardingStill still(view, static_cast<OnboardingStep>(i));
    written += writeStill(directory, "onboarding", QString("step-%1").arg(i + 1), still, QSize(960, 660));
  }
  return written;
}

}  // namespace

QImage renderStill(QWidget& window, QSize size, bool dark) {
  BMFrameClock& clock = BMFrameClock::shared();
  // The clock is shared by the whole process: it stands still at one moment so that anything timed
  // by it paints the same on each run, and must be given back its own time at the end.
  clock.setTimeSource([] { return kGalleryTime; });
  window.setAttribute(Qt::WA_DontShowOnScreen);
  renderContext::set(&window, {dark ? BMScheme::dark : BMScheme::light, false, false, true});
  window.resize(size);
  window.show();
  settle();
  // Showing the widget may have changed its contents, so the layout is forced now and the resizes
  // it causes are handled before painting.
  if (window.layout()) window.layout()->activate();
  settle();
  // The size is the window's own, which a minimum size can make larger than the one asked for.
  // With a ratio of 1, a window of 1240 by 800 gives as many pixels on any display.
  QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(1);
  // A new QImage holds undefined pixels, which would show wherever the widget paints nothing.
  image.fill(Qt::transparent);
  window.render(&image);
  clock.setTimeSource(nullptr);
  return image;
}

// The pane checks its folders on a worker: a picture waits for the answer.
static void checkPermissions(QWidget& root) {
  QList<PermissionStatusView*> panes = root.findChildren<PermissionStatusView*>();
  // findChildren leaves out the root itself, which may be such a pane.
  if (auto* self = qobject_cast<PermissionStatusView*>(&root)) panes << self;
  for (PermissionStatusView* pane : panes) {
    QEventLoop loop;
    QObject::connect(pane, &PermissionStatusView::refreshed, &loop, &QEventLoop::quit);
    // Ends the wait after 5 seconds if the pane does not answer; the picture then shows what the
    // pane has. The loop is the timer's context, so a timer left over cannot fire once the loop is
    // gone.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    pane->refresh();
    loop.exec();
  }
}

QStringList writeStill(const QString& directory, const QString& area, const QString& name, QWidget& window, QSize size,
                       const std::function<void()>& prepare) {
  const QDir folder(QDir(directory).filePath(area));
  QDir().mkpath(folder.path());
  QStringList written;
  for (bool dark : {false, true}) {
    // Runs once for each scheme, so a prepare step has to bear being repeated on the state it
    // left.
    if (prepare) prepare();
    const QString file = folder.filePath(name + (dark ? "-dark.png" : "-light.png"));
    // A picture that cannot be saved is left out of the list, and the tour goes on.
    if (renderStill(window, size, dark).save(file)) written << file;
  }
  return written;
}

QStringList writeShellTour(const QString& directory, AppState& appState) {
  QStringList written;
  MainWindow window(appState, WindowModels::Dependencies::live());
  MainView& view = *window.mainView();
  view.state().setShowOnboarding(false);
  view.setUp();
  settle();
  const QSize size(1240, 800);
  for (BMSection section : sidebarSections)
    written += writeStill(directory, "main", sectionName(section), window, size,
                          [&view, section] { view.state().setSection(section); });
  // The assistant's part of the window: the offer of an assistant found on
  // this computer, then Ask open over the Today page.
  IntelligenceCenter& intelligence = view.models().intelligence();
  // Kept because the Ask picture chooses a provider of its own; the earlier choice is put back
  // afterwards.
  const std::optional<IntelligenceProvider> chosen = intelligence.provider();
  written += writeStill(directory, "main", "assistant-offer", window, size, [&view, &intelligence] {
    view.state().setSection(BMSection::today);
    using Phase = IntelligenceProviderStatus::Phase;
    // Set statuses make the picture the same whatever is installed on this computer.
    intelligence.showStatusesForPreview(
        {{IntelligenceProvider::claudeCode,
          {Phase::installed, std::string("/usr/local/bin/claude"), std::string("2.1.4"), IntelligenceLogin::unknown()}},
         {IntelligenceProvider::codex,
          {Phase::notInstalled, std::nullopt, std::nullopt, IntelligenceLogin::unknown()}}});
    if (IntelligenceWindowSupport* support = view.assistantSupport()) support->offer();
  });
  view.dismissSheet();
  // No section is set here: the page behind Ask is still Today from the offer's picture.
  written += writeStill(directory, "main", "ask-open", window, size, [&intelligence] {
    intelligence.setProvider(IntelligenceProvider::claudeCode);
    intelligence.presentAsk(std::nullopt);
  });
  intelligence.setAskPresented(false);
  intelligence.setProvider(chosen);
  settle();
  // The sidebar's job card while a stoppable move runs.
  WorkCenter& center = view.models().workCenter();
  // The figures agree with the fraction set below: 120 of 480 items and 3.1 of 12.4 billion bytes
  // are both 0.25.
  const Uuid job =
      center.start(QString::fromStdString(worthRules::moveJobTitle(480)), QString("Large and old files"),
                   QString::fromStdString(worthRules::moveJobDetail(120, 480, 3'100'000'000, 12'400'000'000)),
                   BMSection::cleanup, [] {});
  center.update(job, std::nullopt, std::nullopt, WorkCenter::FractionUpdate(0.25));
  written += writeStill(directory, "main", "job-running", window, size,
                        [&view] { view.state().setSection(BMSection::today); });
  // Otherwise the job would stay in the work center for the pictures that follow.
  center.remove(job);
  settle();
  for (BMSection section : sidebarSections)
    for (const TourState& state : pagePlug(section).tourStates)
      written += writeStill(directory, state.area, state.name, window, size, [&view, &state] {
        // A state without a prepare step is pictured on whatever page the previous one left open.
        if (state.prepare) state.prepare(view);
      });
  written += writeOnboardingTour(directory, view);

  SettingsWindow settings;
  const std::pair<SettingsWindow::Tab, QString> tabs[] = {{SettingsWindow::Tab::companion, "companion"},
                                                          {SettingsWindow::Tab::intelligence, "intelligence"},
                                                          {SettingsWindow::Tab::permissions, "permissions"}};
  // The tab is captured as a copy under its own name because C++17 lambdas cannot capture a
  // structured binding directly.
  for (const auto& [tab, name] : tabs)
    written += writeStill(directory, "settings", name, settings, QSize(640, 520), [&settings, tab = tab] {
      settings.setCurrentTab(tab);
      checkPermissions(settings);
    });
  std::unique_ptr<QWidget> panel(makePermissionsPanel());
  written +=
      writeStill(directory, "permissions", "panel", *panel, QSize(380, 380), [&panel] { checkPermissions(*panel); });
  return written;
}

}  // namespace bm
