/*
 * Lays out fake Flatpaks, AppImages, dpkg packages, snaps and shell tools as files inside the
 * fixture's temporary tree. The tree takes paths relative to its root, so absolute ones such as
 * the home are cut down first. The package methods share status_, the text of dpkg's status file:
 * each adds a paragraph and writes the whole text out again. folders() then describes the result
 * to the code under test.
 */
#include "support/LinuxAppHome.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace bm::test {

// Without an earlier status file an empty one is written, so the database exists even when a test
// adds no package. An existing one is read only here; later paragraphs are added to this copy in
// memory.
LinuxAppHome::LinuxAppHome(AppHome& fixture) : fixture_(fixture) {
  fixture_.tree().dir("system/var/lib/dpkg/info");
  // A second view of the same fixture adds to the packages already written.
  if (std::ifstream written(fixture_.tree().path("system/var/lib/dpkg/status")); written)
    status_.assign(std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>());
  else
    fixture_.tree().file("system/var/lib/dpkg/status", "");
  fixture_.tree().dir("bin");
}

std::string LinuxAppHome::systemRoot() const {
  return fixture_.tree().path("system");
}

std::string LinuxAppHome::toolPath() const {
  return fixture_.tree().path("bin");
}

// Starts from the Linux defaults for the fixture's home and system tree, then replaces the
// downloads folder and the tool search path with the fixture's own.
AppFolders LinuxAppHome::folders() const {
  AppFolders folders = AppFolders::linuxDefaults(fixture_.home(), systemRoot());
  folders.downloads = fixture_.downloads();
  folders.toolSearchPath = toolPath();
  return folders;
}

// The German name differs from the plain one, so a reader that mixes up Name and Name[de] shows
// it. The extra pairs follow in the order given, and values are written as they are, without
// escaping.
std::string LinuxAppHome::entryText(const std::string& name, const std::string& exec,
                                    const std::vector<std::pair<std::string, std::string>>& more) {
  std::string text =
      "[Desktop Entry]\nType=Application\nName=" + name + "\nName[de]=" + name + " (de)\nExec=" + exec + "\n";
  for (const auto& [key, value] : more) text += key + "=" + value + "\n";
  return text;
}

std::string LinuxAppHome::addFlatpak(const Flatpak& flatpak) {
  TempTree& tree = fixture_.tree();
  // The home's part below the tree's root: with a root of /tmp/t and a home of /tmp/t/home this
  // gives home/.local/share/flatpak. The + 1 drops the slash.
  const std::string installation = flatpak.system
                                       ? "system/var/lib/flatpak"
                                       : fixture_.home().substr(tree.root().size() + 1) + "/.local/share/flatpak";
  const std::string app = installation + "/app/" + flatpak.id;
  const std::string deploy = app + "/x86_64/stable/" + flatpak.commit;
  tree.file(deploy + "/metadata",
            "[Application]\nname=" + flatpak.id + "\nruntime=org.freedesktop.Platform/x86_64/23.08\n");
  const std::string entry = entryText(flatpak.name, "/usr/bin/flatpak run --branch=stable " + flatpak.id,
                                      {{"Icon", flatpak.id}, {"StartupWMClass", flatpak.name}});
  tree.file(deploy + "/export/share/applications/" + flatpak.id + ".desktop", entry);
  // The same entry stands in the deploy and in the installation's exports, here as two regular
  // files rather than a link.
  tree.file(installation + "/exports/share/applications/" + flatpak.id + ".desktop", entry);
  if (!flatpak.icon.empty())
    tree.file(deploy + "/export/share/icons/hicolor/128x128/apps/" + flatpak.id + ".png", flatpak.icon);
  std::string metainfo = "<?xml version=\"1.0\"?>\n<component type=\"desktop-application\">\n  <id>" + flatpak.id +
                         "</id>\n  <name>" + flatpak.name + "</name>\n";
  if (!flatpak.developer.empty())
    metainfo += "  <developer id=\"org.example\">\n    <name>" + flatpak.developer + "</name>\n  </developer>\n";
  // The wanted version comes first and a fixed, older 0.9 second, so a reader has to choose the
  // right release.
  metainfo +=
      "  <releases>\n    <release version=\"" + flatpak.version +
      "\" date=\"2024-05-01\"/>\n    <release version=\"0.9\" date=\"2024-01-01\"/>\n  </releases>\n</component>\n";
  tree.file(deploy + "/files/share/metainfo/" + flatpak.id + ".metainfo.xml", metainfo);
  tree.sizedFile(deploy + "/files/bin/payload", flatpak.bytes);
  // Both link targets are relative to the link's own folder, so current/active leads to the deploy
  // folder of this commit.
  tree.symlink(flatpak.commit, app + "/x86_64/stable/active");
  tree.symlink("x86_64/stable", app + "/current");
  return tree.path(app);
}

