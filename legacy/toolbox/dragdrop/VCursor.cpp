#include "legacy/toolbox/dragdrop/VCursor.h"

#include <cstring>
#include <vector>

#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VToolboxResources.h"

namespace oldbox {

namespace {
VCursor*& TheProcessCursor() {
  static VCursor* cursor = nullptr;
  return cursor;
}
}  // namespace

VCursor* VCursor::GetProcessCursor() { return TheProcessCursor(); }
void VCursor::SetProcessCursor(VCursor* cursor) { TheProcessCursor() = cursor; }

nexa::ECursor VCursor::WinsysCursorFor(sLONG number) {
  using nexa::ECursor;
  if (number == -2) number = 4;
  switch (number) {
    case 1: return ECursor::IBeam;
    case 2: return ECursor::Cross;
    case 4: return ECursor::Wait;
    default: break;
  }
  // The resize cursors: 9003 and 9005 move an edge sideways, 9004 and 9006 up and down; the
  // rest of the range alternates the same way.
  if (number >= 9001 && number <= 9011) return number % 2 ? ECursor::ResizeLeftRight : ECursor::ResizeUpDown;
  return ECursor::Arrow;
}

sLONG VCursor::HostCursorFor(sLONG number) {
  // The resize cursors as the window server shows them: the host has no image of ours.
  if (number >= 9001 && number <= 9011)
    return WinsysCursorFor(number) == nexa::ECursor::ResizeLeftRight ? QZ_CURSOR_RESIZE_LEFT_RIGHT
                                                                      : QZ_CURSOR_RESIZE_UP_DOWN;
  switch (number == -2 ? 4 : number) {
    case 1: return QZ_CURSOR_TEXT;
    case 2: return QZ_CURSOR_CROSS;
    case 4: return QZ_CURSOR_BUSY;
    case 0:
    case 3: return QZ_CURSOR_ARROW;
    default: return number;
  }
}

bool VCursor::LoadImage(sLONG number, nexa::WSCursorImage& out) {
  // The standard cursors and the resize ones are the window server's own shapes.
  if (number <= 4 || (number >= 9001 && number <= 9011) || number > 32767) return false;
  VResourceFile* file = nullptr;
  VHandle handle = GetToolboxResource(MakeFourCharCode('C', 'U', 'R', 'S'), sWORD(number), &file);
  if (!handle || !file) return false;
  const auto* data = reinterpret_cast<const uBYTE*>(file->LockResource(handle));
  const bool whole = data && file->GetResourceSize(handle) >= 68;
  if (whole) {
    std::memcpy(out.image, data, 32);
    std::memcpy(out.mask, data + 32, 32);
    out.hotY = sWORD(uWORD(data[64] << 8 | data[65]));
    out.hotX = sWORD(uWORD(data[66] << 8 | data[67]));
  }
  file->UnlockResource(handle);
  file->ReleaseResource(handle);
  return whole;
}

void VCursor::ShowNumber(sLONG number) {
  fShown = WinsysCursorFor(number);
  fHasImage = LoadImage(number, fImage);
  if (!VEngine::GetEngineDelegate())
    if (EngineCallbackEntryProc host = VEngine::GetCallbackEntry()) {
      QzHostCallBlock block{};
      block.param1 = int16_t(HostCursorFor(number));
      host(int16_t(-QZ_HOST_SET_CURSOR), &block);
      return;
    }
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server) return;
  // Every window shows the toolbox's cursor while the pointer is over it.
  std::vector<nexa::WindowID> windows;
  server->GetWindowsFrontToBack(windows);
  for (nexa::WindowID window : windows) {
    if (fHasImage) server->SetCursorImage(window, fImage);
    else server->SetCursor(window, fShown);
  }
}

void VCursor::Set(sLONG number, bool force) {
  // The first number shown is shown even when it is the one the cursor starts with (-2).
  if (number == fCurrent && fShownOnce && !force) return;
  fCurrent = number;
  if (number == -1) return;
  ShowNumber(number);
  fShownOnce = true;
}

void VCursor::Show(bool flag) {
  nexa::IWindowServer* server = nexa::GetWindowServer();
  if (!server) return;
  std::vector<nexa::WindowID> windows;
  server->GetWindowsFrontToBack(windows);
  for (nexa::WindowID window : windows) {
    if (flag && fHasImage) server->SetCursorImage(window, fImage);
    else server->SetCursor(window, flag ? fShown : nexa::ECursor::Hidden);
  }
}

void VCursor::Obscure() { Show(false); }

sLONG VCursor::GetResizeCursor(sLONG kind) {
  switch (kind) {
    case 1: return 9001;
    case 2:
    case 3: return 9004;
    case 4:
    case 5: return 9003;
    case 6:
    case 9: return 9005;
    case 7:
    case 8: return 9006;
    default: return 0;
  }
}

void VCursor::MirrorDiagonalCursor() {
  if (fCurrent == 9005) Set(9006, false);
  else if (fCurrent == 9006) Set(9005, false);
}

}  // namespace oldbox
