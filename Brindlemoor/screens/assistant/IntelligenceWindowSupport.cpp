/*
 * Ties the assistant to a window: it owns the Ask overlay, disables the window's content while Ask
 * is open, and offers the onboarding sheet when the content is shown. An offer passes through
 * check, a status refresh, a delay and then offer, and the conditions are asked again after each
 * wait because the user may have acted meanwhile. Preferences, environment variables and sheet
 * handling come in as callbacks, so the flow doesn't depend on where they come from.
 */
#include "screens/assistant/IntelligenceWindowSupport.h"

#include <QEvent>
#include <QTimer>
#include <cstdlib>

#include "assistant/qt/IntelligenceCenter.h"
#include "kit/BMSheetHost.h"
#include "platform/PreferenceStore.h"
#include "screens/assistant/AskOverlay.h"
#include "screens/assistant/AskPalette.h"
#include "screens/assistant/IntelligenceViews.h"

namespace bm {

namespace {

constexpr const char* kOnboardingCompletedKey = "bm.onboarding.v2.completed";
// Any one of these being set keeps the onboarding offer from appearing.
constexpr const char* kHooks[] = {"BM_PREVIEW",         "BM_AUTOSCAN",     "BM_AUTOSWEEP",
                                  "BM_WALKTHROUGH_DIR", "BM_SNAPSHOT_DIR", "BM_INTELLIGENCE_SELFTEST",
                                  "BM_ASK_LIVE_SHOT"};

}  // namespace

IntelligenceWindowSupport::Environment IntelligenceWindowSupport::Environment::system(PreferenceStore& preferences) {
  Environment environment;
  // The store is captured by reference and must outlive this environment. A missing value counts
  // as not completed, which holds the offer back.
  environment.onboardingCompleted = [&preferences] {
    return preferences.boolValue(kOnboardingCompletedKey).value_or(false);
  };
  // Only presence counts, so a variable set to 0 is still present.
  environment.hasVariable = [](const char* name) { return std::getenv(name) != nullptr; };
  return environment;
}

bool IntelligenceWindowSupport::developmentHookPresent(const std::function<bool(const char*)>& hasVariable) {
  if (!hasVariable) return false;
  for (const char* name : kHooks) {
    if (hasVariable(name)) return true;
  }
  return false;
}

IntelligenceWindowSupport::SheetSlot IntelligenceWindowSupport::SheetSlot::own(QWidget* window) {
  auto* host = new BMSheetHost(window);
  SheetSlot slot;
  slot.isPresenting = [host] { return host->isPresenting(); };
  slot.present = [host](QWidget* sheet, std::function<void()> onEscape) { host->present(sheet, std::move(onEscape)); };
  // Dismisses only if the given sheet is the one showing, so a late call can't close another sheet
  // that has taken its place.
  slot.dismiss = [host](QWidget* sheet) {
    if (host->sheet() == sheet) host->dismiss();
  };
  return slot;
}

IntelligenceWindowSupport::IntelligenceWindowSupport(QWidget* window, QWidget* content, ScanModel* scan,
                                                     SweepModel* sweep, SystemDataSource* systemData,
                                                     AskChipHandler onOpen, IntelligenceCenter& center,
                                                     Environment environment)
    : IntelligenceWindowSupport(
          window, content, askSources(scan, sweep, systemData, center),
          [scan, sweep, systemData](QObject* context, std::function<void()> changed) {
            followAskSources(scan, sweep, systemData, context, changed);
          },
          std::move(onOpen), SheetSlot::own(window), std::move(environment)) {}

// The center is read from sources before sources is moved into the overlay, so center_ has to stay
// declared ahead of overlay_.
IntelligenceWindowSupport::IntelligenceWindowSupport(QWidget* window, QWidget* content, AskSources sources,
                                                     Follow follow, AskChipHandler onOpen, SheetSlot sheets,
                                                     Environment environment)
    : QObject(window),
      content_(content),
      center_(sources.intelligence()),
      environment_(std::move(environment)),
      overlay_(new AskOverlay(window, std::move(sources), std::move(follow), std::move(onOpen))),
      sheets_(std::move(sheets)) {
  if (content_) content_->installEventFilter(this);
  connect(&center_, &IntelligenceCenter::isAskPresentedChanged, this, &IntelligenceWindowSupport::followAsk);
  connect(&center_, &IntelligenceCenter::providerChanged, this, &IntelligenceWindowSupport::followAsk);
  // Ask may already be open when the window is set up, and no signal would report that.
  followAsk();
}

// Content is enabled again only if it was disabled here, so it isn't left dead once nothing
// follows Ask any more.
IntelligenceWindowSupport::~IntelligenceWindowSupport() {
  if (sheet_ && sheets_.dismiss) sheets_.dismiss(sheet_);
  delete overlay_;
  if (content_ && disabledContent_) content_->setEnabled(true);
}

IntelligenceOnboardingSheet* IntelligenceWindowSupport::onboardingSheet() const {
  return sheet_;
}

AskOverlay* IntelligenceWindowSupport::overlay() const {
  return overlay_;
}

bool IntelligenceWindowSupport::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Show) check();
  return QObject::eventFilter(watched, event);
}

