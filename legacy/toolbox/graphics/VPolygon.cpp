#include "legacy/toolbox/graphics/VPolygon.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/streams/VStream.h"

namespace oldbox {

namespace {

constexpr sLONG kPointSize = 8;

VHandle NewEmpty() {
  VMemoryMgr* memory = VMemoryMgr::Get();
  return memory ? memory->NewHandle(0, 0) : nullptr;
}

void Dispose(VHandle h) {
  if (h && VMemoryMgr::Get()) VMemoryMgr::Get()->DisposeHandle(h);
}

sLONG Truncated(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return sLONG(v);
}

}  // namespace

// ---- Polygons.

VPolygon::VPolygon() : fPoints(NewEmpty()) {}

VPolygon::~VPolygon() { Dispose(fPoints); }

void VPolygon::Reset() {
  fMinX = fMinY = fMaxX = fMaxY = 0;
  fCount = 0;
  fPenX = fPenY = 0;
}

sLONG VPolygon::AddPoint(sLONG x, sLONG y) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!memory || !fPoints || fCount >= INT32_MAX / kPointSize - 1) return 0;
  if (!memory->SetHandleSize(fPoints, (fCount + 1) * kPointSize)) return 0;
  char* bytes = memory->LockHandle(fPoints);
  const win32::POINT p{x, y};
  std::memcpy(bytes + size_t(fCount) * kPointSize, &p, kPointSize);
  memory->UnlockHandle(fPoints);
  fPenX = x, fPenY = y;
  if (fCount == 0) {
    fMinX = fMaxX = x, fMinY = fMaxY = y;
  } else {
    if (x < fMinX) fMinX = x;
    else if (x > fMaxX) fMaxX = x;
    if (y < fMinY) fMinY = y;
    else if (y > fMaxY) fMaxY = y;
  }
  fLeft = fMinX, fTop = fMinY;
  fWidth = sLONG(uLONG(fMaxX) - uLONG(fMinX)), fHeight = sLONG(uLONG(fMaxY) - uLONG(fMinY));
  return ++fCount;
}

sLONG VPolygon::AddPointRelative(sLONG dx, sLONG dy) {
  if (fCount > 0) dx = sLONG(uLONG(dx) + uLONG(fPenX)), dy = sLONG(uLONG(dy) + uLONG(fPenY));
  return AddPoint(dx, dy);
}

void VPolygon::Close() {
  if (fCount > 2) {
    const win32::POINT first = GetPoint(0);
    AddPoint(first.x, first.y);
  }
}

win32::POINT VPolygon::GetPoint(sLONG index) const {
  win32::POINT p;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!memory || index < 0 || index >= fCount) return p;
  const char* bytes = memory->LockHandle(fPoints);
  std::memcpy(&p, bytes + size_t(index) * kPointSize, kPointSize);
  memory->UnlockHandle(fPoints);
  return p;
}

sLONG VPolygon::ReadFromStream(VStream* stream, uLONG) {
  if (!stream) return kNotSupported;
  if (uLONG(stream->GetLong()) != kStreamTag) return stream->GetError();
  if (stream->GetError() != 0) return stream->GetError();
  Dispose(fPoints);
  fPoints = NewEmpty();
  Reset();
  const sWORD count = stream->GetWord();
  for (sWORD i = 0; i < count && stream->GetError() == 0; ++i) {
    const sLONG x = stream->GetLong();
    const sLONG y = stream->GetLong();
    // A point cut short by the end of the stream is not added.
    if (stream->GetError() != 0) break;
    AddPoint(x, y);
  }
  return stream->GetError();
}

sLONG VPolygon::WriteToStream(VStream* stream, uLONG) {
  if (!stream) return kNotSupported;
  stream->PutLong(sLONG(kStreamTag));
  stream->PutWord(sWORD(fCount & 0xFFFF));
  for (sLONG i = 0; i < fCount; ++i) {
    const win32::POINT p = GetPoint(i);
    stream->PutLong(p.x);
    stream->PutLong(p.y);
  }
  return stream->GetError();
}

