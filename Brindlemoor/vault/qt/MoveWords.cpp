#include "vault/qt/MoveWords.h"

#include <cstring>

#include "vault/RefusalText.h"

namespace bm {
namespace {

QString qs(const std::string& text) {
  return QString::fromStdString(text);
}

QString lowerFirst(QString sentence) {
  // "A Photos…" and "In a folder…" read on after a colon; a name in capitals stays as it is.
  if (!sentence.isEmpty() && sentence[0].isUpper() && (sentence.size() == 1 || !sentence[1].isUpper()))
    sentence[0] = sentence[0].toLower();
  return sentence;
}

QString withoutFullStop(QString line) {
  if (line.endsWith('.')) line.chop(1);
  return line;
}

// Whether the item's line is a failed call's, so the system's own words.
bool systemFailure(const MovedItemRecord& item) {
  return !item.refusal && item.kind == MoveItemKind::failed && item.error != 0;
}

QString problemLine(const MoveRecord& record, const MoveProblem& problem) {
  const MovedItemRecord* item = problem.path.empty() ? nullptr : record.find(problem.path);
  return item ? stayedLine(*item) : qs(problem.line);
}

}  // namespace

QString stayedLine(const MovedItemRecord& item) {
  if (item.refusal) return qs(item.path) + ": " + lowerFirst(QString::fromUtf8(protectionReasonText(*item.refusal)));
  if (item.kind == MoveItemKind::changed)
    return qs(item.path) + ": " + lowerFirst(QString::fromUtf8(protectionReasonText(RefusalKind::identityChanged)));
  if (systemFailure(item))
    return QString("Linux reported: %1")
        .arg(item.line.empty() ? qs(item.path) + ": " + QString::fromLocal8Bit(std::strerror(item.error))
                               : qs(item.line));
  return item.line.empty() ? qs(item.path) + ": it did not move" : qs(item.line);
}

QStringList problemLines(const MoveRecord& record) {
  QStringList lines;
  for (const MoveProblem& problem : record.problems) lines << problemLine(record, problem);
  return lines;
}

QString nothingMovedNotice(const MoveRecord& record) {
  if (record.problems.empty()) return nothingMovedNotice(QStringList());
  return nothingMovedNotice(QStringList{problemLine(record, record.problems.front())});
}

QString nothingMovedNotice(const QStringList& lines) {
  if (lines.isEmpty()) return QStringLiteral("Nothing moved \u2014 your disk is exactly as it was.");
  return "Nothing moved. " + withoutFullStop(lines.front()) + ". Your disk is exactly as it was.";
}

}  // namespace bm