// The flag remembers who did the disabling. Content that was already disabled for another reason
// when Ask opened is left so when it closes.
void IntelligenceWindowSupport::followAsk() {
  if (!content_) return;
  const bool open = center_.provider().has_value() && center_.isAskPresented();
  if (open && content_->isEnabled()) {
    content_->setEnabled(false);
    disabledContent_ = true;
  } else if (!open && disabledContent_) {
    content_->setEnabled(true);
    disabledContent_ = false;
  }
}

// Without an onboardingCompleted callback the answer is no. A provider already chosen rules the
// offer out just as a recorded answer does.
bool IntelligenceWindowSupport::mayOffer() const {
  if (!environment_.onboardingCompleted || !environment_.onboardingCompleted()) return false;
  if (center_.onboardingAnswered()) return false;
  if (center_.provider()) return false;
  return !developmentHookPresent(environment_.hasVariable);
}

void IntelligenceWindowSupport::check() {
  // What needs no look at the programs is asked first; the look itself only
  // checks for their files until the user opts in.
  if (!mayOffer()) return;
  // Each check outdates those before it: if the content is shown twice, the first reply carries 1,
  // finds 2 and stops, so only the latest goes on to an offer.
  const int generation = ++*checkGeneration_;
  QPointer<IntelligenceWindowSupport> self(this);
  center_.refreshStatuses(false, [self, generation] {
    if (!self || *self->checkGeneration_ != generation || !self->mayOffer()) return;
    const auto installed = [&](IntelligenceProvider provider) {
      const auto found = self->center_.statuses().find(provider);
      return found != self->center_.statuses().end() &&
             found->second.phase == IntelligenceProviderStatus::Phase::installed;
    };
    if (!installed(IntelligenceProvider::claudeCode) && !installed(IntelligenceProvider::codex)) return;
    // The wait leaves time for an answer or a closed window, hence the second look at self and
    // mayOffer.
    QTimer::singleShot(self->environment_.offerDelay, self.data(), [self] {
      if (self && self->mayOffer()) self->offer();
    });
  });
}

void IntelligenceWindowSupport::offer() {
  // Gives up without queueing if a sheet is already up, whether this one or another; a later check
  // can try again.
  if (sheet_ || !sheets_.present || (sheets_.isPresenting && sheets_.isPresenting())) return;
  QPointer<IntelligenceWindowSupport> self(this);
  auto* sheet = new IntelligenceOnboardingSheet(center_, [self] {
    if (self && self->sheet_ && self->sheets_.dismiss) self->sheets_.dismiss(self->sheet_);
  });
  // Set before presenting, so the done callback and the destructor can find the sheet to dismiss.
  sheet_ = sheet;
  // Escape answers "Not now"; any other way the sheet goes records nothing.
  sheets_.present(sheet, [sheet = QPointer(sheet)] {
    if (sheet) sheet->notNow();
  });
}

}  // namespace bm