void VPolygon::SetOrigin(sLONG x, sLONG y) {
  if (fCount == 0 || (x == fLeft && y == fTop)) return;
  const uLONG dx = uLONG(x) - uLONG(fLeft), dy = uLONG(y) - uLONG(fTop);
  VMemoryMgr* memory = VMemoryMgr::Get();
  char* bytes = memory->LockHandle(fPoints);
  for (sLONG i = 0; i < fCount; ++i) {
    win32::POINT p;
    std::memcpy(&p, bytes + size_t(i) * kPointSize, kPointSize);
    p.x = sLONG(uLONG(p.x) + dx), p.y = sLONG(uLONG(p.y) + dy);
    std::memcpy(bytes + size_t(i) * kPointSize, &p, kPointSize);
  }
  memory->UnlockHandle(fPoints);
  fMinX = sLONG(uLONG(fMinX) + dx), fMaxX = sLONG(uLONG(fMaxX) + dx);
  fMinY = sLONG(uLONG(fMinY) + dy), fMaxY = sLONG(uLONG(fMaxY) + dy);
  fLeft = x, fTop = y;
}

void VPolygon::SetSize(sLONG width, sLONG height) {
  if (fWidth == 0 || fHeight == 0 || (width == fWidth && height == fHeight)) return;
  const double sx = double(width) / fWidth, sy = double(height) / fHeight;
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (fCount > 0) {
    char* bytes = memory->LockHandle(fPoints);
    for (sLONG i = 0; i < fCount; ++i) {
      win32::POINT p;
      std::memcpy(&p, bytes + size_t(i) * kPointSize, kPointSize);
      p.x = Truncated(fMinX + sx * (double(p.x) - fMinX));
      p.y = Truncated(fMinY + sy * (double(p.y) - fMinY));
      std::memcpy(bytes + size_t(i) * kPointSize, &p, kPointSize);
    }
    memory->UnlockHandle(fPoints);
  }
  fMaxX = Truncated(fMinX + sx * (double(fMaxX) - fMinX));
  fMaxY = Truncated(fMinY + sy * (double(fMaxY) - fMinY));
  fWidth = width, fHeight = height;
}

void VPolygon::SetEmpty() {
  if (fPoints && VMemoryMgr::Get()) VMemoryMgr::Get()->SetHandleSize(fPoints, 0);
  Reset();
}

// ---- Regions.

VRegion::VRegion() : fRegion(win32::CreateRectRgn(0, 0, 0, 0)) {}

VRegion::VRegion(win32::HRGN region, bool owns) : fRegion(region), fOwns(owns) { UpdateBounds(); }

VRegion::VRegion(sLONG left, sLONG top, sLONG width, sLONG height)
    : VShape(left, top, width, height),
      fRegion(win32::CreateRectRgn(fLeft, fTop, GetRight(), GetBottom())) {
  // The bounds stay as given, as a rectangle's.
  fLeft = left, fTop = top, fWidth = width, fHeight = height;
}

VRegion::VRegion(const VRect& rect) : VRegion(rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight()) {}

VRegion::VRegion(const VOval& oval)
    : VShape(oval), fRegion(win32::CreateEllipticRgn(oval.GetLeft(), oval.GetTop(), oval.GetRight(), oval.GetBottom())) {}

VRegion::VRegion(const VRoundRect& r)
    : VShape(r),
      fRegion(win32::CreateRoundRectRgn(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom(), r.GetCornerWidth(),
                                        r.GetCornerHeight())) {}

VRegion::VRegion(const VPolygon& polygon) : VShape(polygon) {
  std::vector<win32::POINT> points;
  for (sLONG i = 0; i < polygon.GetCount(); ++i) points.push_back(polygon.GetPoint(i));
  fRegion = win32::CreatePolygonRgn(points.data(), int(points.size()), win32::WINDING);
}

VRegion::VRegion(const VRegion& other) : VShape(other), fRegion(win32::CreateRectRgn(0, 0, 0, 0)) {
  win32::CombineRgn(fRegion, other.fRegion, nullptr, win32::RGN_COPY);
}

VRegion::~VRegion() {
  if (fOwns && fRegion) win32::DeleteObject(fRegion);
}

void VRegion::Combine(const VRegion& other, int mode) {
  if (mode == win32::RGN_COPY) win32::CombineRgn(fRegion, other.fRegion, nullptr, mode);
  else win32::CombineRgn(fRegion, fRegion, other.fRegion, mode);
  UpdateBounds();
}

void VRegion::Set(const VRegion& other) { Combine(other, win32::RGN_COPY); }
void VRegion::Union(const VRegion& other) { Combine(other, win32::RGN_OR); }
void VRegion::Intersect(const VRegion& other) { Combine(other, win32::RGN_AND); }
void VRegion::Subtract(const VRegion& other) { Combine(other, win32::RGN_DIFF); }
void VRegion::Xor(const VRegion& other) { Combine(other, win32::RGN_XOR); }

