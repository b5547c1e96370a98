#include "legacy/toolbox/graphics/VGraphics.h"

#include <cstdlib>
#include <cstring>

#include "legacy/toolbox/graphics/VLookHandler.h"

namespace oldbox {

namespace {

struct GraphicsState {
  bool started = false;
  std::vector<std::vector<sWORD>> dashes;
  sLONG screenResolution = 0;
  TransparentBltProc transparentBlt = nullptr;
  AlphaBlendProc alphaBlend = nullptr;
};

GraphicsState& State() {
  static GraphicsState state;
  return state;
}

bool ImageLibraryPresent() {
  const char* absent = std::getenv("QZ_TEST_NO_MSIMG32");
  return !absent || std::strcmp(absent, "1") != 0;
}

}  // namespace

void InitGraphics() {
  GraphicsState& s = State();
  CreateLookHandlers();
  s.dashes = {{1, 7}, {1, 3}, {2, 6}, {2, 2}, {6, 2}, {3, 5}, {1, 1, 1, 1, 1, 1}, {1, 2}};
  win32::HDC screen = win32::CreateCompatibleDC(nullptr);
  s.screenResolution = screen ? win32::GetDeviceCaps(screen, win32::LOGPIXELSX) : 0;
  if (screen) win32::DeleteDC(screen);
  if (ImageLibraryPresent()) {
    s.transparentBlt = &win32::TransparentBlt;
    s.alphaBlend = &win32::AlphaBlend;
  } else {
    s.transparentBlt = nullptr;
    s.alphaBlend = nullptr;
  }
  s.started = true;
}

void ShutdownGraphics() {
  GraphicsState& s = State();
  DeleteLookHandlers();
  s.dashes.clear();
  s.transparentBlt = nullptr;
  s.alphaBlend = nullptr;
  s.screenResolution = 0;
  s.started = false;
}

bool IsGraphicsStarted() { return State().started; }
const std::vector<std::vector<sWORD>>& GetStandardDashes() { return State().dashes; }
sLONG GetScreenResolution() { return State().screenResolution; }
TransparentBltProc GetTransparentBltEntry() { return State().transparentBlt; }
AlphaBlendProc GetAlphaBlendEntry() { return State().alphaBlend; }

StPortSetter::StPortSetter(vuzorere::GrafPtr port) {
  vuzorere::GetPort(&fPrevious);
  vuzorere::SetPort(port);
  fPortDC = vuzorere::GetCurrentPortDC();
}

StPortSetter::~StPortSetter() { vuzorere::SetPort(fPrevious); }

}  // namespace oldbox
