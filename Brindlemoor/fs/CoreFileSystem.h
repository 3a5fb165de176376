#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "base/CleanerError.h"
#include "fs/CleanCandidateInspection.h"
#include "fs/CloneAttributes.h"
#include "fs/HardlinkLedger.h"
#include "fs/InventoryNode.h"
#include "fs/PathSpec.h"
#include "fs/RemovalTally.h"
#include "platform/FileStatus.h"
#include "platform/UniqueFd.h"

namespace bm {

class PathPolicy;
class ProgressCallback;

// Called with the ledger's visited count every 4096 entries.
using VisitedProgress = std::function<void(uint64_t)>;

// The device and inode a path had when it was measured.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Receives the clone record of each regular file of a freeable traversal.
using CloneRecordVisitor = std::function<void(const CloneAttributes&)>;

// Throws a CleanerError when a path may not be deleted.
using RemovalValidator = std::function<void(const std::string&)>;

// The folder that holds a path, opened without following links, and the
// path's last component.
struct OpenedParent {
  UniqueFd fd;
  std::string name;
};

// The descriptor-relative file primitives: a path is opened from "/" one
// component at a time, links refused at every step, and every entry is then
// examined, opened or removed by name relative to its parent's descriptor.
namespace CoreFileSystem {

// "<operation> <path>: <system text>"; AccessDenied for EPERM/EACCES,
// SafetyViolation for ELOOP, IoError otherwise.
CleanerError posixErrorMessage(const std::string& operation, const std::string& path, int error);

// The normalised path's parent, opened for search only, and its last
// component; nothing when an ancestor is missing. Throws for "/" itself, for
// a link or a file as an ancestor, and for other failures.
std::optional<OpenedParent> openParent(const std::string& path);

// The entry's status without following a link; nothing when it is missing.
std::optional<FileStatus> statEntry(int parentFd, const std::string& name, const std::string& path);

// A readable descriptor of a real directory (not a link to one); the caller owns it.
UniqueFd openDirectory(const std::string& path);

// Throws SafetyViolation when the path's last component is a symbolic link.
void refuseSymlink(const std::string& path);

// The names in an open directory, "." and ".." left out, sorted ascending by
// code point after canonical composition. Reads through a duplicate, so the
// caller's descriptor stays open. Throws OperationCancelled once `stop` is.
std::vector<std::string> readDirectoryNames(int fd, const std::string& path, const std::stop_token& stop = {});

// The same names in the order the file system lists them, packed into one
// buffer, each followed by a NUL: for walks whose result does not depend on
// the order, without an allocation per name. `names` is reused.
struct PackedNames {
  std::string bytes;
  std::vector<uint32_t> starts;
  size_t size() const { return starts.size(); }
  std::string_view operator[](size_t i) const {
    const uint32_t start = starts[i];
    const uint32_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : static_cast<uint32_t>(bytes.size() - 1);
    return std::string_view(bytes.data() + start, end - start);
  }
};
void readDirectoryNamesUnsorted(int fd, const std::string& path, const std::stop_token& stop, PackedNames& names);

// Whether a path found by a walk from `root` is excluded by any pattern: an
// absolute pattern by case-insensitive containment, a relative one as a
// literal substring, a glob of one component, or a glob of the path
// relative to the root.
bool matchesExclusion(const std::string& path, const std::string& root, const std::vector<std::string>& patterns);

// Called with a caught per-entry failure: rethrows a cancellation, throws
// one when `stop` now says stop, and otherwise returns so the caller can
// record the failure and go on.
void throwIfCancelled(const std::exception& caught, const std::stop_token& stop);

// --- Footprint walk -------------------------------------------------------

// Each walk judges what it meets by the protected places of the path policy
// it is given (the home it was made for).

// Adds the physical bytes (blocks × 512) of the entry `name` under
// `parentFd` and of everything below it to `total`: hard links once per
// ledger, links never followed, other devices skipped with a warning,
// protected and excluded entries skipped silently. Failures below the entry
// become warnings; the entry's own failures and cancellation are thrown.
// An empty `stop` never stops the walk, but a cancellation met below is
// still passed on.
void walkFootprint(const PathPolicy& policy, int parentFd, const std::string& name, const std::string& path,
                   std::optional<uint64_t> expectedDevice, int depth, const std::stop_token& stop,
                   std::vector<std::string>& warnings, const std::string& root,
                   const std::vector<std::string>& exclusions, HardlinkLedger& ledger, const VisitedProgress& progress,
                   uint64_t& total);

// The physical footprint of a path (0 for a protected, excluded or absent
// one). Throws only for cancellation, a path normalisation refuses, and
// failures reaching or reading the path's parent; the rest are warnings.
uint64_t measureFolder(const PathPolicy& policy, const std::string& path, const std::vector<std::string>& exclusions,
                       std::vector<std::string>& warnings);
uint64_t measureFootprint(const PathPolicy& policy, const std::string& path, const std::vector<std::string>& exclusions,
                          const std::stop_token& stop, std::vector<std::string>& warnings);
// Stopped by the callback's stop token. `measured` receives the status of
// the object the walk measured (nothing when it measured none), so its
// identity is the one whose size is reported.
uint64_t measureLeftoverPath(const PathPolicy& policy, const std::string& path,
                             const std::vector<std::string>& exclusions, std::vector<std::string>& warnings,
                             ProgressCallback& progress, std::optional<FileStatus>* measured = nullptr);

// --- Root resolution ------------------------------------------------------

// The entries that a path spec (template and optional relative glob) names
// on disk now, inside the home folder of `policy` or inside the owned mock
// root that holds the template (fs/OwnedMockRoots.h, verified first): unique,
// sorted, reached from "/" without following links, protected ones left out.
// Problems with `spec` are appended to `warnings`; only cancellation and a
// "/" that cannot be opened throw.
std::vector<std::string> resolveRoots(const PathPolicy& policy, const PathSpec& spec, const std::stop_token& stop,
                                      std::vector<std::string>& warnings);

// One level of the resolution: the candidates of component `index` below the
// open directory `fd` (path `path`), descended or collected into `results`.
void expandRootGlob(const PathPolicy& policy, int fd, const std::string& path, size_t index,
                    const std::stop_token& stop, const std::vector<std::string>& components,
                    const std::string& scopeRoot, std::vector<std::string>& results,
                    std::vector<std::string>& warnings);

// --- Freeable bytes --------------------------------------------------------

// The clone record of one regular file (nothing for other types or a file
// that vanished). Without clone information the record has every allocated
// byte private. Throws "Reading clone attributes for <path>: ..." when the
// file system call fails.
std::optional<CloneAttributes> readCloneAttributes(int dirfd, const std::string& name, const FileStatus& metadata,
                                                   const std::string& path,
                                                   CloneAttributeReader& clones = CloneAttributeReader::live());

// One level of a freeable traversal's explicit stack.
struct FootprintFrame {
  UniqueFd fd;
  std::string path;
  std::vector<std::string> names;
  int depth = 0;
  size_t next = 0;
};

// Hands the clone record of every regular file at and below `path` to
// `visit`, on one volume, never following a link. When `expected` is given,
// the path must still be that file (SafetyViolation "Changed since it was
// measured: ..."). Failures below the path are warnings.
void freeableFootprint(const std::string& path, std::optional<FileIdentity> expected, const std::stop_token& stop,
                       std::vector<std::string>& warnings, const CloneRecordVisitor& visit,
                       CloneAttributeReader& clones = CloneAttributeReader::live());

// --- Clean candidate inspection ------------------------------------------

// Whether a candidate may be touched (nothing when it is protected, excluded,
// missing or a link), its status, physical bytes (links once per ledger) and
// whether everything below it was measured.
std::optional<CleanCandidateInspection> inspectCleanCandidate(const PathPolicy& policy, const std::string& path,
                                                              const std::string& root,
                                                              const std::vector<std::string>& exclusions,
                                                              HardlinkLedger& ledger, const std::stop_token& stop);
// The walk below an open candidate directory; only cancellation is thrown.
void walkCleanCandidate(const PathPolicy& policy, int fd, const std::string& path, uint64_t device, int depth,
                        const std::stop_token& stop, CleanCandidateInspection& inspection, const std::string& root,
                        const std::vector<std::string>& exclusions, HardlinkLedger& ledger);

// --- Inventory tree -------------------------------------------------------

// Measures the entry into a tree of nodes: totals over everything below,
// children retained above `maxRetainedDepth`, within `maxRetainedNodes` or
// from `minRetainedBytes`. The deadline and the depth limit cut the walk
// short (`finished` false); `task` stops it with OperationCancelled.
InventoryNode buildInventoryTree(const PathPolicy& policy, int parentFd, const std::string& name,
                                 const std::string& path, const FileStatus& metadata, int depth, HardlinkLedger& ledger,
                                 std::chrono::system_clock::time_point deadline, bool& finished, int& retainedCount,
                                 int maxRetainedDepth, int maxRetainedNodes, uint64_t minRetainedBytes,
                                 std::stop_token task = {});

// --- Direct removal -------------------------------------------------------

// Deletes the entry and, depth first, everything below it with unlinkat
// relative to each parent, never following a link or crossing a mount. Each
// entry is validated before it is opened and again, with a second stat,
// just before its unlink. Protected, excluded, linked and special entries
// stay silently; failures below the top are recorded in `tally.errors`; with
// `keepRoot` the entry at `rootPath` is emptied but kept. Returns whether
// the entry itself went; throws for the top entry's own failures and for
// cancellation (the callback's stop token), the tally keeping what was
// removed.
bool removeTree(const PathPolicy& policy, int parentFd, const std::string& name, const std::string& path,
                std::optional<uint64_t> expectedDevice, int depth, const std::string& rootPath,
                const std::vector<std::string>& exclusions, RemovalTally& tally, bool keepRoot,
                ProgressCallback& progress, const RemovalValidator& validator);
// The same below the top, with the callback's stop token. An empty token
// never stops (the teardown of removeOwnedMockRoot, which has no stop source).
bool removeTreeEntry(const PathPolicy& policy, int parentFd, const std::string& name, const std::string& path,
                     std::optional<uint64_t> expectedDevice, int depth, const std::string& rootPath,
                     const std::vector<std::string>& exclusions, RemovalTally& tally, bool keepRoot,
                     const std::stop_token& stop, const RemovalValidator& validator);
// removeTree validated as a recognised cache (classifyPathScope).
bool removeCacheTree(const PathPolicy& policy, int parentFd, const std::string& name, const std::string& path,
                     std::optional<uint64_t> expectedDevice, int depth, const std::string& rootPath,
                     const std::vector<std::string>& exclusions, RemovalTally& tally, bool keepRoot,
                     ProgressCallback& progress);
// removeTree validated as an app's own data folder (validateAppDataPath).
bool removeLeftoverTree(const PathPolicy& policy, int parentFd, const std::string& name, const std::string& path,
                        std::optional<uint64_t> expectedDevice, int depth, const std::string& rootPath,
                        const std::vector<std::string>& exclusions, RemovalTally& tally, bool keepRoot,
                        ProgressCallback& progress);

}  // namespace CoreFileSystem

// The component's literal text with backslash escapes removed, or nothing
// when it holds an unescaped "*", "?" or "[" (or ends in a lone backslash).
std::optional<std::string> literalGlobComponent(const std::string& component);

// The application's order of names: code points after canonical composition
// (byte order for ASCII).
void sortNamesByCodePoint(std::vector<std::string>& names);

// Opens `name` under `parentFd` for listing and checks that the descriptor is
// the directory `expected` describes. Throws the error of "Opening directory"
// or SafetyViolation "Directory changed during traversal: " + path.
UniqueFd openVerifiedDirectory(int parentFd, const std::string& name, const std::string& path,
                               const FileStatus& expected);

// A search-only directory descriptor (O_PATH), no link followed; invalid with errno set on failure.
UniqueFd openSearchNoFollow(int parentFd, const std::string& name);
// A directory descriptor, search-only or readable, no link followed.
UniqueFd openDirectoryAt(int parentFd, const std::string& name, bool searchOnly);
// unlinkat, with AT_REMOVEDIR for a directory; 0, or -1 with errno set.
int unlinkEntryAt(int parentFd, const std::string& name, bool isDirectory);
// fnmatch with FNM_PERIOD only: "*" also matches "/", no case folding.
bool globMatches(const std::string& name, const std::string& pattern);

}  // namespace bm
