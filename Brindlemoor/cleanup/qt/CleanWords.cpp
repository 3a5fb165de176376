#include "cleanup/qt/CleanWords.h"

#include <QCoreApplication>

#include "base/HomePath.h"
#include "vault/qt/MoveWords.h"

namespace bm {
namespace {

class CleanWords {
  Q_DECLARE_TR_FUNCTIONS(CleanWords)
};

// Names the path it judged.
QString scopeRefusalLine(const ScopeRefusal& refusal) {
  const QString path = QString::fromStdString(refusal.path);
  switch (refusal.kind) {
    case ScopeRefusal::Kind::protectedOrOutOfHome:
      return CleanWords::tr("Protected or out-of-home path: %1").arg(path);
    case ScopeRefusal::Kind::notACache:
      return CleanWords::tr("Path is not a recognized cache: %1").arg(path);
  }
  return path;
}

QString moveProblemLine(const CleanResult& result, const MoveProblem& problem, std::string_view home) {
  const MovedItemRecord* item = problem.path.empty() ? nullptr : result.record.find(problem.path);
  // What changed, named once; whoever shows the line says it stayed.
  if (item && item->kind == MoveItemKind::changed)
    return CleanWords::tr("%1 changed since it was measured")
        .arg(QString::fromStdString(home.empty() ? problem.path : abbreviatedHomePath(problem.path, home)));
  if (const auto scope = result.scopeRefusals.find(problem.path); scope != result.scopeRefusals.end())
    return scopeRefusalLine(scope->second);
  // The scope check's error names the path itself.
  if (problem.failure.step == MoveFailure::Step::checkThrew) return QString::fromStdString(problem.failure.detail);
  return failureLine(problem.path, problem.failure, home);
}

}  // namespace

QStringList cleanProblemLines(const CleanResult& result, std::string_view home) {
  QStringList lines;
  for (const CleanError& error : result.errors) lines << QString::fromStdString(error.message);
  for (const MoveProblem& problem : result.record.problems) lines << moveProblemLine(result, problem, home);
  return lines;
}

}  // namespace bm
