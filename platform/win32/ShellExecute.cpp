#include "platform/win32/ShellExecute.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>

#include "platform/fundus/VString.h"

extern char** environ;

namespace win32 {

namespace {

ShellOpener gOpener = nullptr;

bool SpawnOpener(const std::string& target) {
  char program[] = "xdg-open";
  std::string argument = target;
  char* argv[] = {program, argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // The opener hands the target to the desktop and returns; waiting keeps no zombie behind.
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

void SetShellOpener(ShellOpener opener) { gOpener = opener; }

intptr_t ShellExecuteW(HWND, const WCHAR*, const WCHAR* file, const WCHAR*, const WCHAR*, int) {
  if (!file || !*file || file[0] == u'-') return 87;
  const std::string target = nexa::VString(file).ToUTF8();
  const bool opened = gOpener ? gOpener(target) : SpawnOpener(target);
  return opened ? 42 : 2;
}

}  // namespace win32
