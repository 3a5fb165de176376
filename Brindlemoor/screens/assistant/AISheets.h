#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "assistant/qt/AIReviewModel.h"
#include "platform/Date.h"
#include "scan/SpaceNode.h"

class QAbstractButton;
class QLayout;
class QPlainTextEdit;

namespace bm {

class AIRowButton;
class BMButton;
class BMText;
class IntelligenceCenter;

// Asks before the assistant reviews anything: who reviews, a sample of
// what it would see, what is never sent, and when reviews run from now on.
// The primary button stores that choice and, for one folder, starts its
// review; the sheet is closed through `dismiss` in every case.
class AIConsentSheet : public QWidget {
  Q_OBJECT

 public:
  AIConsentSheet(AIConsentRequest request, std::shared_ptr<const SpaceNode> tree, DistributionMode distribution,
                 AIReviewModel& model, IntelligenceCenter& center, std::function<void()> dismiss,
                 QWidget* parent = nullptr);

  AIReviewMode choice() const { return choice_; }
  void setChoice(AIReviewMode choice);
  const QString& sample() const { return sample_; }
  QString title() const;
  BMButton* primaryButton() const { return primary_; }
  BMButton* notNowButton() const { return notNow_; }
  AIRowButton* choiceRow(AIReviewMode mode) const;
  // "Not now" and Escape: nothing is stored.
  void cancel();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLayout* buildHeader();
  QLayout* buildSample();
  QLayout* buildNeverSent();
  QLayout* buildChoices();
  QLayout* buildFooter();
  AIRowButton* makeChoiceRow(AIReviewMode mode, const QString& title, const QString& detail);
  void refreshTexts();
  void refreshChoice();
  void confirm();

  AIConsentRequest request_;
  DistributionMode distribution_;
  AIReviewModel& model_;
  IntelligenceCenter& center_;
  std::function<void()> dismiss_;
  AIReviewMode choice_ = AIReviewMode::automatic;
  QString sample_;
  BMText* title_;
  BMText* intro_;
  BMText* seesHeading_;
  BMText* footer_;
  AIRowButton* automaticRow_;
  AIRowButton* onRequestRow_;
  BMButton* notNow_;
  BMButton* primary_;
};

// What was handed to the assistant for one reviewed folder, selectable.
class AISentFactsSheet : public QWidget {
  Q_OBJECT

 public:
  // Paths show against `home`.
  AISentFactsSheet(AIFolderResult result, const std::string& home, std::function<void()> dismiss,
                   Date now = Date::now(), QWidget* parent = nullptr);

  QString title() const;
  QPlainTextEdit* factsBox() const { return facts_; }
  BMButton* doneButton() const { return done_; }

 private:
  BMText* title_;
  BMText* line_;
  QPlainTextEdit* facts_;
  BMButton* done_;
};

}  // namespace bm
