/*
 * Lays out the left column of the Apps page and keeps it in step with the model. The constructor
 * builds every widget once; from then on the model's changed signal runs refresh, which rewrites
 * the texts and chips and picks one of three middles: the first scan's note, the list, or the
 * sentence for an empty list. Chip, row and toggle clicks go straight to the model and alter
 * nothing in the column themselves. What they change comes back through refresh.
 */
#include "screens/apps/AppsListColumn.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "apps/qt/UninstallViewModel.h"
#include "kit/BMFlowLayout.h"
#include "kit/BMPalette.h"
#include "kit/BMSpinner.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "screens/apps/AppsControls.h"
#include "screens/apps/AppsListView.h"
#include "screens/apps/AppsTexts.h"

namespace bm {
namespace {

BMSpinner* spinner(int side, QWidget* parent) {
  auto* made = new BMSpinner(parent);
  made->setFixedSize(side, side);
  return made;
}

}  // namespace

AppsListColumn::AppsListColumn(UninstallViewModel& model, AppsIconCache& icons, QWidget* parent)
    : QWidget(parent), model_(model) {
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(10, 22, 10, 12);
  stack->setSpacing(12);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(8, 0, 8, 0);
  header->setSpacing(10);
  auto* title = new BMText(tr("Apps"), BMType::system(26, QFont::DemiBold), BMPalette::ink(), this);
  // Minus two hundredths of the 26-point size, so a new title size calls for a new value here.
  title->setTracking(-0.52);
  title->setMaxLines(1);
  title->setIdealWidth(true);
  subtitle_ = new BMText({}, BMType::body(), BMPalette::inkAt(0.62), this);
  subtitle_->setMonospacedDigits(true);
  // "Reading Flatpak apps, AppImages and the app menu…" is wider than the
  // narrowest column beside the title: it wraps rather than being cut.
  subtitle_->setMaxLines(2);
  header->addWidget(title, 0, Qt::AlignBottom);
  header->addWidget(subtitle_, 1, Qt::AlignBottom);
  stack->addLayout(header);

  auto* chips = new QWidget(this);
  auto* flow = new BMFlowLayout(6, 6, chips);
  flow->setContentsMargins(8, 0, 8, 0);
  // The chips are stored in the order of allAppsFilters, and refresh finds the filter of a chip by
  // that position.
  for (AppsFilter filter : allAppsFilters) {
    auto* chip = new AppsFilterChip(
        appsTexts::chipTitle(filter, model_), [this, filter] { model_.setFilter(filter); }, chips);
    flow->addWidget(chip);
    chips_.push_back(chip);
  }
  stack->addWidget(chips);

  firstScan_ = new QWidget(this);
  auto* first = new QHBoxLayout(firstScan_);
  first->setContentsMargins(18, 6, 18, 0);
  first->setSpacing(8);
  first->addWidget(spinner(14, firstScan_));
  first->addWidget(
      new BMText(tr("Sizes only. Nothing is moved."), BMType::footnote(), BMPalette::inkAt(0.62), firstScan_), 1);
  first->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  // This widget, the list and the empty state share the stretch of 1. Since refresh leaves one of
  // them visible, that one takes the spare height and the footer stays at the bottom.
  stack->addWidget(firstScan_, 1);

  list_ = new AppsListView(icons, this);
  // The list does not mark the clicked row itself; the selection reaches it through setRows in
  // refresh.
  list_->onSelect = [this](const AppsSelection& selection) { model_.select(selection); };
  list_->onToggle = [this] { model_.setShowSmallLeftBehind(!model_.showSmallLeftBehind()); };
  stack->addWidget(list_, 1);

  empty_ = new QWidget(this);
  auto* empty = new QHBoxLayout(empty_);
  empty->setContentsMargins(18, 6, 18, 0);
  empty->setSpacing(8);
  emptySpinner_ = spinner(14, empty_);
  empty->addWidget(emptySpinner_, 0, Qt::AlignTop);
  emptyText_ = new BMText({}, BMType::body(), BMPalette::inkAt(0.62), empty_);
  emptyText_->setMaxLines(0);
  empty->addWidget(emptyText_, 1, Qt::AlignTop);
  stack->addWidget(empty_, 1);

  auto* footer = new QVBoxLayout;
  footer->setContentsMargins(10, 10, 10, 0);
  footer->setSpacing(8);
  measuringLine_ = new QWidget(this);
  auto* measuring = new QHBoxLayout(measuringLine_);
  measuring->setContentsMargins(0, 0, 0, 0);
  measuring->setSpacing(7);
  measuring->addWidget(spinner(11, measuringLine_));
  measuringText_ = new BMText({}, BMType::footnote(), BMPalette::inkAt(0.62), measuringLine_);
  measuringText_->setMonospacedDigits(true);
  measuring->addWidget(measuringText_, 1);
  footer->addWidget(measuringLine_);
  auto* note =
      new BMText(tr("\u201cLast opened\u201d comes from the desktop\u2019s recently used list and file access times "
                    "and is a hint, not proof \u2014 an app you only run from Terminal may look unused."),
                 BMType::footnote(), BMPalette::inkAt(0.62), this);
  note->setMaxLines(0);
  note->setLineSpacing(3);
  footer->addWidget(note);
  stack->addLayout(footer);

  connect(&model_, &UninstallViewModel::changed, this, &AppsListColumn::refresh);
  // The signal tells of changes from now on, so the present state has to be read once by hand. It
  // must come last, as refresh touches all the widgets made above.
  refresh();
}

void AppsListColumn::refresh() {
  const std::optional<QString> subtitle = appsTexts::headerSubtitle(model_);
  subtitle_->setText(subtitle.value_or(QString()));
  subtitle_->setVisible(subtitle.has_value());

  for (size_t i = 0; i < chips_.size(); ++i) {
    const AppsFilter filter = allAppsFilters[i];
    chips_[i]->setState(appsTexts::chipTitle(filter, model_), model_.filter() == filter,
                        appsTexts::chipAttention(filter, model_));
  }

  // A scan counts as the first one while no apps are known; a later scan leaves the rows it
  // already has on show.
  const bool firstScan = model_.isScanning() && model_.apps().empty();
  // Small traces can be all there is to list. With the left-behind filter, no rows and three small
  // traces, the middle is still rows, so the toggle that reveals them can be reached; judging by
  // rows alone would show the empty sentence.
  const bool smallListed = model_.filter() == AppsFilter::leftBehind && !model_.smallLeftBehind().empty();
  middle_ = firstScan ? Middle::firstScan : (!model_.rows().empty() || smallListed) ? Middle::rows : Middle::empty;
  firstScan_->setVisible(middle_ == Middle::firstScan);
  list_->setVisible(middle_ == Middle::rows);
  empty_->setVisible(middle_ == Middle::empty);

  // The list is filled just while it is the visible middle. Hidden, it keeps its former rows until
  // the next refresh that shows it.
  if (middle_ == Middle::rows) {
    std::optional<AppsListView::Toggle> toggle;
    if (smallListed)
      toggle =
          AppsListView::Toggle{appsTexts::smallTracesText(static_cast<int64_t>(model_.smallLeftBehind().size()),
                                                          model_.smallLeftBehindBytes(), model_.showSmallLeftBehind()),
                               !model_.showSmallLeftBehind()};
    // While a result shows, no row is drawn as selected.
    list_->setRows(model_.rows(), model_.result() ? std::nullopt : model_.selection(), toggle);
  } else if (middle_ == Middle::empty) {
    emptyText_->setText(appsTexts::emptySentence(model_));
    // The spinner marks an emptiness that may not last: left-behind items still being planned, or
    // sizes still being measured under the big-data filter. Under other filters the sentence
    // stands alone.
    emptySpinner_->setVisible((model_.filter() == AppsFilter::leftBehind && model_.isPlanningLeftBehind()) ||
                              (model_.filter() == AppsFilter::bigData && model_.measuring()));
  }

  // The progress line does not depend on which middle shows, and the optional is read for its text
  // after the same test.
  measuringLine_->setVisible(model_.measuring().has_value());
  if (model_.measuring()) measuringText_->setText(appsTexts::measuringText(*model_.measuring()));
}

}  // namespace bm
