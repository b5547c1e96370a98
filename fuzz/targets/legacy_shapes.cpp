// Legacy polygons and regions as stored bytes give them back: the first byte chooses the byte
// order (odd: most significant first), the rest is read as a polygon's stream form, which must
// write back to what it read; the same bytes as a region's handle form must make a region that
// gives back a handle of its own form.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/streams/VStream.h"

namespace {

oldbox::VMemoryMgr_Mac gLegacyShapesMemory;

}  // namespace

QZ_FUZZ_SETUP(legacy_shapes) { oldbox::VMemoryMgr::Install(&gLegacyShapesMemory); }

QZ_FUZZ_TARGET(legacy_shapes) {
  if (size < 1 || size > 1 << 16) return 0;
  oldbox::VMemoryMgr::Install(&gLegacyShapesMemory);
  const oldbox::sWORD order = (data[0] & 1) ? 1 : 2;
  const uint8_t* bytes = data + 1;
  const auto length = oldbox::sLONG(size - 1);
  {
    oldbox::VPtrStream in(bytes, length);
    in.OpenReading();
    in.SetPlatforms(order, 2);
    oldbox::VPolygon polygon;
    polygon.ReadFromStream(&in, 0);
    // Every point read must come back in the same form.
    oldbox::VHandle out = gLegacyShapesMemory.NewHandle(0, 0);
    {
      oldbox::VHandleStream w(out);
      w.OpenWriting();
      w.SetPlatforms(2, order);
      polygon.WriteToStream(&w, 0);
      w.CloseWriting(true);
    }
    // The tag and the points as they were read (the count says how many were whole).
    const oldbox::sLONG points = polygon.GetCount() * 8;
    if (gLegacyShapesMemory.GetHandleSize(out) != 6 + points) std::abort();
    if (polygon.GetCount() > 0 &&
        (std::memcmp(*out, bytes, 4) != 0 || std::memcmp(*out + 6, bytes + 6, size_t(points)) != 0))
      std::abort();
    gLegacyShapesMemory.DisposeHandle(out);
  }
  {
    oldbox::VHandle h = gLegacyShapesMemory.NewHandleFromData(bytes, length);
    oldbox::VRegion region;
    if (h && region.FromHandle(h)) {
      oldbox::VHandle again = region.ToHandle();
      oldbox::VRegion back;
      if (!again || !back.FromHandle(again) || back.GetLeft() != region.GetLeft() || back.GetWidth() != region.GetWidth())
        std::abort();
      gLegacyShapesMemory.DisposeHandle(again);
    }
    if (h) gLegacyShapesMemory.DisposeHandle(h);
  }
  return 0;
}
