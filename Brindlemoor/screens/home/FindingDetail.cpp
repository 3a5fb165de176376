/*
 * Lays out the pane of one open finding from its own copy of the finding and the verdict it is
 * given. Nothing here rebuilds the pane when the verdict changes, so the owner has to make a new
 * one. The last-changed date is the one part that may come later: the constructor asks the shared
 * LastChangedDates for it, and applyDate() adds the cell once it is there. Moving goes through the
 * scan model, which is given a selection of this one path and then asked to plan.
 */
#include "screens/home/FindingDetail.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "base/ByteFormat.h"
#include "kit/BMButton.h"
#include "kit/BMDesktopOpen.h"
#include "kit/BMEnvironment.h"
#include "kit/BMMetaCell.h"
#include "kit/BMPaint.h"
#include "kit/BMPalette.h"
#include "kit/BMText.h"
#include "kit/BMType.h"
#include "kit/BMVerdictPill.h"
#include "kit/Explanations.h"
#include "model/ScanModel.h"
#include "platform/DateText.h"

namespace bm {
namespace {

// The verdict paragraph on its rounded ground.
class VerdictBox : public QWidget {
 public:
  // Heading and sentence are two runs of one text, so they wrap together as a single paragraph.
  // Only a redownload verdict gets the amber heading; the others use plain ink.
  VerdictBox(BMVerdict verdict, const QString& sentence, QWidget* parent) : QWidget(parent), verdict_(verdict) {
    auto* text = new BMText(QString(), this);
    const bool amber = verdict == BMVerdict::redownload;
    text->setRuns({{FindingDetail::verdictHeading(verdict), BMType::system(12.5, QFont::DemiBold),
                    amber ? BMVerdictColors::tint(BMVerdict::redownload) : BMPalette::ink()},
                   {sentence, BMType::system(12.5), BMPalette::inkSecondary()}});
    text->setMaxLines(5);
    text->setLineSpacing(3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(text);
  }

 protected:
  // Colours are resolved here and not in the constructor, so each repaint uses the environment the
  // widget has at that time.
  void paintEvent(QPaintEvent*) override {
    const BMEnvironment env = renderContext::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = verdict_ == BMVerdict::redownload ? BMVerdictColors::wash(BMVerdict::redownload).in(env)
                                                          : BMPalette::fillFaint().in(env);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 10), fill);
  }

 private:
  BMVerdict verdict_;
};

}  // namespace

FindingDetail::FindingDetail(const Finding& finding, BMVerdict verdict, ScanModel& scan, LastChangedDates& dates,
                             QWidget* parent)
    : QWidget(parent),
      finding_(finding),
      scan_(scan),
      dates_(dates),
      facts_(new QWidget(this)),
      reveal_(new BMButton(tr("Reveal in Files"), BMButton::Style::bordered, this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 4, 28, 16);
  column->setSpacing(12);

  auto* path = new BMText(QString::fromStdString(abbreviateHomePath(finding.url, scan_.homeContext())),
                          BMType::mono(11), BMPalette::inkTertiary(), this);
  path->setMaxLines(2);
  path->setTruncation(BMText::Truncation::middle);
  column->addWidget(path);

  auto* facts = new QHBoxLayout(facts_);
  facts->setContentsMargins(0, 0, 0, 0);
  facts->setSpacing(28);
  facts->addWidget(new BMMetaCell(tr("Physical size"), QString::fromStdString(formatByteCount(finding.physicalBytes)),
                                  tr("— the blocks its files take, not the folders’ own"), facts_),
                   0, Qt::AlignTop);
  facts->addWidget(new BMMetaCell(tr("Kind"), kindText(finding, scan_.homeContext()), std::nullopt, facts_), 0,
                   Qt::AlignTop);
  facts->addStretch(1);
  column->addWidget(facts_);

  column->addWidget(new VerdictBox(verdict, verdictSentence(finding, verdict, scan_.homeContext()), this));

  auto* actions = new QHBoxLayout();
  actions->setSpacing(10);
  reveal_->setFontSize(12.5);
  actions->addWidget(reveal_);
  // move_ stays null for a verdict that may not move, so moveButton() can return null and the
  // connection below is guarded.
  if (verdictMayMove(verdict)) {
    move_ = new BMButton(tr("Move to Trash…"), BMButton::Style::filled, this);
    move_->setFontSize(12.5);
    actions->addWidget(move_);
  }
  actions->addWidget(
      new BMText(tr("Looking is always free. So is Reveal."), BMType::caption(), BMPalette::inkTertiary(), this), 0,
      Qt::AlignVCenter);
  actions->addStretch(1);
  column->addLayout(actions);

  // The path is captured by value because `finding` is the caller's reference and may be gone by
  // the time of a click.
  connect(reveal_, &QAbstractButton::clicked, this, [this, url = finding.url] { revealInFileManager(this, {url}); });
  if (move_)
    connect(move_, &QAbstractButton::clicked, this, [this] {
      // This finding alone: whatever was ticked before is dropped.
      scan_.setSelection({finding_.url});
      // Takes no path: it plans whatever is selected, so the selection has to be set first.
      scan_.planSelectedFindings();
    });
  // dates_ is shared with other panes, so a change for another path is ignored. Connecting before
  // the request means an answer given at once is not missed.
  connect(&dates_, &LastChangedDates::changed, this, [this](const QString& changed) {
    if (changed.toStdString() == finding_.url) applyDate();
  });
  dates_.request(finding.url);
  // A date that is already known shows right away, without waiting for a signal.
  applyDate();
}

