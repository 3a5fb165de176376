#pragma once

#include <QPointer>
#include <QWidget>

#include "model/SpaceMapModel.h"

namespace bm {

// The colours of the map for a grouping, in the sidebar: "Colour by" and one
// swatch and label per family, then the assistant's suggestion row while any
// suggestion exists.
class SpaceMapLegend : public QWidget {
  Q_OBJECT

 public:
  struct Entry {
    enum class Swatch { home, apps, system, owner, suggestion };
    Swatch swatch;
    QString label;
    bool operator==(const Entry&) const = default;
  };

  SpaceMapLegend(SpaceMapGrouping grouping, SpaceMapAssistant& assistant, QWidget* parent = nullptr);

  static std::vector<Entry> entries(SpaceMapGrouping grouping, bool hasSuggestions,
                                    const std::optional<std::string>& assistantName);
  const std::vector<Entry>& shownEntries() const { return entries_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();

  SpaceMapGrouping grouping_;
  QPointer<SpaceMapAssistant> assistant_;
  std::vector<Entry> entries_;
};

}  // namespace bm
