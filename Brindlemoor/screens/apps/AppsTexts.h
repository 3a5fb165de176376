#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "apps/AppRecords.h"
#include "apps/qt/AppsScreenValues.h"
#include "platform/Date.h"

namespace bm {

class UninstallViewModel;

// The Apps screen's sentences, built from the model's values.
namespace appsTexts {

// The list column's width for a page width: 41.3 %, rounded, 300 to 400.
int listColumnWidth(double pageWidth);

// "Reading Flatpak apps, AppImages and the app menu…", "12 · 4.1 GB", or nothing.
std::optional<QString> headerSubtitle(const UninstallViewModel& model);
// The filter chips' titles ("Unused 6 months · 3") and whether one draws the eye.
QString chipTitle(AppsFilter filter, const UninstallViewModel& model);
bool chipAttention(AppsFilter filter, const UninstallViewModel& model);
// The sentence of a filter without rows.
QString emptySentence(const UninstallViewModel& model);
// "Measuring app data · 3 of 20".
QString measuringText(const MeasuringProgress& progress);
// The small traces' toggle: its sentence and whether "Show" follows.
QString smallTracesText(int64_t count, uint64_t bytes, bool showing);

// How long ago ("5 days ago") and the day ("on Tuesday"), in calendar days
// of the local time zone.
QString relativeAgeText(Date date, Date now);
QString relativeDayText(Date date, Date now);
// A list row's fact line, fullest first: the row shows the first that fits
// on one line. An installed app's facts; a left-behind app's status, kept
// for a reinstall or not.
QStringList rowFacts(const InstalledApp& app, Date now);
QStringList statusLines(const LeftBehindApp& app, bool kept);

// Installed-app detail.
QString installedTitle(const InstalledApp& app);
// The file name of one copy of an app, without ".AppImage": what tells
// copies apart where several are installed.
std::string copyName(const InstalledApp& app);
// `dataUnread`: what the app keeps could not be listed; said so, with the
// figure of its data where one was measured.
QString installedFacts(const InstalledApp& app, Date now, bool dataUnread = false);
QString installedShieldNote(const InstalledApp& app);
QString runningNotice(const InstalledApp& app);
// Left-behind detail.
QString leftBehindTitle(const LeftBehindApp& app);
QString leftBehindExplanation(const LeftBehindApp& app, bool kept, Date now);
QString leftBehindShieldNote(const LeftBehindApp& app);
// The empty detail's title: reading, else an invitation to pick.
QString emptyDetailTitle(bool reading);
// Result.
QString resultSubtitle(const AppsMoveResult& result);

// The move button's label, full or short.
QString primaryTitle(bool moving, bool loading, int64_t count, uint64_t bytes, bool shortForm);
// The confirmation of a move.
QString confirmTitle(int64_t count, uint64_t bytes);
// `somethingStays`: an item that could move is left unticked.
QString confirmMessage(const std::vector<AppsDetailItem>& checked, bool somethingStays = false);

}  // namespace appsTexts

}  // namespace bm