void FindingDetail::applyDate() {
  const std::optional<Date> date = dates_.date(finding_.url);
  // Adds the cell at most once: the first date to arrive stays, and later signals for this path
  // change nothing.
  if (!date || lastChanged_) return;
  lastChanged_ =
      new BMMetaCell(tr("Last changed"), QString::fromStdString(dateText::longDate(*date)), std::nullopt, facts_);
  // Index 1 puts the date between Physical size (0) and Kind, which moves from 1 to 2. The cast
  // holds because the constructor gave facts_ a QHBoxLayout.
  static_cast<QHBoxLayout*>(facts_->layout())->insertWidget(1, lastChanged_, 0, Qt::AlignTop);
}

bool FindingDetail::showsLastChanged() const {
  return lastChanged_ != nullptr;
}

QString FindingDetail::kindText(const Finding& finding, const HomeContext& context) {
  return QString::fromStdString(findingKind(finding, context));
}

QString FindingDetail::verdictSentence(const Finding& finding, BMVerdict verdict, const HomeContext& context) {
  // context.paths may be null, in which case the general sentence for the verdict is used.
  if (verdict == BMVerdict::protectedItem && context.paths && context.paths->staysWhole(finding.url))
    return QString::fromStdString(neverMovedWholeSentence());
  return verdictSentence(verdict);
}

QString FindingDetail::verdictHeading(BMVerdict verdict) {
  // The trailing space parts the heading from the sentence that follows it in the same paragraph.
  return verdict == BMVerdict::protectedItem ? tr("Why it stays: ") : tr("What happens if you clear it: ");
}

QString FindingDetail::verdictSentence(BMVerdict verdict) {
  switch (verdict) {
    case BMVerdict::rebuilds:
      return tr("It rebuilds itself the next time the app needs it. You won't notice this one is gone.");
    case BMVerdict::redownload:
      return tr(
          "You'll feel this once: the app re-downloads or rebuilds what it needs. Nothing is lost, you just "
          "wait on it.");
    case BMVerdict::yours:
      return tr(
          "These look like your own files, so only you can judge them. Brindlemoor will move them if you say "
          "so — to the Trash, where Put Back always works.");
    case BMVerdict::yoursAlready:
      return tr(
          "This is already in your Trash, so Brindlemoor won't move it again. Emptying the Trash is what "
          "actually frees the space.");
    case BMVerdict::protectedItem:
      return tr(
          "This sits with your personal data, so Brindlemoor won't remove it automatically — in any build, at any "
          "price. If you're sure you no longer need it, reveal it in Files and decide by hand.");
  }
  return {};
}

}  // namespace bm
