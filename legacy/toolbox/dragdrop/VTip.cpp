#include "legacy/toolbox/dragdrop/VTip.h"

#include <cstring>

#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/views/VFrame.h"
#include "platform/vuzorere/Windows.h"

namespace oldbox {

namespace {
VTip*& TheProcessTip() {
  static VTip* tip = nullptr;
  return tip;
}
int16_t ToWord(sLONG v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
}  // namespace

VTip* VTip::GetProcessTip() { return TheProcessTip(); }
void VTip::SetProcessTip(VTip* tip) { TheProcessTip() = tip; }

void VTip::Show(const VString& text, VFrame* frame, const sLONG* pointX, const sLONG* pointY) {
  if (!frame) return;
  sLONG wx = 0, wy = 0;
  frame->GetWindowPosition(wx, wy);
  const int16_t rect[4] = {ToWord(wy), ToWord(wx), ToWord(wy + frame->GetHeight()), ToWord(wx + frame->GetWidth())};
  const sLONG px = pointX ? wx + *pointX : 0, py = pointY ? wy + *pointY : 0;
  if (EngineEntryPointProc entry = VEngine::GetEntryPoint()) {
    QzHostCallBlockUni block{};
    static_assert(sizeof(rect) <= sizeof(block.unused));
    std::memcpy(block.unused, rect, sizeof(rect));
    text.ToUniCString(reinterpret_cast<UniChar*>(block.string), 256);
    block.legacy.long1 = px;
    block.legacy.long2 = py;
    entry(-305, &block);
    return;
  }
  // In the program itself: the tip goes to the native window, which shows it as its own.
  if (auto* native = static_cast<vuzorere::NativeWindow*>(frame->GetNativeWindow())) {
    std::u16string tip;
    for (sLONG i = 1; i <= text.GetLength(); ++i) tip.push_back(char16_t(text.GetCharAt(i)));
    vuzorere::ShowNativeWindowTip(native, tip, vuzorere::QDRect{rect[0], rect[1], rect[2], rect[3]}, px, py);
  }
}

}  // namespace oldbox
