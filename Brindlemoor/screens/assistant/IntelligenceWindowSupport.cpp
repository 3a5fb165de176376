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
constexpr const char* kHooks[] = {"BM_PREVIEW",         "BM_AUTOSCAN",     "BM_AUTOSWEEP",
                                  "BM_WALKTHROUGH_DIR", "BM_SNAPSHOT_DIR", "BM_INTELLIGENCE_SELFTEST",
                                  "BM_ASK_LIVE_SHOT"};

}  // namespace

IntelligenceWindowSupport::Environment IntelligenceWindowSupport::Environment::system() {
  Environment environment;
  environment.onboardingCompleted = [] {
    return PreferenceStore::shared().boolValue(kOnboardingCompletedKey).value_or(false);
  };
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

IntelligenceWindowSupport::IntelligenceWindowSupport(QWidget* window, QWidget* content, ScanModel* scan,
                                                     SweepModel* sweep, SystemDataSource* systemData,
                                                     std::function<void(BMSection)> onOpen, IntelligenceCenter& center,
                                                     Environment environment)
    : QObject(window),
      window_(window),
      content_(content),
      center_(center),
      environment_(std::move(environment)),
      overlay_(new AskOverlay(window, scan, sweep, systemData, std::move(onOpen), &center)),
      host_(new BMSheetHost(window)) {
  if (content_) content_->installEventFilter(this);
  connect(&center_, &IntelligenceCenter::isAskPresentedChanged, this, &IntelligenceWindowSupport::followAsk);
  connect(&center_, &IntelligenceCenter::providerChanged, this, &IntelligenceWindowSupport::followAsk);
  followAsk();
}

IntelligenceWindowSupport::~IntelligenceWindowSupport() = default;

bool IntelligenceWindowSupport::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Show) check();
  return QObject::eventFilter(watched, event);
}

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
    QTimer::singleShot(self->environment_.offerDelay, self.data(), [self] {
      if (self && self->mayOffer()) self->offer();
    });
  });
}

void IntelligenceWindowSupport::offer() {
  if (sheet_ || host_->isPresenting()) return;
  auto* sheet = new IntelligenceOnboardingSheet(center_, [this] { host_->dismiss(); });
  sheet_ = sheet;
  host_->present(sheet, [sheet] { sheet->notNow(); });
}

}  // namespace bm
