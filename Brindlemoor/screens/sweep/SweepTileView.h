#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "sweep/SweepTile.h"

class QHBoxLayout;

namespace bm {

// The title a tile, its review and its quick-look card carry on the Sweep
// page: the kind's short label, which fits a third of the page's width.
std::string sweepTileTitle(const SweepTile& tile);

class BMButton;
class BMCheckbox;
class BMText;

// The per-target list of one tile, shown in the tile's review popover:
// installers with the app already installed, or the targets holding bytes,
// largest first, each with a tick that keeps it in or leaves it out of every
// Sweep.
class BMSweepTileReview : public QWidget {
  Q_OBJECT

 public:
  using Include = std::function<void(const std::string& targetId, bool included)>;
  // `selected`: whether the tile is ticked; an unticked tile's rows move
  // nothing, so none of them shows ticked.
  BMSweepTileReview(const SweepTile& tile, Include include, bool selected = true, QWidget* parent = nullptr);
  void setTile(const SweepTile& tile, bool selected);

  static uint64_t targetBytes(const SweepTile& tile, const Target& target);
  static std::vector<Target> listedTargets(const SweepTile& tile);
  // Whether the rows sit in a scrolling container (9 rows or more).
  bool scrolls() const { return scrolls_; }

 private:
  void rebuild();

  SweepTile tile_;
  Include include_;
  bool selected_;
  bool scrolls_ = false;
};

// One result tile: title with its tick, the amount, a detail line and a
// trailing "Review" or "Empty…" button.
class BMSweepTileView : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void()> toggle;
    std::function<void()> review;  // replaces the review popover
    std::function<void()> empty;   // "Empty…" in place of "Review"
    BMSweepTileReview::Include include;
  };

  BMSweepTileView(const SweepTile& tile, bool selected, std::string detail, Actions actions, QWidget* parent = nullptr);
  void setTile(const SweepTile& tile, bool selected, std::string detail);
  const SweepTile& tile() const { return tile_; }
  bool selected() const { return selected_; }
  // The open review, if any.
  BMSweepTileReview* review() const { return review_; }
  QWidget* trailingButton() const;
  // The width at which the header shows its title whole beside its button.
  int wholeTitleWidth() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void openReview();

  SweepTile tile_;
  bool selected_;
  Actions actions_;
  QWidget* tick_ = nullptr;
  BMCheckbox* checkbox_ = nullptr;
  QHBoxLayout* header_;
  BMText* title_;
  BMText* amount_;
  BMText* detail_;
  BMButton* empty_ = nullptr;
  BMButton* reviewButton_ = nullptr;
  QPointer<BMSweepTileReview> review_;
};

// A kind still being read after the results showed: a spinner, its title
// and "Reading…".
class SweepQuickLookCard : public QWidget {
  Q_OBJECT

 public:
  explicit SweepQuickLookCard(SweepTile::Kind kind, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace bm