// A given root must lie below the tree's root, because that prefix is cut off by length alone. The
// icon, version and window class count only when entryName is set, and entryStem is then needed to
// name the entry and icon files.
std::string LinuxAppHome::addAppImage(const AppImage& image) {
  TempTree& tree = fixture_.tree();
  const std::string root = image.root.empty() ? fixture_.home() + "/Applications" : image.root;
  const std::string relative = root.substr(tree.root().size() + 1) + "/" + image.file;
  const std::string path = tree.sizedFile(relative, image.bytes);
  ::chmod(path.c_str(), 0755);
  if (!image.entryName.empty()) {
    const std::string home = fixture_.home().substr(tree.root().size() + 1);
    std::vector<std::pair<std::string, std::string>> more;
    if (!image.entryVersion.empty()) more.emplace_back("X-AppImage-Version", image.entryVersion);
    if (!image.icon.empty()) more.emplace_back("Icon", image.entryStem);
    if (!image.wmClass.empty()) more.emplace_back("StartupWMClass", image.wmClass);
    // TryExec holds the bare path, while Exec quotes it and adds %U.
    more.emplace_back("TryExec", path);
    tree.file(home + "/.local/share/applications/" + image.entryStem + ".desktop",
              entryText(image.entryName, "\"" + path + "\" %U", more));
    if (!image.icon.empty())
      tree.file(home + "/.local/share/icons/hicolor/256x256/apps/" + image.entryStem + ".png", image.icon);
  }
  return path;
}

std::string LinuxAppHome::addPackage(const Package& package) {
  TempTree& tree = fixture_.tree();
  // The icon is the entry's name without its last 8 characters, the length of ".desktop":
  // org.example.Viewer.desktop gives org.example.Viewer. The entry must therefore end that way.
  std::vector<std::pair<std::string, std::string>> more{{"Icon", package.entry.substr(0, package.entry.size() - 8)}};
  if (package.noDisplay) more.emplace_back("NoDisplay", "true");
  const std::string path =
      tree.file("system/usr/share/applications/" + package.entry, entryText(package.name, package.exec, more));
  if (!package.package.empty()) {
    // The list names paths as an installed system would, without the fixture's system prefix. The
    // program in /usr/bin is only listed, not made.
    tree.file("system/var/lib/dpkg/info/" + package.package + ".list",
              "/.\n/usr\n/usr/share\n/usr/share/applications\n/usr/share/applications/" + package.entry +
                  "\n/usr/bin/" + package.package + "\n");
    // The empty line at the end closes the paragraph, so the next package can simply be appended.
    // Inside the description a lone " ." stands for an empty line.
    status_ += "Package: " + package.package + "\nStatus: install ok installed\nPriority: optional\nInstalled-Size: " +
               std::to_string(package.installedKiB) + "\nArchitecture: amd64\nVersion: " + package.version +
               "\nDescription: " + package.name + "\n A longer description\n .\n of the package.\n\n";
    tree.file("system/var/lib/dpkg/status", status_);
  }
  return path;
}

// Each file must begin with a slash, as it is joined straight to "system": /usr/bin/x becomes
// system/usr/bin/x. The installed size is only what the status claims; it does not follow from the
// files made.
void LinuxAppHome::addPackageFiles(const std::string& package, const std::vector<std::string>& files,
                                   size_t installedKiB) {
  TempTree& tree = fixture_.tree();
  std::string list = "/.\n";
  for (const std::string& file : files) {
    tree.file("system" + file, "binary");
    list += file + "\n";
  }
  tree.file("system/var/lib/dpkg/info/" + package + ".list", list);
  status_ += "Package: " + package + "\nStatus: install ok installed\nInstalled-Size: " + std::to_string(installedKiB) +
             "\nVersion: 1.0-1\n\n";
  tree.file("system/var/lib/dpkg/status", status_);
}

std::string LinuxAppHome::addSnap(const Snap& snap) {
  TempTree& tree = fixture_.tree();
  const std::string folder = "system/snap/" + snap.name;
  tree.file(folder + "/" + snap.revision + "/meta/snap.yaml",
            "name: " + snap.name + "\nversion: '" + snap.version + "'\nsummary: " + snap.title + "\n");
  // The icon exists but holds plain text, so it can be found but not decoded as an image.
  tree.file(folder + "/" + snap.revision + "/meta/gui/icon.png", "not a picture");
  tree.symlink(snap.revision, folder + "/current");
  tree.sizedFile("system/var/lib/snapd/snaps/" + snap.name + "_" + snap.revision + ".snap", snap.bytes);
  const std::string icon = tree.path(folder + "/" + snap.revision + "/meta/gui/icon.png");
  // Exec starts with env and a variable, so the program is not its first word. Icon is a full path
  // into the fixture, not a theme name.
  return tree.file(
      "system/var/lib/snapd/desktop/applications/" + snap.name + "_" + snap.name + ".desktop",
      entryText(snap.title, "env BAMF_DESKTOP_FILE_HINT=x /snap/bin/" + snap.name + " %U", {{"Icon", icon}}));
}

// The script is given without its #! line, which is put in front here; the mode makes it
// executable.
std::string LinuxAppHome::addTool(const std::string& name, const std::string& script) {
  const std::string path = fixture_.tree().file("bin/" + name, "#!/bin/sh\n" + script);
  ::chmod(path.c_str(), 0755);
  return path;
}

}  // namespace bm::test
