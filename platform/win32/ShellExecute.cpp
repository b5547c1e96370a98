#include "platform/win32/ShellExecute.h"

#include <string>

#include "platform/fundus/VString.h"
#include "platform/fundus_ipc/VProcessLauncher.h"

namespace win32 {

namespace {

ShellOpener gOpener = nullptr;

}  // namespace

void SetShellOpener(ShellOpener opener) { gOpener = opener; }

intptr_t ShellExecuteW(HWND, const WCHAR*, const WCHAR* file, const WCHAR*, const WCHAR*, int) {
  if (!file || !*file || file[0] == u'-') return 87;
  const std::string target = nexa::VString(file).ToUTF8();
  const bool opened = gOpener ? gOpener(target) : nexa::LaunchDesktopOpener(target);
  return opened ? 42 : 2;
}

}  // namespace win32
