#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "assistant/IntelligenceProvider.h"

class QLayout;
class QVBoxLayout;

namespace bm {

class AIReviewModel;
enum class AIReviewMode;
class AIRowButton;
class BMButton;
class BMText;
class IntelligenceCenter;

// The round selection mark of the picker's rows and the settings' choices.
class IntelligenceRadio : public QWidget {
  Q_OBJECT

 public:
  explicit IntelligenceRadio(bool isOn, QWidget* parent = nullptr);
  void setOn(bool isOn);
  bool isOn() const { return isOn_; }
  QSize sizeHint() const override { return {16, 16}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool isOn_;
};

// The assistant's picture, drawn by the kit, as a fixed square.
class IntelligencePicture : public QWidget {
  Q_OBJECT

 public:
  explicit IntelligencePicture(int side, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Choose Claude Code, Codex or (where offered) nothing, each with what the
// last look found out about its program. It only sets the selection; it
// starts no work of its own.
class IntelligenceProviderPicker : public QWidget {
  Q_OBJECT

 public:
  using Selection = std::optional<IntelligenceProvider>;
  IntelligenceProviderPicker(std::function<Selection()> selection, std::function<void(Selection)> select,
                             bool includesOff, IntelligenceCenter& center, QWidget* parent = nullptr);

  // Redraws from the selection and the center's statuses.
  void refresh();
  // The row of a provider, or the Off row for nothing.
  AIRowButton* row(Selection value) const;

 private:
  std::function<Selection()> selection_;
  std::function<void(Selection)> select_;
  bool includesOff_;
  IntelligenceCenter& center_;
  QVBoxLayout* column_;
  std::vector<std::pair<Selection, AIRowButton*>> rows_;
};

// What the assistant feature sends, beside a lock.
class IntelligenceDisclosure : public QWidget {
  Q_OBJECT

 public:
  explicit IntelligenceDisclosure(std::optional<IntelligenceProvider> provider, QWidget* parent = nullptr);
  void setProvider(std::optional<IntelligenceProvider> provider);

 private:
  BMText* first_;
};

// The Settings window's "Intelligence" pane.
class IntelligenceSettingsView : public QWidget {
  Q_OBJECT

 public:
  IntelligenceSettingsView(IntelligenceCenter& center, AIReviewModel& reviews, QWidget* parent = nullptr);

  BMButton* testButton() const { return test_; }
  QString testStatus() const;
  bool showsReviewBlock() const;
  AIRowButton* modeRow(bool automatic) const { return automatic ? automaticRow_ : onRequestRow_; }
  IntelligenceProviderPicker* picker() const { return picker_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLayout* buildHeader();
  QLayout* buildTests();
  QWidget* buildReviewBlock();
  AIRowButton* makeModeRow(AIReviewMode mode, const QString& title, const QString& subtitle, IntelligenceRadio*& radio);
  void refresh();

  IntelligenceCenter& center_;
  AIReviewModel& reviews_;
  IntelligenceProviderPicker* picker_;
  BMButton* checkAgain_;
  BMButton* test_;
  QWidget* testing_;
  BMText* testText_;
  QWidget* passedMark_;
  QWidget* reviewBlock_;
  BMText* reviewSentence_;
  AIRowButton* automaticRow_;
  AIRowButton* onRequestRow_;
  IntelligenceRadio* automaticRadio_;
  IntelligenceRadio* onRequestRadio_;
  IntelligenceDisclosure* disclosure_;
};

// The one-time offer of the assistant to a user who has one installed.
class IntelligenceOnboardingSheet : public QWidget {
  Q_OBJECT

 public:
  IntelligenceOnboardingSheet(IntelligenceCenter& center, std::function<void()> onDone, QWidget* parent = nullptr);

  std::optional<IntelligenceProvider> choice() const { return choice_; }
  void setChoice(std::optional<IntelligenceProvider> choice);
  BMButton* connectButton() const { return connect_; }
  BMButton* notNowButton() const { return notNow_; }
  IntelligenceProviderPicker* picker() const { return picker_; }
  // Escape: "Not now".
  void notNow();
  // Return: "Connect", when something is chosen.
  void connectChosen();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();

  IntelligenceCenter& center_;
  std::function<void()> onDone_;
  std::optional<IntelligenceProvider> choice_;
  IntelligenceProviderPicker* picker_;
  BMButton* notNow_;
  BMButton* connect_;
};

}  // namespace bm
