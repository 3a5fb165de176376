#pragma once

namespace bm {

class PreferenceStore;
class ReclaimJournal;
class Trash;
class WorkCenter;
class WorkerPool;

// What the models of one run share, handed to them by whoever made them
// (the app's context, a test, the tour): the one journal every move and Put
// Back writes, the work center that lists their jobs, the preferences, the
// pool their work runs on, the Trash of the home they move into.
// Nothing here is reached through the process.
struct AppServices {
  ReclaimJournal& journal;
  WorkCenter& workCenter;
  PreferenceStore& preferences;
  WorkerPool& workers;
  Trash& trash;
};

}  // namespace bm
