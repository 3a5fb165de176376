#include "cleanup/qt/CleanWords.h"

#include <QCoreApplication>

#include "vault/qt/MoveWords.h"

namespace bm {
namespace {

class CleanWords {
  Q_DECLARE_TR_FUNCTIONS(CleanWords)
};

QString moveProblemLine(const MoveRecord& record, const MoveProblem& problem, std::string_view home) {
  const MovedItemRecord* item = problem.path.empty() ? nullptr : record.find(problem.path);
  if (item && item->kind == MoveItemKind::changed)
    return CleanWords::tr("Changed since it was measured; left in place");
  // The scope check's error names the path itself.
  if (problem.failure.step == MoveFailure::Step::checkThrew) return QString::fromStdString(problem.failure.detail);
  return failureLine(problem.path, problem.failure, home);
}

}  // namespace

QStringList cleanProblemLines(const CleanResult& result, std::string_view home) {
  QStringList lines;
  for (const CleanError& error : result.errors) lines << QString::fromStdString(error.message);
  for (const MoveProblem& problem : result.record.problems) lines << moveProblemLine(result.record, problem, home);
  return lines;
}

}  // namespace bm
