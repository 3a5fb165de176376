#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "vault/Refusal.h"
#include "vault/VaultPlanItem.h"

namespace bm {

// How much of a list is ticked (the select-all control's state).
enum class TickState { none, some, all };

// The state of `paths` in `selection`: none for an empty list or no tick.
template <typename Paths, typename Selection>
TickState tickStateOf(const Paths& paths, const Selection& selection) {
  size_t ticked = 0;
  for (const auto& path : paths) ticked += selection.count(path);
  if (ticked == 0) return TickState::none;
  return ticked >= std::size(paths) ? TickState::all : TickState::some;
}

// The browse, plan, confirm and move run of one review sheet over a set of
// ticked paths. The sheets tick paths while browsing; whoever hosts the
// review drives the later stages. Main thread; every setter notifies only
// on a change.
class VaultReviewSession : public QObject {
  Q_OBJECT

 public:
  enum class Stage { browsing, planning, confirming, working, done };

  // What a path must still be when it moves: recorded from the report the
  // user ticked it in.
  struct Expected {
    uint64_t device = 0;
    uint64_t inode = 0;
    std::optional<std::pair<int64_t, int64_t>> changed;  // seconds, nanoseconds
    std::optional<uint64_t> size = std::nullopt;         // a file's, where the review knows it
    bool operator==(const Expected&) const = default;
  };

  // The move as it goes and as it ended.
  struct MoveProgress {
    int64_t movedCount = 0;
    int64_t totalCount = 0;
    uint64_t movedBytes = 0;
    uint64_t totalBytes = 0;
    bool operator==(const MoveProgress&) const = default;
  };

  // What the confirmation asks about: the items that will move and the
  // ticked ones left out (refused, changed, or a copy that stays).
  struct Confirmation {
    int64_t itemCount = 0;
    int64_t leftOut = 0;
    std::vector<VaultPlanItem> items;  // what moves, in plan order
    int64_t refused = 0;               // left out: the vault refused them
    int64_t changed = 0;               // left out: not what the review measured
    int64_t keptCopies = 0;            // left out: one copy of their file stays
    bool operator==(const Confirmation&) const = default;
  };

  // A plan that left nothing to move, worded by the sheet: the vault's
  // reasons, how many ticked paths changed since the review, and how many
  // stay as the copy of their file that is kept.
  struct NothingToMove {
    std::set<Refusal> reasons;
    int64_t changed = 0;
    int64_t keptCopies = 0;
    bool operator==(const NothingToMove&) const = default;
  };
  // What the sheet's bar says instead of its stage's line: lines a move's
  // record was worded into, or a plan's record.
  using Notice = std::variant<QString, NothingToMove>;

  explicit VaultReviewSession(QObject* parent = nullptr) : QObject(parent) {}

  const std::set<std::string>& selection() const { return selection_; }
  Stage stage() const { return stage_; }
  const std::optional<Notice>& notice() const { return notice_; }
  const MoveProgress& moveProgress() const { return moveProgress_; }
  const Confirmation& confirmation() const { return confirmation_; }

  // While browsing: ticks or unticks the path.
  void toggle(const std::string& path);
  // One observed write of the whole selection.
  void setSelection(std::set<std::string> selection);
  void setStage(Stage stage);
  void setNotice(std::optional<Notice> notice);
  void setMoveProgress(MoveProgress progress);
  void setConfirmation(Confirmation confirmation);
  // From confirming back to browsing; nothing in other stages.
  void cancelConfirm();
  // The confirmation's move button: tells the host to move (confirming only).
  void confirmMove();
  // The Done action: back to browsing, the notice cleared.
  void finish();

  // Drops ticks of paths the current report does not list (a report that
  // landed since the tick).
  void retainOnly(const std::unordered_set<std::string>& listed);
  // The ticked paths with the identity the current report recorded for
  // them; a tick without one is dropped from the selection and never moves.
  std::map<std::string, Expected> tickedWithExpected(const std::map<std::string, Expected>& expected);

 signals:
  void selectionChanged();
  void stageChanged();
  void noticeChanged();
  void moveProgressChanged();
  void confirmationChanged();
  void moveConfirmed();

 private:
  std::set<std::string> selection_;
  Stage stage_ = Stage::browsing;
  std::optional<Notice> notice_;
  MoveProgress moveProgress_;
  Confirmation confirmation_;
};

}  // namespace bm
