#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "vault/JournalEntry.h"

class QWidget;

namespace bm {

class AIReviewModel;
class GrowthHistory;
class LocalSnapshotsModel;
struct PageContext;
struct SpaceTree;

// The window talks to the models of screens that are built in their own
// folders through these small interfaces. Each default body is the null
// model that stands in until the real one is plugged in (app/pages/).

// The three reviews of Worth a look: large old files, duplicates, snapshots.
class WorthALookSeam : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual void start() {}
  virtual void cancel() {}
  // What the reviews found beside what the Sweep counts itself (the paths
  // of the installers already used that it holds).
  virtual uint64_t foundBytes(const std::set<std::string>& /*sweepTakes*/) const { return 0; }
  virtual bool isRunning() const { return false; }
  // The Sweep page's Worth a look area (nothing: none).
  virtual QWidget* makeRow(const PageContext&) { return nullptr; }
  // The model of its snapshots review, which System Data opens too.
  virtual LocalSnapshotsModel* snapshotsModel() { return nullptr; }
 signals:
  void changed();
};

// The Apps screen's model: the installed apps and the left-behind ones.
class AppsSeam : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual bool isScanning() const = 0;
  virtual bool hasScanned() const = 0;
  // The sum of the listed apps' bundle sizes; nothing while none is listed.
  virtual std::optional<uint64_t> totalAppSize() const = 0;
  virtual void scanApps() = 0;
  virtual bool leftBehindPlanned() const = 0;
  virtual size_t leftBehindCount() const = 0;
 signals:
  void changed();
};

// The space map's model, as far as the window and the sidebar read it.
class SpaceMapSeam : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual bool showsMap() const = 0;  // map presentation (not list)
  // The colour legend of the current grouping.
  virtual QWidget* makeLegend() = 0;
  virtual bool hasGrowth() const = 0;
  virtual void setGrowth(GrowthHistory* history) = 0;
 signals:
  void changed();
};

// The assistant's review of big folders.
class AssistantReviewSeam : public QObject {
  Q_OBJECT
 public:
  enum class Mode { automatic, onRequest };
  using QObject::QObject;
  virtual std::optional<Mode> mode() const { return std::nullopt; }
  virtual int64_t modeRevision() const { return 0; }
  virtual void reviewBigFoldersAfterScan(std::shared_ptr<const SpaceTree>) {}
  virtual void clearAutomaticProgress() {}
  virtual void cancelAutomaticReview() {}
  virtual void dropMovedPaths(const std::set<std::string>&) {}
  virtual void offerAgainWhatCameBack(const std::vector<JournalEntry>&) {}
  virtual bool hasSuggestions() const { return false; }
  // The review model behind the seam (null: none), for the screens that
  // tick and move its suggestions.
  virtual AIReviewModel* reviews() const { return nullptr; }
  // The bytes of the verified suggestions that can move.
  virtual uint64_t movableSuggestionBytes() const { return 0; }
  // Asks the user's consent for the automatic review of big folders.
  virtual void requestAutomaticConsent() {}
  virtual bool isAutomaticRunning() const { return false; }
  virtual int64_t automaticTotal() const { return 0; }
  virtual int64_t automaticDone() const { return 0; }
  virtual std::optional<Date> automaticFinishedAt() const { return std::nullopt; }
  // The consent and sent-facts sheets while the review asks for them.
  virtual bool wantsConsentSheet() const { return false; }
  virtual QWidget* makeConsentSheet(std::shared_ptr<const SpaceTree>) { return nullptr; }
  virtual void clearConsentRequest() {}
  virtual bool wantsSentFactsSheet() const { return false; }
  virtual QWidget* makeSentFactsSheet() { return nullptr; }
  virtual void clearShowingFacts() {}
 signals:
  void changed();
  void modeRevisionChanged();
  void sheetsChanged();
};

}  // namespace bm
