/*
 * Builds the notices that report how a scan, plan, move or Put Back ended. Each factory sets the
 * kind and only the fields that kind needs, leaving the rest at their defaults.
 */
#include "model/PageNotice.h"

namespace bm {

PageNotice PageNotice::scanFailed(std::string error) {
  PageNotice notice;
  notice.kind = Kind::scanFailed;
  notice.detail = std::move(error);
  return notice;
}

PageNotice PageNotice::nothingMayMove(std::set<Refusal> reasons, int64_t count) {
  PageNotice notice;
  notice.kind = Kind::nothingMayMove;
  notice.count = count;
  notice.reasons = std::move(reasons);
  return notice;
}

PageNotice PageNotice::nothingMoved(const MoveRecord& record, std::string home) {
  PageNotice notice;
  notice.kind = Kind::nothingMoved;
  notice.home = std::move(home);
  // Without a problem to show, the notice carries just its kind and home.
  if (record.problems.empty()) return notice;
  const MoveProblem& first = record.problems.front();
  notice.move.problems.push_back(first);
  // A problem with no path is not looked up, and a path the record does not hold adds no item.
  if (const MovedItemRecord* item = first.path.empty() ? nullptr : record.find(first.path))
    notice.move.items.push_back(*item);
  return notice;
}

PageNotice PageNotice::counted(Kind kind, int64_t count, int64_t remaining) {
  PageNotice notice;
  notice.kind = kind;
  notice.count = count;
  notice.remaining = remaining;
  return notice;
}

}  // namespace bm
