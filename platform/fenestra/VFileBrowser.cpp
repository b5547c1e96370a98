#include "platform/fenestra/VFileBrowser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace nexa {

namespace {

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

bool SpawnDetached(const std::vector<std::string>& arguments) {
  if (arguments.empty() || !HasDisplay()) return false;
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Reaped aside, so that the file manager outlives no zombie.
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
  return true;
}

VFileBrowser::Launcher gLauncher = SpawnDetached;

}  // namespace

bool VFileBrowser::RevealInFinder(const VFilePath& item) {
  VFilePath parent = item.GetParent();
  return !parent.IsEmpty() && OpenFolder(parent);
}

bool VFileBrowser::OpenFolder(const VFilePath& folder) {
  if (folder.IsEmpty()) return false;
  return gLauncher({"xdg-open", folder.GetPosixPathUTF8()});
}

VFileBrowser::Launcher VFileBrowser::SetLauncher(Launcher launcher) {
  Launcher previous = gLauncher;
  gLauncher = launcher ? launcher : SpawnDetached;
  return previous;
}

}  // namespace nexa
