#include "legacy/toolbox/graphics/VIcon.h"

#include <initializer_list>

#include "legacy/toolbox/core/VMemBlock.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/VColorIcon.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VToolboxResources.h"

namespace oldbox {

namespace {

// The icon's data checked as a colour icon, read while the handle stays locked.
template <class Use>
bool WithLayout(VHandle data, Use use) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!data || !memory) return false;
  StHandleLocker locker(data);
  const auto* bytes = reinterpret_cast<const uBYTE*>(memory->LockHandle(data));
  VColorIconLayout layout;
  if (!bytes || !ReadColorIconLayout(bytes, size_t(memory->GetHandleSize(data)), layout)) return false;
  use(layout);
  return true;
}

}  // namespace

template <class Find>
void VIcon::Load(VResourceFile* file, Find find) {
  // The toolbox's own icons (the menus' marks) come last, so that the host may give its own.
  for (VResourceFile* source : {file, GetHostResourceFile(), GetToolboxResources()}) {
    if (!source) continue;
    const sWORD id = find(*source);
    if (id == -1 && !source->ResourceExists(kColorIconType, id)) continue;
    fResourceId = id;
    VHandle resource = source->GetResource(kColorIconType, id, nullptr);
    if (!resource) continue;
    fData = source->DetachResource(resource);
    if (fData) break;
  }
  SetBoundsFromData();
}

VIcon::VIcon(VPainter*, VResourceFile* file, sWORD id) {
  Load(file, [id](VResourceFile&) { return id; });
  fResourceId = id;
}

VIcon::VIcon(VPainter*, VResourceFile* file, const VString& name) {
  Load(file, [&name](VResourceFile& f) { return f.GetNamedResourceID(kColorIconType, name); });
}

VIcon::VIcon(VPainter*, VResourceFile* file, const char* name) {
  Load(file, [name](VResourceFile& f) { return name ? f.GetNamedResourceID(kColorIconType, name) : sWORD(-1); });
}

VIcon::VIcon(VPainter*, VResourceFile* file, const uBYTE* pascalName) {
  Load(file, [pascalName](VResourceFile& f) {
    return pascalName ? f.GetNamedResourceID(kColorIconType, pascalName) : sWORD(-1);
  });
}

VIcon::VIcon(const VIcon& other) : VShape(), fResourceId(other.fResourceId) {
  SetOrigin(0, 0);
  SetSize(other.GetWidth(), other.GetHeight());
  if (other.fData && VMemoryMgr::Get()) fData = VMemoryMgr::Get()->DuplicateHandle(other.fData);
}

VIcon::~VIcon() {
  DeleteBitmaps();
  if (fData && VMemoryMgr::Get()) VMemoryMgr::Get()->DisposeHandle(fData);
}

void VIcon::DeleteBitmaps() {
  for (win32::HBITMAP* bitmap : {&fMaskBitmap, &fIconBitmap, &fColorBitmap}) {
    if (*bitmap) win32::DeleteObject(*bitmap);
    *bitmap = nullptr;
  }
}

void VIcon::SetBoundsFromData() {
  if (!WithLayout(fData, [this](const VColorIconLayout& layout) {
        SetOrigin(0, 0);
        SetSize(sLONG(layout.pixels.right) - layout.pixels.left, sLONG(layout.pixels.bottom) - layout.pixels.top);
      }))
    SetEmpty();
}

bool VIcon::BuildBitmaps(VPainter& painter) {
  DeleteBitmaps();
  WithLayout(fData, [&](const VColorIconLayout& layout) {
    fMaskBitmap = painter.MonoBitmapFromMacBitMap(layout.mask);
    fIconBitmap = painter.MonoBitmapFromMacBitMap(layout.icon);
    fColorBitmap = painter.DibFromMacPixMap(layout.pixels);
  });
  if (HasBitmaps()) return true;
  DeleteBitmaps();
  return false;
}

VPicture* VIcon::GetPicture(win32::COLORREF backColor) {
  const sLONG width = GetWidth(), height = GetHeight();
  VPictureRecorder recorder(nullptr, 0, 0, width, height, false);
  if (!recorder.IsRecording()) return nullptr;
  const sLONG left = fLeft, top = fTop;
  fLeft = fTop = 0;
  recorder.SetBackRGB(backColor);
  recorder.EraseRect(0, 0, width, height);
  recorder.DrawIcon(*this, 0);
  fLeft = left;
  fTop = top;
  return recorder.CloseAsPicture();
}

}  // namespace oldbox
