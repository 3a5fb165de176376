#pragma once

#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "kit/BMCheckbox.h"

namespace bm {

class CatalogRow;
class CleanerViewModel;
class PreferenceStore;

// The All caches table: a header row whose tick box ticks every target that
// rebuilds itself, then one section per cache group with a title row and
// one catalogue row per target, on the kit's panel. Built from the model's
// targets worth clearing; ticks and the stored skipped-target list are
// pushed to the rows as they change.
class CachesGroupTable : public QWidget {
  Q_OBJECT

 public:
  CachesGroupTable(CleanerViewModel& model, PreferenceStore& preferences, QWidget* parent = nullptr);

  // The targets worth clearing changed: rows built afresh.
  void rebuild();
  void refreshTicks();
  void setLeftOutRaw(const std::string& leftOutRaw);

  // For tests.
  BMTickButton* headerTick() const { return headerTick_; }
  const std::vector<CatalogRow*>& rows() const { return rows_; }
  QStringList sectionTitles() const;
  CatalogRow* row(const std::string& targetId) const;
  bool allRebuildingTicked() const;

 private:
  void pressHeaderTick();

  CleanerViewModel& model_;
  PreferenceStore& preferences_;
  std::set<std::string> leftOut_;
  BMTickButton* headerTick_ = nullptr;
  QWidget* body_ = nullptr;
  std::vector<CatalogRow*> rows_;
  QStringList sectionTitles_;
};

}  // namespace bm
