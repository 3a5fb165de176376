/*
 * Shows one graph node in a side panel: its size and verdict, what is known about it, and the
 * buttons that act on it. setTarget stores a graph snapshot with an index into it, and rebuildNow
 * discards the whole content widget and builds it again from a single Context. Model signals only
 * request such a rebuild. The sections must be added in order, because addAssistantAndFacts
 * records the sentence it showed and addStandardMove reads it to avoid repeating it. Click
 * handlers outlive the build, so they carry copies of the paths and indices they need.
 */
#include "screens/map/SpaceMapInspector.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMNoticeRow.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMSpinner.h"
#include "kit/BMSymbols.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "model/ScanModel.h"
#include "platform/Date.h"
#include "platform/Logging.h"
#include "screens/assistant/AssistantViewTexts.h"
#include "screens/home/PageNoticeText.h"
#include "screens/map/MapWords.h"
#include "screens/map/SpaceMapArtwork.h"
#include "screens/map/SpaceMapInspectorValues.h"
#include "screens/map/SpaceMapShared.h"
#include "screens/map/SpaceMapVerdictPill.h"

namespace bm {

namespace {

using spaceMap::isTreeNode;
using spaceMap::qs;
using spaceMap::text;

using Node = SpaceMapGraph::Node;
using Kind = SpaceMapGraph::Kind;
namespace mi = mapInspector;

// The pink box of the assistant's answer about one item.
class AnswerBox : public QWidget {
 public:
  explicit AnswerBox(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const BMEnvironment environment = renderContext::of(this);
    const QRectF box(rect());
    painter.fillPath(continuousRoundedRect(box, 14), BMPalette::assistant().opacity(0.1).in(environment));
    strokeInside(painter, box, 14, BMPalette::assistant().opacity(0.24).in(environment), 1);
  }
};

BMButton* plainButton(const QString& title, double size, QWidget* parent) {
  auto* button = new BMButton(title, BMButton::Style::plain, parent);
  button->setFontSize(size);
  button->setTitleColor(BMPalette::assistant());
  return button;
}

}  // namespace

SpaceMapInspector::SpaceMapInspector(SpaceMapModel& map, ScanModel& scan, Actions actions, QWidget* parent)
    : SpaceMapPanel(parent), map_(&map), scan_(&scan), actions_(std::move(actions)) {
  // Filled in here so rebuildNow can call it without a check. The other actions may stay empty and
  // are tested where they are used.
  if (!actions_.now) actions_.now = [] { return Date::now().secondsSince1970; };
  setAccessibleName(tr("Inspector"));
  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(18, 18, 18, 18);
  frame->setSpacing(0);
  // These slots run inside the model's own emit, so they ask for a rebuild instead of tearing down
  // the content on the spot.
  for (auto signal : {&SpaceMapModel::freesChanged, &SpaceMapModel::explanationsChanged,
                      &SpaceMapModel::assistantChanged, &SpaceMapModel::growthSourceChanged})
    connect(&map, signal, this, &SpaceMapInspector::scheduleRebuild);
  for (auto signal : {&ScanModel::pageNoticeChanged, &ScanModel::stageChanged, &ScanModel::deniedPathsChanged})
    connect(&scan, signal, this, &SpaceMapInspector::scheduleRebuild);
}

// An invalid target is ignored and the previous one stays on show. A valid one always leads to a
// rebuild, even when nothing about it has changed.
void SpaceMapInspector::setTarget(std::shared_ptr<const SpaceMapGraph> graph, int64_t index) {
  if (!graph || index < 0 || static_cast<size_t>(index) >= graph->nodes.size()) return;
  // Compares snapshots by pointer, and has to do so before graph is moved from.
  const bool changed = graph != graph_ || index != index_;
  graph_ = std::move(graph);
  index_ = index;
  // Measures only for a new target, so setting the same one again starts no second measurement.
  // The model is asked only when it holds this very snapshot, since index_ could mean another node
  // in a different graph.
  if (changed && map_ && scan_ && map_->graph() == graph_) map_->measureFrees(index_, *scan_);
  rebuildNow();
}

void SpaceMapInspector::scheduleRebuild() {
  rebuildLater_.request();
}

void SpaceMapInspector::rebuildNow() {
  // The old content may hold the button whose click led here.
  if (content_) {
    layout()->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  content_ = nullptr;
  // Cleared before the early return and before any section is built; a sentence left from the
  // previous node could otherwise suppress this node's reason in addStandardMove.
  shownSentence_.clear();
  // Only the snapshot the model shows may be read through the model.
  if (!map_ || !scan_ || !graph_ || map_->graph() != graph_ || index_ < 0 ||
      static_cast<size_t>(index_) >= graph_->nodes.size())
    return;
  // The clock is read once per rebuild, so the parts that ask whether the node changed recently
  // judge it by the same moment.
  const mi::Context context{*map_, *scan_, *graph_, index_, actions_.now()};
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  if (const std::optional<PageNotice>& notice = scan_->pageNotice()) {
    // The guarded pointer turns null if the scan model is destroyed first, and the click then does
    // nothing.
    QPointer<ScanModel> scan = scan_;
    column->addWidget(new BMNoticeRow(
        pageNoticeText(*notice), tr("Dismiss"),
        [scan] {
          if (scan) scan->setPageNotice(std::nullopt);
        },
        true, content_));
  }
  column->addWidget(header(context));
  addSizeAndFrees(column, context);
  addAssistantAndFacts(column, context);
  // Pushes the actions to the bottom of the panel when the content above is short.
  column->addStretch(1);
  auto* actions = new QVBoxLayout();
  actions->setSpacing(8);
  addActions(actions, context);
  column->addLayout(actions);
  layout()->addWidget(content_);
}

QWidget* SpaceMapInspector::header(const mi::Context& context) {
  const Node& node = context.node();
  auto* row = new QWidget(content_);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  auto* icon = new SpaceMapArtwork(mi::headerAssetName(context), 54, row);
  icon->setAccessibleName(QString());
  layout->addWidget(icon, 0, Qt::AlignVCenter);
  auto* names = new QVBoxLayout();
  names->setSpacing(2);
  BMText* title = text(qs(node.name), BMType::system(19, QFont::DemiBold), BMPalette::ink(), row);
  title->setMaxLines(1);
  // Cutting in the middle keeps both the start of a long name and its ending, such as a file
  // extension.
  title->setTruncation(BMText::Truncation::middle);
  names->addWidget(title);
  if (const std::optional<QString> subtitle = mi::subtitle(node, map_->home())) {
    BMText* line = text(*subtitle, BMType::mono(11), BMPalette::ink().opacity(0.62), row);
    line->setMaxLines(1);
    line->setTruncation(BMText::Truncation::middle);
    names->addWidget(line);
  }
  layout->addLayout(names, 1);
  return row;
}

void SpaceMapInspector::addSizeAndFrees(QVBoxLayout* column, const mi::Context& context) {
  auto* block = new QVBoxLayout();
  block->setSpacing(6);  // the frees line sits 6 points closer than the rest
  auto* row = new QHBoxLayout();
  row->setSpacing(10);
  BMText* size = text(QString::fromStdString(formatByteCount(context.node().bytes)),
                      BMType::system(34, QFont::DemiBold), BMPalette::ink(), content_);
  size->setMaxLines(1);
  size->setTracking(-1);
  size->setMonospacedDigits(true);
  // Allows a long size to shrink from 34 to about 20 points (34 × 0.6) to fit its single line.
  size->setMinimumScaleFactor(0.6);
  row->addWidget(size, 0, Qt::AlignBottom);
  if (const std::optional<BMVerdict> verdict = map_->pathVerdict(index_, *scan_)) {
    auto* pill = new SpaceMapVerdictPill(*verdict, content_);
    // The pill's centre sits 4 points above the size's baseline.
    pill->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QVBoxLayout();
    holder->addStretch();
    holder->addWidget(pill);
    // Lifts the pill by a share of the text height: a hint of 50 gives 50 × 0.22 - 6 = 5 points.
    // Below a height of about 27 the result would be negative, so it is held at 0.
    holder->addSpacing(static_cast<int>(std::max(0.0, size->sizeHint().height() * 0.22 - 6)));
    row->addLayout(holder);
  }
  row->addStretch();
  block->addLayout(row);
  if (std::optional<std::vector<BMTextRun>> frees = mi::freesLine(context)) {
    BMText* line = text(QString(), BMType::system(12), BMPalette::ink().opacity(0.7), content_);
    line->setMonospacedDigits(true);
    // The text is created empty because the runs supply both the words and their styling.
    line->setRuns(std::move(*frees));
    block->addWidget(line);
  }
  column->addLayout(block);
}

// What appears depends on the review. A finished one replaces the explanation and the facts with
// the review box. A review root without a finished review puts that box between them. With no
// root, the "Why is this here?" box may take its place, provided an assistant is named and the
// node can be explained.
void SpaceMapInspector::addAssistantAndFacts(QVBoxLayout* column, const mi::Context& context) {
  const Node& node = context.node();
  const std::optional<std::string> root = mi::reviewRoot(context);
  if (root && map_->assistant().hasFinishedReview(*root)) {
    if (actions_.makeReviewBox)
      if (QWidget* box = actions_.makeReviewBox(*root, node.bytes)) column->addWidget(box);
    // Returns even when no box was made, so a finished review never shows the facts grid.
    return;
  }
  // An explanation that came from the assistant is left out here, since whyBox prints the
  // assistant's sentence itself.
  if (const std::optional<QString> sentence = mi::nodeExplanation(context);
      sentence && !mi::hasAssistantExplanation(context)) {
    BMText* line = text(*sentence, BMType::system(12.5), BMPalette::ink().opacity(0.78), content_);
    line->setLineSpacing(2.5);
    // Room for the longest explanation: a cut sentence says nothing.
    line->setMaxLines(6);
    column->addWidget(line);
    shownSentence_ = *sentence;
  }
  if (root) {
    if (actions_.makeReviewBox)
      if (QWidget* box = actions_.makeReviewBox(*root, node.bytes)) column->addWidget(box);
  } else if (map_->assistant().assistantName() && isTreeNode(node) && map_->isExplainable(*node.path)) {
    column->addWidget(whyBox(*node.path));
  }
  if (QWidget* grid = factsGrid(context)) column->addWidget(grid);
}

// The box follows the entry stored under this path: no entry offers the question, and otherwise
// its kind selects a spinner, the answer or the failure. Building the box sends nothing; a request
// starts only from a click on the ask or retry button.
QWidget* SpaceMapInspector::whyBox(const std::string& path) {
  auto* box = new AnswerBox(content_);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(6);
  auto* head = new QHBoxLayout();
  head->setSpacing(6);
  head->addWidget(new BMSymbolView(QStringLiteral("sparkle"), 11, QFont::DemiBold, BMPalette::assistant(), box));
  head->addWidget(text(tr("Why is this here?"), BMType::system(12), BMPalette::assistantInk(), box));
  head->addStretch();
  column->addLayout(head);

  const std::optional<std::string> assistantName = map_->assistant().assistantName();
  const QString name = assistantName ? qs(*assistantName) : tr("the assistant");
  const auto found = map_->explanations().find(path);
  QPointer<SpaceMapModel> map = map_;
  QPointer<ScanModel> scan = scan_;
  // Copied so that a click uses the index this box was built with, whatever index_ holds by then.
  const int64_t index = index_;
  auto ask = [map, scan, index] {
    if (map && scan) map->explainRequest(index, *scan);
  };
  if (found == map_->explanations().end()) {
    BMButton* button = plainButton(tr("Ask %1").arg(name), 13, box);
    // The box is the connection's context, so the handler is disconnected when the box is
    // destroyed with the old content.
    connect(button, &QAbstractButton::clicked, box, ask);
    column->addWidget(button, 0, Qt::AlignLeft);
    column->addWidget(text(tr("Only names, sizes and dates go to %1 \u2014 never what's inside your files.").arg(name),
                           BMType::system(11), BMPalette::ink().opacity(0.62), box));
    return box;
  }
  const SpaceExplainState& state = found->second;
  switch (state.kind) {
    case SpaceExplainState::Kind::loading: {
      auto* row = new QHBoxLayout();
      row->setSpacing(8);
      auto* spinner = new BMSpinner(box);
      spinner->setFixedSize(14, 14);
      row->addWidget(spinner);
      row->addWidget(text(tr("Asking %1\u2026").arg(name), BMType::system(13), BMPalette::ink().opacity(0.78), box), 1);
      column->addLayout(row);
      break;
    }
    case SpaceExplainState::Kind::done: {
      // A finished state without an explanation gives an empty sentence instead of reading through
      // a missing value.
      BMText* sentence = text(qs(state.explanation ? state.explanation->sentence : std::string()), BMType::system(13),
                              BMPalette::ink().opacity(0.9), box);
      sentence->setLineSpacing(3);
      column->addWidget(sentence);
      // Taken from the stored answer, not from the current assistant's name, which may differ from
      // the one that wrote it.
      const QString writer = state.explanation && state.explanation->provider == IntelligenceProvider::codex
                                 ? QStringLiteral("Codex")
                                 : QStringLiteral("Claude Code");
      column->addWidget(text(tr("Written by %1 from names, sizes and dates. The verdict comes from the catalog, "
                                "not the model.")
                                 .arg(writer),
                             BMType::system(11), BMPalette::ink().opacity(0.62), box));
      break;
    }
    case SpaceExplainState::Kind::failed: {
      column->addWidget(text(assistantText::couldNotAnswer(name, state.message), BMType::system(12.5),
                             BMPalette::ink().opacity(0.78), box));
      BMButton* again = plainButton(tr("Try again"), 12.5, box);
      // Retrying runs the same request as the first question, for the same index.
      connect(again, &QAbstractButton::clicked, box, ask);
      column->addWidget(again, 0, Qt::AlignLeft);
      break;
    }
  }
  return box;
}

// Returns null when there are no facts, so the caller adds no empty row and no extra spacing.
QWidget* SpaceMapInspector::factsGrid(const mi::Context& context) {
  const std::vector<mi::Fact> rows = mi::facts(context);
  if (rows.empty()) return nullptr;
  auto* grid = new QWidget(content_);
  auto* layout = new QGridLayout(grid);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setHorizontalSpacing(14);
  layout->setVerticalSpacing(6);
  const QFont font = BMType::system(12);
  for (size_t r = 0; r < rows.size(); ++r) {
    BMText* label = text(rows[r].label, font, BMPalette::ink().opacity(0.62), grid);
    label->setMaxLines(1);
    label->setMonospacedDigits(true);
    layout->addWidget(label, static_cast<int>(r), 0, Qt::AlignLeft | Qt::AlignTop);
    BMText* value = text(QString(), font, BMPalette::ink(), grid);
    // "just now — still changing, so we'll wait" needs a second line in a
    // narrow inspector rather than an ellipsis.
    value->setMaxLines(2);
    value->setMonospacedDigits(true);
    // The secondary part is a second run of the same text, not a third column, so the two wrap
    // together within the two lines allowed.
    std::vector<BMTextRun> runs{{rows[r].value, std::nullopt, BMPalette::ink()}};
    if (rows[r].secondary)
      runs.push_back({QStringLiteral(" \u00B7 ") + *rows[r].secondary, std::nullopt, BMPalette::ink().opacity(0.62)});
    value->setRuns(std::move(runs));
    layout->addWidget(value, static_cast<int>(r), 1);
  }
  // Labels keep their natural width and the values take up the rest.
  layout->setColumnStretch(1, 1);
  return grid;
}

// Creates the buttons as children of the row in the order given. disableAllOfIt in addActions
// finds its button by that position.
QWidget* SpaceMapInspector::secondaryRow(std::vector<std::pair<QString, std::function<void()>>> buttons) {
  auto* row = new QWidget(content_);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  for (auto& [title, run] : buttons) {
    auto* button = new SpaceMapButton(title, SpaceMapButton::Style::secondary, row);
    connect(button, &QAbstractButton::clicked, row, run);
    layout->addWidget(button);
  }
  return row;
}

// A node with a finished review gets a button for the selected suggestions, plus a row with the
// whole-node move, reveal and the sent facts. Any other node falls through to addStandardMove.
void SpaceMapInspector::addActions(QVBoxLayout* column, const mi::Context& context) {
  const Node& node = context.node();
  // The move buttons are enabled only in this stage. The constructor listens to stageChanged, so
  // the panel is rebuilt when the stage moves on.
  const bool browsing = scan_->stage() == ScanStage::browsing;
  QPointer<SpaceMapModel> map = map_;
  QPointer<ScanModel> scan = scan_;

  // "All of it": the whole node, when the map would move it.
  auto allOfIt = [&](std::vector<std::pair<QString, std::function<void()>>>& buttons) {
    if (!isTreeNode(node) || !map_->isReclaimable(index_, *scan_)) return std::optional<size_t>();
    // The path is optional, and is read only after isTreeNode has accepted the node.
    const std::string path = *node.path;
    buttons.push_back({tr("All of it"), [this, path] { moveWhole(path); }});
    // Gives the button's place in the list, because the widget to disable does not exist until
    // secondaryRow has run. No value means no button was added.
    return std::optional<size_t>(buttons.size() - 1);
  };
  auto disableAllOfIt = [&](QWidget* row, std::optional<size_t> position) {
    if (!position) return;
    // findChildren lists direct children in the order they were created, which matches the list.
    // An index past the end gives null from value(), hence the check.
    auto* button = row->findChildren<SpaceMapButton*>().value(static_cast<qsizetype>(*position));
    if (button) button->setEnabled(browsing && !mi::changedRecently(node, context.now));
  };

  const std::optional<std::string> root = mi::reviewRoot(context);
  if (root && map_->assistant().hasFinishedReview(*root) && isTreeNode(node)) {
    const std::vector<SpaceMapAssistant::Suggestion> selected = map_->assistant().selectedSuggestions(*node.path);
    uint64_t total = 0;
    std::vector<std::string> paths;
    for (const SpaceMapAssistant::Suggestion& suggestion : selected) {
      // Saturates instead of wrapping: with a total 5 below the maximum, adding 10 gives the
      // maximum, where plain addition would wrap round to 4.
      total = total > UINT64_MAX - suggestion.bytes ? UINT64_MAX : total + suggestion.bytes;
      paths.insert(paths.end(), suggestion.paths.begin(), suggestion.paths.end());
    }
    auto* move = new SpaceMapButton(mi::suggestionsButtonTitle(selected.size(), total), SpaceMapButton::Style::primary,
                                    content_);
    move->setEnabled(!selected.empty() && browsing);
    // The click plans the paths gathered during this build, which are the ones the title counts. A
    // changed selection reaches the button only through another rebuild.
    connect(move, &QAbstractButton::clicked, this, [map, scan, paths] {
      if (!map || !scan) return;
      const std::optional<std::string> name = map->assistant().assistantName();
      const std::string label = SpaceMapInspector::tr("Suggested by %1")
                                    .arg(name ? qs(*name) : SpaceMapInspector::tr("your assistant"))
                                    .toStdString();
      scan->planReclaim(paths, label, BMSection::findings);
    });
    column->addWidget(move);
    std::vector<std::pair<QString, std::function<void()>>> buttons;
    // Its position stays valid because the other buttons are appended after it.
    const std::optional<size_t> whole = allOfIt(buttons);
    const std::string path = *node.path;
    buttons.push_back({tr("Reveal"), [this, path] { reveal(path); }});
    const std::string reviewed = *root;
    buttons.push_back({tr("What was sent"), [map, reviewed] {
                         if (map) map->assistant().showSentFacts(reviewed);
                       }});
    QWidget* row = secondaryRow(std::move(buttons));
    disableAllOfIt(row, whole);
    column->addWidget(row);
    return;
  }

  addStandardMove(column, context);
}

// Offers the move for a node the map may reclaim, or else the reason it is protected, if there is
// one. The secondary actions follow in both cases, and also for nodes that are not in the tree.
void SpaceMapInspector::addStandardMove(QVBoxLayout* column, const mi::Context& context) {
  const Node& node = context.node();
  if (isTreeNode(node)) {
    if (map_->isReclaimable(index_, *scan_)) {
      const bool recently = mi::changedRecently(node, context.now);
      auto* move =
          new SpaceMapButton(tr("Move to Trash \u00B7 %1").arg(QString::fromStdString(formatByteCount(node.bytes))),
                             SpaceMapButton::Style::primary, content_);
      // A recently changed node keeps its button, but disabled, with the tooltip text chosen for
      // that case.
      move->setEnabled(scan_->stage() == ScanStage::browsing && !recently);
      move->setToolTip(plainTextToolTip(mi::moveToolTip(recently)));
      const std::string path = *node.path;
      connect(move, &QAbstractButton::clicked, this, [this, path] { moveWhole(path); });
      column->addWidget(move);
    } else if (const std::optional<QString> reason = mi::protectedPlaceText(context);
               reason && *reason != shownSentence_) {
      // Said once: the sentence above may already be this reason.
      column->addWidget(text(*reason, BMType::system(12), BMPalette::inkSecondary(), content_));
    }
  }
  std::vector<std::pair<QString, std::function<void()>>> buttons;
  for (const mi::SecondaryAction& action : mi::secondaryActions(context)) {
    using ActionKind = mi::SecondaryAction::Kind;
    const int64_t index = index_;
    // A node may have no path. The empty string then stands in, and the zoom, Trash and apps
    // handlers do not use it.
    const std::string path = node.path.value_or(std::string());
    std::function<void()> run;
    // secondaryActions chooses the actions and their order; this switch only attaches the
    // handlers. A new kind needs a case here, or its run stays empty and throws
    // std::bad_function_call when clicked.
    switch (action.kind) {
      case ActionKind::zoomIn:
        run = [this, index] {
          if (actions_.onZoom) actions_.onZoom(index);
        };
        break;
      case ActionKind::openTrash:
        run = [this] {
          // The Trash path is looked up at the click, not when the panel is built.
          if (scan_) openTrashInFileManager(this, scan_->homeContext().paths->paths().trash);
        };
        break;
      case ActionKind::reveal:
        run = [this, path] { reveal(path); };
        break;
      case ActionKind::openApps:
        run = [this] {
          if (actions_.onOpen) actions_.onOpen(BMSection::apps);
        };
        break;
    }
    buttons.push_back({action.title, std::move(run)});
  }
  // Without actions no row is added, so no empty gap appears below the move button.
  if (!buttons.empty()) column->addWidget(secondaryRow(std::move(buttons)));
}

void SpaceMapInspector::reveal(const std::string& path) {
  revealInFileManager(this, {path});
}

// Both whole-node buttons, "All of it" and "Move to Trash", end here. It only passes the path to
// the scan model's planReclaim, labelled as coming from the map; the suggestions button calls the
// same method with several paths and its own label.
void SpaceMapInspector::moveWhole(const std::string& path) {
  if (scan_) scan_->planReclaim({path}, MapWords::tr("Space Map").toStdString(), BMSection::findings);
}

}  // namespace bm
