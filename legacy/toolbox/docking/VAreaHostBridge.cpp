#include "legacy/toolbox/docking/VAreaHostBridge.h"

#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/resources/VMacResFile.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

namespace {

// The host's answer in the block; false without an entry point.
bool Ask(sWORD selector, QzHostCallBlockUni& block) {
  EngineEntryPointProc entry = VEngine::GetEntryPoint();
  if (!entry) return false;
  entry(selector, &block);
  return block.legacy.error == 0;
}

// The host knows an area by its reference in the handle field, never as an address.
void* AreaHandle(sLONG areaReference) { return reinterpret_cast<void*>(intptr_t(areaReference)); }

void PutName(const VString& text, uint16_t* out, sLONG capacity) {
  const sLONG n = std::min(text.GetLength(), capacity - 1);
  const auto* units = static_cast<const UniChar*>(text.LockData());
  for (sLONG i = 0; i < n; ++i) out[i] = units[i];
  text.UnlockData();
  out[n] = 0;
}

}  // namespace

void VAreaHostBridge::RedrawArea(sLONG areaReference, sLONG flag, const VRect* rect) {
  QzHostCallBlockUni block{};
  block.legacy.handle = AreaHandle(areaReference);
  block.legacy.long1 = 1;
  block.legacy.param1 = int16_t(flag);
  if (rect) {
    block.legacy.flag2 = 1;
    block.legacy.long2 = rect->GetLeft();
    block.legacy.long3 = rect->GetTop();
    block.legacy.long4 = rect->GetWidth();
    block.legacy.longValue = rect->GetHeight();
  }
  Ask(kHostRedrawArea, block);
}

void VAreaHostBridge::PassAreaReference(sLONG areaReference) {
  QzHostCallBlockUni block{};
  block.legacy.handle = AreaHandle(areaReference);
  Ask(kHostPassAreaReference, block);
}

void VAreaHostBridge::SelectArea(const VString& name, sLONG mode) {
  QzHostCallBlockUni block{};
  PutName(name, block.name, 256);
  block.legacy.param1 = int16_t(mode);
  Ask(kHostSelectArea, block);
}

bool VAreaHostBridge::AcceptsDrag(sLONG areaReference, void* dragContext) {
  QzHostCallBlockUni block{};
  block.legacy.handle = AreaHandle(areaReference);
  block.objects[0] = dragContext;
  return Ask(kHostAcceptsDrag, block) && block.legacy.longValue != 0;
}

bool VAreaHostBridge::PassesShortcuts() {
  QzHostCallBlockUni block{};
  return Ask(kHostPassesShortcuts, block) && block.legacy.longValue == 2;
}

void VAreaHostBridge::GetScreenInfo(sLONG& flag, sLONG& value) {
  QzHostCallBlockUni block{};
  flag = value = 0;
  if (!Ask(kHostScreenInfo, block)) return;
  flag = block.legacy.flag;
  value = block.legacy.longValue;
}

VResourceFile_rw* VAreaHostBridge::OpenPrefsResFile() {
  QzHostCallBlockUni block{};
  block.legacy.param1 = 1;
  if (!Ask(kHostPrefsFile, block) || block.string[0] == 0) return nullptr;
  VText path;
  sLONG n = 0;
  while (n < 255 && block.string[n]) ++n;
  path.FromUniBlock(reinterpret_cast<const UniChar*>(block.string), 0, n);
  auto* file = new VMacResFile_mac(path, true);
  if (!file->IsOpen()) {
    delete file;
    ClosePrefsResFile(nullptr);
    return nullptr;
  }
  return file;
}

void VAreaHostBridge::ClosePrefsResFile(VResourceFile_rw* file) {
  if (file) file->Flush();
  delete file;
  QzHostCallBlockUni block{};
  block.legacy.param1 = 0;
  Ask(kHostPrefsFile, block);
}

}  // namespace oldbox
