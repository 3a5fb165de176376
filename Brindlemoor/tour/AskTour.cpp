/*
 * Draws the Ask launcher field and the Ask palette, with answers composed here instead of fetched
 * from an assistant. The answer builders turn one set of facts into text and touch nothing else;
 * `writeAskStates` wraps each text in a phase and hands the caller's `still` a closure that brings
 * the palette to that phase just before it is drawn. All palette pictures share one live window,
 * so their order matters. The snapshots picture switches the fixture disk and has to switch it
 * back before the next one, and the provider chosen at the start is put back at the end.
 */
#include "tour/AskTour.h"

#include <QDir>
#include <QImage>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/MainView.h"
#include "app/WindowModels.h"
#include "assistant/AskBuilders.h"
#include "assistant/IntelligenceError.h"
#include "assistant/qt/AskModel.h"
#include "assistant/qt/IntelligenceCenter.h"
#include "assistant/qt/SystemDataSource.h"
#include "disk/qt/SystemDataCenter.h"
#include "fs/PathPolicy.h"
#include "jobs/qt/WorkerPool.h"
#include "kit/BMFrameClock.h"
#include "kit/BMSurfaces.h"
#include "model/ScanModel.h"
#include "screens/assistant/AskLauncherField.h"
#include "screens/assistant/AskPalette.h"
#include "screens/assistant/AskSources.h"
#include "sweep/qt/SweepModel.h"
#include "tour/FixtureDisk.h"
#include "tour/Still.h"

