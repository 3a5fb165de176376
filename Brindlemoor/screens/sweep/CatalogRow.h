#pragma once

#include <QWidget>
#include <set>
#include <string>

#include "cleanup/Target.h"

namespace bm {

class BMCheckbox;
class BMText;
class BMToggle;
class CleanerViewModel;
class PreferenceStore;

// One target of the All caches list: tick box, title and explanation, what
// clearing it costs, the In Sweep switch and the measured size. The tick is
// the caches-page model's, the switch the stored skipped-target list's; the
// row keeps neither and is told of their changes.
class CatalogRow : public QWidget {
  Q_OBJECT

 public:
  CatalogRow(Target target, CleanerViewModel& model, PreferenceStore& preferences, const std::set<std::string>& leftOut,
             QWidget* parent = nullptr);

  const Target& target() const { return target_; }
  bool isTicked() const { return ticked_; }
  // Whether the stored list keeps the target in every Sweep.
  bool isInSweep() const { return inSweep_; }
  // Null for an irreplaceable target, which no Sweep touches.
  BMToggle* sweepSwitch() const { return switch_; }

  // The model's selection or the stored list changed.
  void refreshTick();
  // The stored list, parsed once by the table for all its rows.
  void setLeftOut(const std::set<std::string>& leftOut);
  // Writes the stored list afresh with the target kept in or left out.
  void setInSweep(bool on);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Target target_;
  CleanerViewModel& model_;
  PreferenceStore& preferences_;
  bool ticked_ = false;
  bool inSweep_ = true;
  BMCheckbox* box_;
  BMToggle* switch_ = nullptr;
};

}  // namespace bm
