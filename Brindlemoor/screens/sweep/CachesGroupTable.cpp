/*
 * Lays out a table from a fixed header and a body that is emptied and refilled from the model.
 * rebuild() replaces the rows when the targets change, refreshTicks() updates the existing rows
 * and the header box, and setLeftOutRaw() hands the rows a newly parsed skip list. The header box
 * keeps no selection of its own: its click goes to the model, and the owner has to call
 * refreshTicks() for the boxes to follow.
 */
#include "screens/sweep/CachesGroupTable.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "cleanup/qt/CleanerViewModel.h"
#include "kit/BMCheckbox.h"
#include "kit/BMDivider.h"
#include "kit/BMEnvironment.h"
#include "kit/BMPalette.h"
#include "kit/BMSurfaces.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "platform/PreferenceStore.h"
#include "screens/sweep/CachesPageTexts.h"
#include "screens/sweep/CatalogRow.h"
#include "sweep/SkippedTargets.h"

namespace bm {
namespace {

// The header row's ground.
class HeaderRow : public QWidget {
 public:
  explicit HeaderRow(QWidget* parent) : QWidget(parent) { setFixedHeight(30); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), BMPalette::lineNineTenths(0.025).in(renderContext::of(this)));
  }
};

BMText* headerText(const QString& text, QWidget* parent) {
  auto* label = new BMText(text, BMType::system(11.5, QFont::DemiBold), BMPalette::inkSecondary(), parent);
  label->setMaxLines(1);
  return label;
}

}  // namespace

// The skip list is parsed before the body of the constructor runs, because rebuild() at its end
// passes leftOut_ to the new rows.
CachesGroupTable::CachesGroupTable(CleanerViewModel& model, PreferenceStore& preferences, QWidget* parent)
    : QWidget(parent),
      model_(model),
      preferences_(preferences),
      leftOut_(parseTargetList(preferences.stringValue(kSkippedTargetsKey).value_or(""))) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* panel = new BMPanel(14, std::nullopt, this);
  outer->addWidget(panel);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new HeaderRow(panel);
  auto* line = new QHBoxLayout(header);
  line->setContentsMargins(16, 0, 16, 0);
  line->setSpacing(0);
  auto* tick = new BMTickButton({26, 30}, header);
  tick->setAccessibleName(tr("Tick every group that rebuilds itself"));
  tick->setToolTip(plainTextToolTip(tick->accessibleName()));
  headerTick_ = tick;
  connect(tick, &QAbstractButton::clicked, this, [this] { pressHeaderTick(); });
  line->addWidget(tick);
  // Of the text columns this one takes the stretch; the other three are fixed at 150 + 82 + 80 =
  // 312.
  line->addWidget(headerText(tr("Group"), header), 1);
  auto* after = headerText(tr("After cleaning"), header);
  after->setFixedWidth(150);
  line->addWidget(after);
  auto* inSweep = headerText(tr("In Sweep"), header);
  inSweep->setAlignment(Qt::AlignCenter);
  inSweep->setFixedWidth(82);
  line->addWidget(inSweep);
  auto* size = headerText(tr("Size"), header);
  size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  size->setFixedWidth(80);
  line->addWidget(size);
  column->addWidget(header);

  // The rows get a widget of their own so that rebuild() can empty its layout without touching the
  // header.
  body_ = new QWidget(panel);
  auto* bodyColumn = new QVBoxLayout(body_);
  bodyColumn->setContentsMargins(0, 0, 0, 0);
  bodyColumn->setSpacing(0);
  column->addWidget(body_);
  rebuild();
}

void CachesGroupTable::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(body_->layout());
  while (QLayoutItem* item = column->takeAt(0)) {
    if (QWidget* widget = item->widget()) {
      // deleteLater() acts once control is back in the event loop, so the old widget is hidden now
      // or it would still show among the new rows. The delay also keeps a row alive while it is
      // handling an event. Deleting the layout item below does not delete its widget.
      widget->hide();
      widget->deleteLater();
    }
    delete item;
  }
  // The old rows are about to be destroyed, so their pointers must go before anything walks rows_
  // again.
  rows_.clear();
  sectionTitles_.clear();
  for (const auto& [group, targets] : cachesPage::groupSections(model_.targetsWorthClearing())) {
    // One divider goes above the title and one above each row: a section with two targets gets
    // three.
    column->addWidget(new BMDivider(body_));
    auto* titleRow = new QWidget(body_);
    titleRow->setFixedHeight(30);
    auto* titleLine = new QHBoxLayout(titleRow);
    titleLine->setContentsMargins(16, 0, 16, 0);
    auto* title = new BMText(cachesPage::groupTitle(group), BMType::system(12, QFont::DemiBold),
                             BMPalette::inkSecondary(), titleRow);
    title->setMaxLines(1);
    titleLine->addWidget(title, 1, Qt::AlignVCenter);
    column->addWidget(titleRow);
    sectionTitles_ << cachesPage::groupTitle(group);
    for (const Target& target : targets) {
      column->addWidget(new BMDivider(body_));
      auto* row = new CatalogRow(target, model_, preferences_, leftOut_, body_);
      rows_.push_back(row);
      column->addWidget(row);
    }
  }
  refreshTicks();
}

// With no target that rebuilds itself the header box is disabled, and it is unticked too, since
// allRebuildingTicked() is false for an empty list.
void CachesGroupTable::refreshTicks() {
  for (CatalogRow* row : rows_) row->refreshTick();
  const bool any = !cachesPage::rebuildingTargets(model_.targetsWorthClearing()).empty();
  headerTick_->setEnabled(any);
  headerTick_->setTicked(allRebuildingTicked());
}

void CachesGroupTable::setLeftOutRaw(const std::string& leftOutRaw) {
  // Kept as well as pushed to the rows, so that a later rebuild() gives new rows the same list.
  leftOut_ = parseTargetList(leftOutRaw);
  for (CatalogRow* row : rows_) row->setLeftOut(leftOut_);
}

QStringList CachesGroupTable::sectionTitles() const {
  return sectionTitles_;
}

// Returns null when no row has the id. The pointer holds until the next rebuild().
CatalogRow* CachesGroupTable::row(const std::string& targetId) const {
  for (CatalogRow* row : rows_)
    if (row->target().id == targetId) return row;
  return nullptr;
}

bool CachesGroupTable::allRebuildingTicked() const {
  const std::vector<Target> rebuilding = cachesPage::rebuildingTargets(model_.targetsWorthClearing());
  const auto& selection = model_.catalogSelection();
  // all_of() is true for an empty range, hence the first test. Ticks on other targets don't count:
  // with a and b rebuilding, ticks on a and c give false, ticks on a, b and c give true.
  return !rebuilding.empty() &&
         std::all_of(rebuilding.begin(), rebuilding.end(), [&](const Target& t) { return selection.count(t.id); });
}

void CachesGroupTable::pressHeaderTick() {
  // Unticks every rebuilding target when all are ticked, else ticks them all;
  // other ticks stay.
  model_.toggleRebuildingSelection();
}

}  // namespace bm
