#pragma once

#include <string>
#include <vector>

namespace bm {

// A default XDG base folder below the home folder and the folder its
// variable names instead.
struct XdgBase {
  std::string relative;  // ".cache", ".config", ".local/share" or ".local/state"
  std::string folder;    // absolute, without a trailing "/"
  bool operator==(const XdgBase&) const = default;
};

// The folders directly in the home where the user keeps AppImages, by name.
// The apps services look in ~/.local/bin too, which holds other commands.
const std::vector<std::string>& appImageFolderNames();

struct HomePaths;

// The home's state folder (HomePaths::stateFolder), created 0700 when
// missing. Throws std::runtime_error naming the path and the reason when it
// cannot be made.
std::string applicationSupportPath(const HomePaths& paths);
// The home's configuration folder (HomePaths::configFolder), created 0700
// when missing; throws like above.
std::string applicationConfigPath(const HomePaths& paths);

// Where the system's own folders are rooted: "" on a real system; the
// fixture's folder that $BM_SYSTEM_ROOT names (absolute) in the tour and in
// previews, which stands in for /var/lib/flatpak, /usr/share/applications and
// the like. Read once.
const std::string& systemRootPath();

// `path` with a leading part that names the home folder another way (through
// a link on the way to it or at it, as the password database or an XDG
// variable may write it) written as `home`, the home's real path; unchanged
// when no leading part of it is the home folder. Links further in stay.
std::string rebasedOnHome(const std::string& path, const std::string& home);

// $TMPDIR, else "/tmp".
std::string temporaryDirectoryPath();

// Creates every missing folder of `path` with `mode`; throws
// std::runtime_error ("Creating <path>: <reason>") on failure.
void makeDirectories(const std::string& path, unsigned mode = 0700);

}  // namespace bm
