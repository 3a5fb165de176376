#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QWidget>
#include <functional>
#include <string>

#include "assistant/FolderReviewVerification.h"
#include "assistant/qt/AIReviewModel.h"
#include "kit/BMColor.h"
#include "kit/BMEnvironment.h"

class QLayout;
class QVBoxLayout;

namespace bm {

class BMCheckbox;
class BMText;
class IntelligenceCenter;

// A widget that paints its background through a function, behind its
// children.
class AIPaintedFrame : public QWidget {
  Q_OBJECT

 public:
  using Painter = std::function<void(QPainter&, const QRectF&, const BMEnvironment&)>;
  explicit AIPaintedFrame(Painter painter, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Painter painter_;
};

// A text of the assistant's views in the system font; 0 lines: no limit.
BMText* aiLabel(const QString& text, double size, QFont::Weight weight, const BMAdaptiveColor& color, int maxLines);
// Empties a layout; its widgets leave the picture at once.
void aiClearLayout(QLayout* layout);
// The kit's sheet background behind a sheet's content, kept at its size.
QWidget* aiSheetGround(QWidget* sheet);
// A symbol centred in a square.
QWidget* aiGlyph(const QString& name, double size, QFont::Weight weight, const BMAdaptiveColor& color, int side = 16);

// A short text on a capsule: the kept row's "Keep", the consent sheet's chips.
class AICapsuleLabel : public QWidget {
  Q_OBJECT

 public:
  AICapsuleLabel(QString text, QFont font, BMAdaptiveColor ink, BMAdaptiveColor fill, double inset,
                 std::optional<double> height = std::nullopt, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  const QString& text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QFont font_;
  BMAdaptiveColor ink_, fill_;
  double inset_;
  std::optional<double> height_;
};

// A press target holding a layout of other widgets; the whole rectangle
// takes clicks.
class AIRowButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit AIRowButton(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One checked suggestion: tick, title, what and why, its size; a suggestion
// the vault refused is locked with a sentence that says why. Ticks go
// straight to the model.
class AISuggestionRow : public QWidget {
  Q_OBJECT

 public:
  AISuggestionRow(VerifiedSuggestion suggestion, bool compact, AIReviewModel& model, QWidget* parent = nullptr);

  bool isTicked() const;
  const VerifiedSuggestion& suggestion() const { return suggestion_; }
  AIRowButton* button() const { return button_; }
  // The paths "Reveal in Files" hands over: the first 50.
  std::vector<std::string> revealPaths() const;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void refresh();

  VerifiedSuggestion suggestion_;
  AIReviewModel& model_;
  AIRowButton* button_;
  BMCheckbox* checkbox_ = nullptr;
};

// An entry the assistant advises to keep.
class AIKeptRow : public QWidget {
  Q_OBJECT

 public:
  AIKeptRow(const KeptEntry& kept, bool compact, QWidget* parent = nullptr);
};

// One reviewed folder: a header that ticks all its movable suggestions,
// then its suggestion and kept rows.
class AIFolderCard : public QWidget {
  Q_OBJECT

 public:
  AIFolderCard(AIFolderResult result, AIReviewModel& model, QWidget* parent = nullptr);

  AIRowButton* tickButton() const { return tick_; }
  const AIFolderResult& result() const { return result_; }

 private:
  void refresh();

  AIFolderResult result_;
  AIReviewModel& model_;
  QString shownPath_;
  AIRowButton* tick_;
  BMCheckbox* checkbox_ = nullptr;
};

// A folder inspector's assistant box: offer a review, show it running or
// failed, or show its checked result with compact rows.
class AIInspectorBox : public QWidget {
  Q_OBJECT

 public:
  AIInspectorBox(std::string path, uint64_t bytes, DistributionMode distribution, AIReviewModel& model,
                 IntelligenceCenter& center, QWidget* parent = nullptr);

  // The button of the current state ("Find what’s safe to remove", "Try
  // again"), if any.
  QAbstractButton* actionButton() const { return action_; }

 private:
  void rebuild();
  void start();

  std::string path_;
  uint64_t bytes_;
  DistributionMode distribution_;
  AIReviewModel& model_;
  IntelligenceCenter& center_;
  QVBoxLayout* column_;
  QAbstractButton* action_ = nullptr;
  std::optional<AIReviewState> shown_;
};

}  // namespace bm
