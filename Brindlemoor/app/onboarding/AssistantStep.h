#pragma once

#include <QWidget>

namespace bm {

class BMText;
class IntelligenceCenter;
class IntelligenceDisclosure;
class IntelligenceProviderPicker;
class OnbEmblem;
class OnbTitle;
class OnboardingFlowModel;

// The fourth step: the user's own command-line assistant, optional. It looks
// for both assistants when it appears (not in snapshot mode) and shows one
// face: still looking, at least one found (pick one or Off), or none found.
class OnbAIStep : public QWidget {
  Q_OBJECT
 public:
  enum class Face { looking, found, none };

  OnbAIStep(OnboardingFlowModel& flow, IntelligenceCenter& center, QWidget* parent = nullptr);

  Face face() const;
  bool anyInstalled() const;
  bool isProbing() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void refresh();
  QWidget* lookingFace();
  QWidget* foundFace();
  QWidget* noneFace();

  OnboardingFlowModel& flow_;
  IntelligenceCenter& center_;
  OnbEmblem* emblem_;
  OnbTitle* title_;
  QWidget* block_ = nullptr;
  IntelligenceProviderPicker* picker_ = nullptr;  // while the found face shows
  IntelligenceDisclosure* disclosure_ = nullptr;
  std::optional<Face> shown_;
};

}  // namespace bm