void VRegion::UpdateBounds() {
  win32::RECT box;
  if (!fRegion || win32::GetRgnBox(fRegion, &box) == win32::RGN_ERROR) box = win32::RECT{};
  fLeft = box.left, fTop = box.top;
  fWidth = sLONG(int64_t(box.right) - box.left), fHeight = sLONG(int64_t(box.bottom) - box.top);
}

win32::HRGN VRegion::GetHandle(bool detach) {
  if (!detach) return fRegion;
  win32::HRGN given = fRegion;
  fRegion = win32::CreateRectRgn(0, 0, 0, 0);
  fOwns = true;
  UpdateBounds();
  return given;
}

void VRegion::Adopt(win32::HRGN region, bool take) {
  if (take) {
    if (fOwns && fRegion) win32::DeleteObject(fRegion);
    fRegion = region;
    fOwns = true;
  } else {
    win32::CombineRgn(fRegion, region, nullptr, win32::RGN_COPY);
  }
  UpdateBounds();
}

VHandle VRegion::ToHandle() const {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!fRegion || !memory) return nullptr;
  const uint32_t size = win32::GetRegionData(fRegion, 0, nullptr);
  if (size == 0 || size > uint32_t(INT32_MAX) - 4) return nullptr;
  VHandle h = memory->NewHandle(sLONG(size) + 4, 0);
  if (!h) return nullptr;
  char* bytes = memory->LockHandle(h);
  const uint8_t tag[4] = {uint8_t(kHandleTag), uint8_t(kHandleTag >> 8), uint8_t(kHandleTag >> 16),
                          uint8_t(kHandleTag >> 24)};
  std::memcpy(bytes, tag, 4);
  win32::GetRegionData(fRegion, size, bytes + 4);
  memory->UnlockHandle(h);
  return h;
}

bool VRegion::FromHandle(VHandle handle) {
  VMemoryMgr* memory = VMemoryMgr::Get();
  if (!handle || !memory) return false;
  const sLONG size = memory->GetHandleSize(handle);
  if (size < 4) return false;
  const char* bytes = memory->LockHandle(handle);
  const uLONG tag = uLONG(uint8_t(bytes[0])) | uLONG(uint8_t(bytes[1])) << 8 | uLONG(uint8_t(bytes[2])) << 16 |
                    uLONG(uint8_t(bytes[3])) << 24;
  win32::HRGN made = tag == kHandleTag ? win32::ExtCreateRegion(nullptr, uint32_t(size - 4), bytes + 4) : nullptr;
  memory->UnlockHandle(handle);
  if (!made) return false;
  Adopt(made, true);
  return true;
}

void VRegion::SetOrigin(sLONG x, sLONG y) {
  win32::OffsetRgn(fRegion, sLONG(uLONG(x) - uLONG(fLeft)), sLONG(uLONG(y) - uLONG(fTop)));
  fLeft = x, fTop = y;
}

void VRegion::SetSize(sLONG, sLONG) {}

bool VRegion::Contains(const VPoint& p) const { return win32::PtInRegion(fRegion, p.GetX(), p.GetY()); }

bool VRegion::ContainsLocal(const VPoint& p) const {
  return win32::PtInRegion(fRegion, sLONG(uLONG(p.GetX()) + uLONG(fLeft)), sLONG(uLONG(p.GetY()) + uLONG(fTop)));
}

void VRegion::Inset(sLONG, sLONG) {}

bool VRegion::Intersects(const VShape& other) const {
  win32::RECT r;
  other.GetWinRect(r);
  return win32::RectInRegion(fRegion, &r);
}

void VRegion::SetEmpty() {
  if (fOwns) {
    if (fRegion) win32::DeleteObject(fRegion);
    fRegion = win32::CreateRectRgn(0, 0, 0, 0);
  } else {
    win32::HRGN empty = win32::CreateRectRgn(0, 0, 0, 0);
    win32::CombineRgn(fRegion, empty, nullptr, win32::RGN_COPY);
    win32::DeleteObject(empty);
  }
  fLeft = fTop = fWidth = fHeight = 0;
}

bool VRegion::IsEmpty() const { return fWidth == 0 && fHeight == 0; }

}  // namespace oldbox
