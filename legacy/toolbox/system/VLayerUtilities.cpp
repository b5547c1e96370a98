#include "legacy/toolbox/system/VLayerUtilities.h"

#include <algorithm>
#include <cstring>

#include "platform/vuzorere/MacMemory.h"
#include "platform/vuzorere/MacSystem.h"
#include "platform/vuzorere/Scrap.h"
#include "platform/vuzorere/printing/PrintingManager.h"
#include "legacy/toolbox/resources/VLayerResourceFiles.h"
#include "platform/vuzorere/resources/ResourceManager.h"

namespace oldbox {

namespace {

uLONG gPrintIdleKept = 0, gPrintIdleSet = 0;

VHandle CopyHandle(VHandle record) {
  vuzorere::Handle copy = record;
  return vuzorere::HandToHand(&copy) == vuzorere::noErr ? copy : nullptr;
}

void ReadRect(VHandle record, size_t offset, VLayerRect* out) {
  *out = VLayerRect();
  if (vuzorere::IsPrintRecord(record)) std::memcpy(out, *record + offset, 8);
}

template <size_t N>
void ReverseAt(uBYTE* bytes, size_t offset) {
  std::reverse(bytes + offset, bytes + offset + N);
}

}  // namespace

VHandle NewPrintRecord() { return vuzorere::PrNewRecordFrom(nullptr); }

VHandle NewPrintRecordFrom(const void* bytes120) { return vuzorere::PrNewRecordFrom(bytes120); }

VHandle DuplicatePrintRecord(VHandle record) {
  VHandle copy = CopyHandle(record);
  if (copy) vuzorere::PrValidate(copy);
  return copy;
}

VHandle DuplicatePrintRecordChecked(VHandle record) {
  VHandle copy = CopyHandle(record);
  if (copy) vuzorere::PrValidate(record);
  return copy;
}

VHandle DuplicatePrintRecordIfAny(VHandle record) { return record ? DuplicatePrintRecordChecked(record) : nullptr; }

void DisposePrintHandle(VHandle* record) {
  VHandle taken = *record;
  *record = nullptr;
  vuzorere::PrDisposeRecord(taken);
}

void CopyPrintRecord(VHandle record, void* target120) { vuzorere::PrCopyRecord(record, target120); }

void GetPrintRecordPageRect(VHandle record, VLayerRect* out) { ReadRect(record, vuzorere::kPrPageRect, out); }
void GetPrintRecordPaperRect(VHandle record, VLayerRect* out) { ReadRect(record, vuzorere::kPrPaperRect, out); }

void GetPrintRecordPrintableRect(VHandle record, VLayerRect* out) {
  *out = VLayerRect();
  if (!vuzorere::IsPrintRecord(record)) return;
  std::memcpy(&out->bottom, *record + 26, 2);
  std::memcpy(&out->right, *record + 28, 2);
}

sWORD GetPrintRecordResolutionA(VHandle record) {
  return vuzorere::IsPrintRecord(record) ? vuzorere::PrReadWord(record, vuzorere::kPrHorizontalResolution) : sWORD(0);
}

sWORD GetPrintRecordResolutionB(VHandle record) {
  return vuzorere::IsPrintRecord(record) ? vuzorere::PrReadWord(record, vuzorere::kPrVerticalResolution) : sWORD(0);
}

void SetPrintIdleProc(VHandle record, uLONG procedure) {
  if (!vuzorere::IsPrintRecord(record)) return;
  std::memcpy(&gPrintIdleKept, *record + vuzorere::kPrIdleProc, 4);
  gPrintIdleSet = procedure;
  std::memcpy(*record + vuzorere::kPrIdleProc, &procedure, 4);
}

void RestorePrintIdleProc(VHandle* record) {
  if (record && vuzorere::IsPrintRecord(*record)) std::memcpy(**record + vuzorere::kPrIdleProc, &gPrintIdleKept, 4);
  std::swap(gPrintIdleKept, gPrintIdleSet);
}

void SwapPageSetupRecord(void* record) {
  auto* bytes = static_cast<uBYTE*>(record);
  for (size_t at : {0, 6, 10, 16, 20, 24}) ReverseAt<4>(bytes, at);
  for (size_t at : {4, 14, 28, 38, 56, 58, 60, 62}) ReverseAt<2>(bytes, at);
  for (size_t at : {30, 40, 48}) ReverseAt<8>(bytes, at);
}

sLONG GetScrapData(VHandle handle, uLONG type) { return vuzorere::GetScrap(handle, type); }
bool HasScrapData(uLONG type) { return vuzorere::GetScrap(nullptr, type) > 0; }

sLONG SetItemSubmenu(vuzorere::MenuHandle menu, sLONG item, vuzorere::MenuHandle submenu) {
  vuzorere::SetItemHierMenu(menu, item, submenu);
  return 0;
}

sLONG SetItemSubmenuNumber(vuzorere::MenuHandle menu, sLONG item, sWORD menuNumber) {
  vuzorere::SetItemSubmenuID(menu, item, menuNumber);
  return 0;
}

sLONG GetItemSubmenu(vuzorere::MenuHandle menu, sLONG item, sWORD* outNumber) {
  *outNumber = vuzorere::GetItemSubmenuID(menu, item);
  return 0;
}

sWORD OpenResourcePart(const vuzorere::FSSpec& spec, sLONG permission) {
  InstallLayerResourceFiles();
  const auto open = [permission](const vuzorere::FSSpec& of) {
    const int32_t before = vuzorere::SystemSetting(vuzorere::kSettingOpeningResources, true, 1);
    const sWORD refNum = vuzorere::FSpOpenResFile(of, int8_t(permission));
    vuzorere::SystemSetting(vuzorere::kSettingOpeningResources, true, before);
    return refNum;
  };
  sWORD refNum = open(spec);
  if (refNum != -1) return refNum;
  vuzorere::FSSpec part = spec;
  ReplaceExtension(part.name, reinterpret_cast<const uBYTE*>("RSR"));
  return open(part);
}

sLONG DrawTextAt(const void* text, sLONG count, sWORD x, sWORD y) {
  vuzorere::MoveTo(x, y);
  vuzorere::DrawText(text, 0, sWORD(std::clamp<sLONG>(count, 0, 0x7FFF)));
  return 0;
}

sLONG DrawPictureChecked(VHandle picture, vuzorere::GrafPtr port, sWORD a, sWORD b, sLONG mode) {
  if (mode != -1 && mode != -2) return -2500;
  return vuzorere::DrawPictureAt(picture, port, a, b);
}

namespace {

void RegionBounds(const vuzorere::GrafPort* port, VHandle vuzorere::GrafPort::*region, VLayerRect* out) {
  if (!port || !out) return;
  const vuzorere::QDRect bounds = vuzorere::GetRgnBounds(port->*region);
  *out = VLayerRect{bounds.top, bounds.left, bounds.bottom, bounds.right};
}

}  // namespace

void GetRegionBounds(const vuzorere::GrafPort* port, VLayerRect* out) { RegionBounds(port, &vuzorere::GrafPort::visRgn, out); }

void GetClipRegionBounds(const vuzorere::GrafPort* port, VLayerRect* out) {
  RegionBounds(port, &vuzorere::GrafPort::clipRgn, out);
}

sLONG CountChainedHandles(VHandle handle, sLONG* outCount) {
  sLONG count = 0;
  // A chain that comes back to its start ends there; a block too small for a link ends it too.
  for (VHandle at = handle; at && count < 0x100000;) {
    ++count;
    if (!*at || vuzorere::GetHandleSize(at) < vuzorere::Size(sizeof(VHandle))) break;
    std::memcpy(&at, *at, sizeof at);
    if (at == handle) break;
  }
  *outCount = count;
  return 0;
}

sLONG GetChainedHandle(VHandle handle, sLONG position, VHandle* outHandle) {
  *outHandle = nullptr;
  sLONG count = 0;
  CountChainedHandles(handle, &count);
  if (position < 1 || position > count) return -50;
  VHandle at = handle;
  for (sLONG i = 1; i < position; ++i) std::memcpy(&at, *at, sizeof at);
  *outHandle = at;
  return 0;
}

void StripExtension(uBYTE* pname) {
  const sLONG length = pname[0];
  for (sLONG at = length; at >= 1 && at > length - 4; --at) {
    if (pname[at] == '/') return;
    if (pname[at] == '.') {
      pname[0] = uBYTE(at - 1);
      return;
    }
  }
}

void ReplaceExtension(uBYTE* pname, const uBYTE* extension3) {
  StripExtension(pname);
  if (pname[0] > 251) return;
  pname[pname[0] + 1] = '.';
  std::memcpy(pname + pname[0] + 2, extension3, 3);
  pname[0] = uBYTE(pname[0] + 4);
}

}  // namespace oldbox
