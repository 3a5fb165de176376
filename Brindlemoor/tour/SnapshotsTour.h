#pragma once

#include <QString>
#include <QStringList>

namespace bm {

class AppContext;

// Renders the snapshots card and sheet in each state the system can give,
// light and dark, as <directory>/snapshots/<state>-<light|dark>.png: no
// snapshot tool, snapper's list, the consent, a deletion under way, a
// partial failure, snapper refusing this account, and Timeshift read-only.
// snapper is a recorded stand-in on a private folder, run by the app's own
// runner; the rest runs on the pool of `context`, for its home. Returns the
// files written.
QStringList writeSnapshotsTour(const QString& directory, const AppContext& context);

// The snapshot sheet and card in the states past the list: nothing to list,
// the confirmation unticked, a deletion stopped and one that deleted all,
// the row while a deletion runs and when snapper refuses the listing.
QStringList writeSnapshotStates(const QString& directory, const AppContext& context);

}  // namespace bm
