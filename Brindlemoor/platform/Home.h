#pragma once

#include <string>
#include <vector>

namespace bm {

// Tests only: the process's home folder (as HomePaths::ofProcess reads it,
// and the XDG defaults derived from it) for the rest of the process. Call
// before threads that read it start.
void setUserHomePathForTesting(const std::string& path);

// $XDG_DATA_HOME, else <home>/.local/share (derived from the process's home, so a
// fixture home gets fixture XDG folders too; with a fixture home, an
// $XDG_DATA_HOME outside it is ignored so the real user's data is never
// touched).
std::string xdgDataHome();
// $XDG_CONFIG_HOME, else <home>/.config (same rule for a fixture home).
std::string xdgConfigHome();

// A default XDG base folder below the home folder and the folder its
// variable names instead.
struct XdgBase {
  std::string relative;  // ".cache", ".config", ".local/share" or ".local/state"
  std::string folder;    // absolute, without a trailing "/"
  bool operator==(const XdgBase&) const = default;
};

// The XDG base folders moved away from their defaults: each of
// $XDG_CACHE_HOME, $XDG_CONFIG_HOME, $XDG_DATA_HOME and $XDG_STATE_HOME that
// is set, absolute and not the default itself. None with a fixture home:
// tests and previews keep the defaults, so catalogue paths stay in the
// fixture.
std::vector<XdgBase> movedXdgBases();

// The folders directly in the home where the user keeps AppImages, by name.
// The apps services look in ~/.local/bin too, which holds other commands.
const std::vector<std::string>& appImageFolderNames();

// <xdgDataHome>/Brindlemoor, created 0700 when missing. Throws
// std::runtime_error naming the path and the reason when it cannot be made.
std::string applicationSupportPath();
// <xdgConfigHome>/Brindlemoor, created 0700 when missing; throws like above.
std::string applicationConfigPath();

// Where the system's own folders are rooted: "" on a real system; the
// fixture's folder that $BM_SYSTEM_ROOT names (absolute) in the tour and in
// previews, which stands in for /var/lib/flatpak, /usr/share/applications and
// the like. Read once.
const std::string& systemRootPath();

// $TMPDIR, else "/tmp".
std::string temporaryDirectoryPath();

// Creates every missing folder of `path` with `mode`; throws
// std::runtime_error ("Creating <path>: <reason>") on failure.
void makeDirectories(const std::string& path, unsigned mode = 0700);

}  // namespace bm