namespace bm {
namespace {

using Facts = IntelligenceFacts::Ask;

// The size of the reclaimable group `name`, as the facts give it ("0 B"
// when the Sweep found none).
std::string groupSize(const Facts& facts, const std::string& name) {
  // Names are compared exactly and the first match wins. A name the facts don't hold gives "0 B"
  // and not an error, so the names used in the answers must stay the same as the group names.
  if (facts.reclaimable)
    for (const IntelligenceFacts::Group& group : facts.reclaimable->groups)
      if (group.name == name) return group.size;
  return "0 B";
}

// Falls back to the same "0 B" as `groupSize`, so without reclaimable facts the total and the
// groups still agree.
std::string readyTotal(const Facts& facts) {
  return facts.reclaimable ? facts.reclaimable->total : std::string("0 B");
}

// The answers an assistant gives, written from the very facts the window
// sends it, so every figure in them is one the window shows.
std::string reclaimAnswer(const Facts& facts) {
  // The figures arrive as formatted text and are only joined here, never added up. The remark
  // about 20 GB is fixed wording: it fits the question asked in `writeAskStates` and a fixture
  // whose total stays well below that.
  std::string text =
      "Brindlemoor found " + readyTotal(facts) +
      " it can move to the Trash now, none of it your own work: Developer junk holds " +
      groupSize(facts, "Developer junk") + " and App caches " + groupSize(facts, "App caches") +
      ", which rebuild themselves, and Installers already used " + groupSize(facts, "Installers already used") +
      ", which come back by downloading again. That is far less than 20 GB. Downloads apps fetch "
      "again adds " +
      groupSize(facts, "Downloads apps fetch again") + ", but those come back only by downloading again.";
  if (facts.disk) text += " This disk already has " + facts.disk->free + " free of " + facts.disk->capacity + ".";
  return text;
}

// Only the Sweep paragraph is always present, because `groupSize` has a fallback. Each other part
// drops out when its facts are missing.
std::string longAnswer(const Facts& facts) {
  std::string text;
  if (facts.disk && facts.homeFolder)
    text += "Your home folder holds " + *facts.homeFolder + " of this " + facts.disk->capacity + " disk, and " +
            facts.disk->free + " are free.";
  if (facts.apps) text += " Your apps take " + *facts.apps + ".";
  // Both checks are needed: the list may be absent, and `front()` on an empty vector is undefined.
  if (facts.biggestItems && !facts.biggestItems->empty()) {
    const std::vector<IntelligenceFacts::Item>& items = *facts.biggestItems;
    text += "\n\nThe biggest place Brindlemoor measured is " + items.front().path + " at " + items.front().size + ".";
    // This sentence reads items 1 and 2, so it needs three entries. With exactly two, only the
    // first is named.
    if (items.size() > 2)
      text += " After it come " + items[1].path + " at " + items[1].size + " and " + items[2].path + " at " +
              items[2].size + ".";
    text +=
        " Your own files there are yours to decide on: open them on the Space Map and look for what you no longer "
        "need.";
  }
  text += "\n\nThe Sweep found " + groupSize(facts, "Developer junk") + " of developer junk, " +
          groupSize(facts, "App caches") + " of app caches and " + groupSize(facts, "Installers already used") +
          " of installers you already used; the junk and the caches rebuild themselves, the installers come back by "
          "downloading again. Downloads apps fetch again hold " +
          groupSize(facts, "Downloads apps fetch again") + ", and " + groupSize(facts, "Already in your Trash") +
          " is already in your Trash.";
  // The summary can exist without a total, and the paragraph is built around that number, so it
  // needs both.
  if (facts.systemData && facts.systemData->total)
    text += "\n\nSystem Data is the rest of the disk: " + *facts.systemData->total +
            " in all. Brindlemoor moves nothing there; your package manager can clean the updates it downloaded.";
  return text;
}

// The parts the panel under the answer lists, by size: the answer names
// the `count` largest of them (but `leaving`) and leaves the rest to it.
std::string largestParts(const IntelligenceFacts::SystemDataSummary& summary, const std::string& leaving,
                         size_t count) {
  // Parts are taken in the order the summary lists them, with no sorting here, so the result is
  // the largest ones only while that list runs from large to small. A part without a size is
  // passed over because the text dereferences it.
  std::vector<std::string> named;
  for (const IntelligenceFacts::Part& part : summary.parts)
    if (part.size && part.name != "Unexplained" && part.name != leaving && named.size() < count)
      named.push_back(part.name + " at " + *part.size);
  std::string text;
  // The first name gets no joiner, the last gets " and ", those between get a comma: "A", "A and
  // B", "A, B and C". With nothing named the text stays empty, which the callers test before they
  // write their sentence.
  for (size_t i = 0; i < named.size(); ++i) text += (i == 0 ? "" : (i + 1 == named.size() ? " and " : ", ")) + named[i];
  return text;
}

std::string systemDataAnswer(const Facts& facts) {
  if (!facts.systemData) return "Brindlemoor has not measured System Data yet.";
  const IntelligenceFacts::SystemDataSummary& summary = *facts.systemData;
  // Without a measured total the phrase takes the number's place, so the sentence still reads.
  std::string text = "System Data is " + summary.total.value_or("what the disk holds outside your home folder") +
                     ": what the system, its tools and its caches keep outside your home folder and apps.";
  if (const std::string largest = largestParts(summary, {}, 2); !largest.empty())
    text += " Brindlemoor could name " + summary.named + " of it, most of all " + largest + ".";
  text += " None of it is in your home folder, so Brindlemoor moves none of it.";
  return text;
}

// System Data on a disk whose snapshots snapper keeps: the answer names
// them by the part the breakdown gives them.
std::string snapshotsAnswer(const Facts& facts) {
  if (!facts.systemData) return "Brindlemoor has not measured System Data yet.";
  const IntelligenceFacts::SystemDataSummary& summary = *facts.systemData;
  std::string text = "System Data is " + summary.total.value_or("what the disk holds outside your home folder") + ".";
  // The sentence needs the part under exactly this name, its size and the snapshot count; if one
  // is missing it is left out.
  for (const IntelligenceFacts::Part& part : summary.parts)
    if (part.name == "Local snapshots" && part.size && facts.localSnapshots)
      text += " The " + std::to_string(*facts.localSnapshots) + " snapshots snapper keeps of this disk hold " +
              *part.size + ": each keeps what changed since it was taken, until it is removed.";
  // The snapshots are passed as the part to leave out, since their size was just given and this
  // sentence speaks of the rest.
  if (const std::string largest = largestParts(summary, "Local snapshots", 2); !largest.empty())
    text += " The rest is most of all " + largest + ".";
  text += " None of it is in your home folder, so Brindlemoor moves none of it.";
  return text;
}

std::string itemAnswer(const std::string& path, const Facts& facts) {
  std::string size;
  if (facts.biggestItems)
    for (const IntelligenceFacts::Item& item : *facts.biggestItems)
      if (item.path == path) size = item.size;
  // With a size of 12 GB this reads "<path> holds 12 GB and is a folder of your own"; for a path
  // not among the biggest items it reads "<path> is a folder of your own".
  return path + (size.empty() ? std::string() : " holds " + size + " and") +
         " is a folder of your own: Brindlemoor doesn't recognise what is in it, so it never suggests it as a "
         "whole. Open it on the Space Map and decide item by item.";
}

// The item the third suggestion asks about, when there is one.
std::optional<std::string> suggestedItem(const AskSources& sources) {
  // Takes the first suggestion that carries a path, wherever it stands in the list. Without one
  // the caller skips the answer-item picture.
  for (const AskSuggestion& suggestion : sources.suggestions())
    if (suggestion.path) return suggestion.path;
  return std::nullopt;
}

}  // namespace

QStringList writeAskTour(const QString& directory, const AppContext& context) {
  // A fixed time makes anything drawn from the frame clock look the same in every run. The clock
  // is shared, so the source is cleared again before returning.
  BMFrameClock::shared().setTimeSource([] { return 1000.4; });
  IntelligenceCenter::Environment environment;
  environment.context = AssistantContext::system(context.paths());
  environment.submit = context.workers().runner();
  IntelligenceCenter center(environment);
  center.setProvider(IntelligenceProvider::claudeCode);
  const QStringList written = writeStills(QDir(directory).filePath("ask"), "launcher", [&](bool dark) {
    QWidget host;
    // The ground is created before the field and kept out of the layout, so it lies beneath it and
    // fills the whole picture. Both end up as children of `host` and go with it.
    auto* ground = new BMAuroraBackground(&host);
    ground->setGeometry(0, 0, 380, 74);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(27, 20, 27, 20);
    // 326 is the picture's width of 380 less the two side margins of 27, so the field fills its
    // row. A change to one of these numbers needs the other to follow.
    column->addWidget(new AskLauncherField("Ask why something is big\u2026", 326, center));
    return drawStill(host, dark, {.size = {380, 74}});
  });
  BMFrameClock::shared().setTimeSource(nullptr);
  return written;
}

QStringList writeAskStates(MainView& view, const AskStill& still) {
  WindowModels& models = view.models();
  IntelligenceCenter& intelligence = models.intelligence();
  // Each palette picture sets its own provider, so the window's choice is kept here and restored
  // at the end.
  const std::optional<IntelligenceProvider> chosen = intelligence.provider();
  // The window's own sources, as its Ask overlay reads them.
  SystemDataCenterSource systemData(models.systemData(), models.systemDataSource());
  // It is handed a pointer to `systemData`, which is declared first and therefore outlives it.
  const AskSources sources = askSources(&models.scan(), models.sweep(), &systemData, intelligence);
  // Read once, before the disk is switched to its snapshotted form. Only the snapshots picture
  // asks `sources` for facts again.
  const Facts facts = sources.facts();
  const IntelligenceProvider claude = IntelligenceProvider::claudeCode;

  // The palette open over the window, in `phase` once it shows.
  const auto palette = [&](const std::string& query, std::optional<AskPhase> phase) {
    // The closure runs after `palette` has returned, so the query and phase are captured by value;
    // the two references are to objects that outlive the pictures.
    return [&intelligence, &view, query, phase] {
      intelligence.setProvider(IntelligenceProvider::claudeCode);
      intelligence.presentAsk(std::nullopt);
      // Gives the window its turn to put the palette up before it is looked for.
      settleEvents();
      for (AskPalette* shown : view.findChildren<AskPalette*>()) {
        // `findChildren` also returns hidden palettes; only one that is showing may take the query
        // and phase.
        if (shown->isHidden()) continue;
        shown->model().setQuery(query);
        if (phase) shown->model().showForPreview(*phase);
      }
      settleEvents();
    };
  };
  const auto answered = [&](const std::string& question, std::string text, AskTopic topic) {
    // The text is fixed when `answered` is called, not when the picture is drawn. An answer that
    // depends on a later reading has to be built inside the prepare step, as the snapshots picture
    // does.
    return palette(question, AskPhase::answered({std::move(text), topic, claude}, question));
  };
  // A failure, with the topic the model guesses from the question's words.
  const auto failed = [&](const std::string& question, const IntelligenceError& error) {
    return palette(question, AskPhase::failed(error.description(), question, guessAskTopic(question)));
  };

  // A picture shows the palette whole: an answer the window's height
  // squeezes is cut wherever the squeeze falls, through a chip or a row.
  const auto whole = [&](const QString& state, const std::function<void()>& prepare) {
    const QStringList drawn = still(state, prepare);
    // Measured after drawing, while the palette is still up. If it needs 640 at its present width
    // but has 600, the message gives both numbers; the picture is written and returned all the
    // same.
    for (AskPalette* shown : view.findChildren<AskPalette*>())
      if (shown->isVisible() && shown->heightForWidth(shown->width()) > shown->height())
        std::fprintf(stderr, "The Ask palette is cut in ask/%s: it needs %d points, the window leaves %d.\n",
                     qPrintable(state), shown->heightForWidth(shown->width()), shown->height());
    return drawn;
  };

  QStringList written;
  const std::string reclaim = "What can I safely remove to get 20 GB back?";
  const std::string systemDataQuestion = "Why is System Data so big?";
  written += whole("palette", palette("", std::nullopt));
  written += whole("asking", palette(reclaim, AskPhase::asking(reclaim)));
  written += whole("answer", answered(reclaim, reclaimAnswer(facts), AskTopic::reclaim));
  // An answer longer than the card: it scrolls, and is cut where it does.
  const std::string where = "Where did my space go, and what can I do about it?";
  // Goes straight to `still`, since `whole` would report the cut that this picture is meant to
  // show.
  written += still("answer-long", answered(where, longAnswer(facts), AskTopic::reclaim));
  written += whole("answer-system-data", answered(systemDataQuestion, systemDataAnswer(facts), AskTopic::systemData));
  // The same disk as a btrfs whose snapshots snapper keeps: the breakdown
  // names them, and the chip that opens them leads.
  written += whole("answer-snapshots", [&] {
    // The switch alone changes nothing the window has read. Storage has to be refreshed and the
    // new reading awaited before the facts carry the snapshots.
    setFixtureDiskSnapshotted(true);
    ScanModel& scan = models.scan();
    scan.refreshStorage(true);
    runEventsUntil([&] { return scan.storage() && scan.storage()->snapshots.count > 0; }, 30'000);
    settleEvents();
    // The answer is built here so that it uses the new facts, and the trailing call runs the
    // returned closure at once.
    answered(systemDataQuestion, snapshotsAnswer(sources.facts()), AskTopic::systemData)();
  });
  // Undoes the switch and waits for a reading with no snapshots, so the remaining pictures show
  // the disk that `facts` describes.
  setFixtureDiskSnapshotted(false);
  models.scan().refreshStorage(true);
  runEventsUntil([&] { return models.scan().storage() && models.scan().storage()->snapshots.count == 0; }, 30'000);
  settleEvents();
  if (const std::optional<std::string> item = suggestedItem(sources)) {
    const std::string question = "Is " + *item + " safe to remove?";
    written += whole("answer-item", answered(question, itemAnswer(*item, facts), AskTopic::item));
  }
  // Failed: the failure line, and for a topic guessed from the words what
  // Brindlemoor measured of it with its chips; without one, the line alone.
  written += whole("failed", failed(systemDataQuestion, IntelligenceError::invalidResponse("Claude Code")));
  written += whole("failed-reclaim", failed("How do I free up space?", IntelligenceError::timedOut("Claude Code")));
  written += whole("failed-no-topic", failed("What is ~/.var for?", IntelligenceError::notInstalled("Claude Code")));
  // Closes the palette and restores the earlier choice, which may be none. Settling lets the
  // window take in both before the caller goes on.
  intelligence.setAskPresented(false);
  intelligence.setProvider(chosen);
  settleEvents();
  return written;
}

}  // namespace bm
