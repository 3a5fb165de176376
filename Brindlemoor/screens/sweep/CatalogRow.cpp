/*
 * Builds one row of a target list and keeps its tick and its switch in step with two outside
 * sources. The tick is read from the model's selection by refreshTick, and a click on the row only
 * asks the model to change it. The switch is set by setLeftOut from a list the caller passes in,
 * while a user's flip goes through setInSweep to the preference store. Neither write updates
 * ticked_ or inSweep_, so the owner has to call the refresh methods afterwards.
 */
#include "screens/sweep/CatalogRow.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/ByteFormat.h"
#include "cleanup/qt/CleanerViewModel.h"
#include "kit/BMCheckbox.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMToggle.h"
#include "kit/BMType.h"
#include "kit/BMVerdictPill.h"
#include "kit/Explanations.h"
#include "screens/sweep/CachesPageTexts.h"
#include "sweep/qt/SweepModel.h"

namespace bm {

CatalogRow::CatalogRow(Target target, CleanerViewModel& model, PreferenceStore& preferences,
                       const std::set<std::string>& leftOut, QWidget* parent)
    : QWidget(parent), target_(std::move(target)), model_(model), preferences_(preferences) {
  // A minimum only: wrapped text may make the row taller. The columns beside the text are fixed
  // and take 370 points with the margins (32 + 26 + 150 + 82 + 80), so a row 800 wide leaves 430
  // for the texts, 8 of them their right margin.
  setMinimumHeight(46);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  setAccessibleName(QString::fromStdString(target_.title));

  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(16, 6, 16, 6);
  line->setSpacing(0);

  auto* boxColumn = new QWidget(this);
  boxColumn->setFixedWidth(26);
  auto* boxLayout = new QHBoxLayout(boxColumn);
  boxLayout->setContentsMargins(0, 0, 0, 0);
  box_ = new BMCheckbox(false, true, false, boxColumn);
  // Clicks on the box pass through to the row, whose mouseReleaseEvent does the ticking.
  box_->setAttribute(Qt::WA_TransparentForMouseEvents);
  boxLayout->addWidget(box_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  line->addWidget(boxColumn);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->setContentsMargins(0, 0, 8, 0);
  auto* title =
      new BMText(QString::fromStdString(target_.title), BMType::system(13.5, QFont::Medium), BMPalette::ink(), this);
  // Wrapped, never cut: a narrow window makes the row taller.
  title->setMaxLines(2);
  auto* explanation = new BMText(QString::fromStdString(plainExplanation(target_)), BMType::system(12),
                                 BMPalette::inkSecondary(), this);
  explanation->setMaxLines(3);
  texts->addWidget(title);
  texts->addWidget(explanation);
  line->addLayout(texts, 1);

  auto* verdictColumn = new QWidget(this);
  verdictColumn->setFixedWidth(150);
  auto* verdictLayout = new QHBoxLayout(verdictColumn);
  verdictLayout->setContentsMargins(0, 0, 0, 0);
  verdictLayout->addWidget(new BMVerdictPill(cachesPage::rowVerdict(target_), verdictColumn), 0,
                           Qt::AlignLeft | Qt::AlignVCenter);
  line->addWidget(verdictColumn);

  // The column is added even when it holds no switch, so the sizes line up from row to row.
  auto* switchColumn = new QWidget(this);
  switchColumn->setFixedWidth(82);
  auto* switchLayout = new QHBoxLayout(switchColumn);
  switchLayout->setContentsMargins(0, 0, 0, 0);
  if (cachesPage::showsSweepSwitch(target_)) {
    switch_ = new BMToggle(true, switchColumn);
    switch_->setAccessibleName(tr("In Sweep"));
    connect(switch_, &QAbstractButton::toggled, this, [this](bool on) { setInSweep(on); });
    switchLayout->addWidget(switch_, 0, Qt::AlignCenter);
  }
  line->addWidget(switchColumn);

  auto* size = new BMText(QString::fromStdString(formatByteCount(target_.estimatedBytes)),
                          BMType::system(13.5, QFont::DemiBold), BMPalette::ink(), this);
  size->setMonospacedDigits(true);
  size->setMaxLines(1);
  size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  size->setFixedWidth(80);
  line->addWidget(size);

  // Needs box_; setLeftOut copes with a missing switch_.
  refreshTick();
  setLeftOut(leftOut);
}

void CatalogRow::refreshTick() {
  ticked_ = model_.catalogSelection().count(target_.id) > 0;
  box_->setState(ticked_, true, false);
  setAccessibleDescription(ticked_ ? tr("Selected") : QString());
  update();
}

void CatalogRow::setLeftOut(const std::set<std::string>& leftOut) {
  inSweep_ = !leftOut.count(target_.id);
  if (!switch_) return;
  // Without the blocker, setChecked would fire toggled, and setInSweep would write the list back
  // to the store on a mere refresh.
  const QSignalBlocker quiet(switch_);
  switch_->setChecked(inSweep_);
  switch_->setToolTip(plainTextToolTip(cachesPage::sweepSwitchHelp(inSweep_)));
}

void CatalogRow::setInSweep(bool on) {
  // From the stored list, not this row's copy: other views may have changed it.
  std::set<std::string> skipped = SweepModel::loadSkippedTargets(preferences_);
  if (on)
    skipped.erase(target_.id);
  else
    skipped.insert(target_.id);
  // inSweep_ and the tooltip stay as they were until setLeftOut is called.
  SweepModel::saveSkippedTargets(skipped, preferences_);
}

void CatalogRow::paintEvent(QPaintEvent*) {
  if (!ticked_) return;
  QPainter painter(this);
  painter.fillRect(rect(), BMPalette::accentWashFaint().in(renderContext::of(this)));
}

void CatalogRow::mouseReleaseEvent(QMouseEvent* event) {
  // A release outside the row does nothing, so a press can be taken back by dragging away.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  model_.toggleCatalogSelection(target_.id);
}

}  // namespace bm
