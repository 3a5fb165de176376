/*
 * Words a clean's problems for the user, the plan's errors first and then the mover's, one line
 * each.
 */
#include "cleanup/qt/CleanWords.h"

#include <QCoreApplication>
#include <cerrno>

#include "vault/qt/MoveWords.h"

namespace bm {
namespace {

// Holds no state; the macro gives it a static tr, so the free functions here share one translation
// context.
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
  // An empty path names no item, so the record is not searched. The cases below run from the most
  // specific to the mover's general failure wording.
  const MovedItemRecord* item = problem.path.empty() ? nullptr : result.record.find(problem.path);
  // What changed, named once; whoever shows the line says it stayed.
  if (item && item->kind == MoveItemKind::changed)
    return CleanWords::tr("%1 changed since it was measured").arg(shownPath(problem.path, home));
  if (const auto scope = result.scopeRefusals.find(problem.path); scope != result.scopeRefusals.end())
    return scopeRefusalLine(scope->second);
  // The scope check's error names the path itself.
  if (problem.failure.step == MoveFailure::Step::checkThrew) return QString::fromStdString(problem.failure.detail);
  return failureLine(problem.path, problem.failure, home);
}

}  // namespace

QString cleanErrorLine(const CleanError& error, std::string_view home) {
  // Zero means no system error number, so the stored message is shown as it is.
  if (error.error == 0) return QString::fromStdString(error.message);
  const QString place = shownPath(error.path, home);
  // Both codes mean permission was denied and get the same advice.
  if (error.error == EACCES || error.error == EPERM)
    return CleanWords::tr(
               "%1 stayed where it is: Linux didn\u2019t let Brindlemoor clear it. Check that it is yours, then try "
               "again.")
        .arg(place);
  if (error.error == EBUSY)
    return CleanWords::tr("%1 stayed where it is: it is in use. Close the app that uses it, then try again.")
        .arg(place);
  // The two-argument arg fills both places in one pass, so a "%2" inside a file name stays
  // literal.
  return CleanWords::tr("%1 stayed where it is: %2. Try again, or clear it in the file manager.")
      .arg(place, systemReason(error.error));
}

QStringList cleanProblemLines(const CleanResult& result, std::string_view home) {
  QStringList lines;
  for (const CleanError& error : result.errors) lines << cleanErrorLine(error, home);
  for (const MoveProblem& problem : result.record.problems) lines << moveProblemLine(result, problem, home);
  return lines;
}

}  // namespace bm
