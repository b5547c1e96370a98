// Legacy picture values as stored bytes: the first byte chooses the byte order (odd: most
// significant first) and the reader (bit 1: an enhanced metafile's stream form, bit 2: the
// hexadecimal form, else a QuickDraw picture's stream form). Whatever is read must stream out
// again to the same size it holds, and never read past the bytes there are.
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/VImageData.h"
#include "legacy/toolbox/streams/VStream.h"

namespace {

oldbox::VMemoryMgr_Mac gPictureValuesMemory;

}  // namespace

QZ_FUZZ_SETUP(legacy_picture_values) { oldbox::VMemoryMgr::Install(&gPictureValuesMemory); }

QZ_FUZZ_TARGET(legacy_picture_values) {
  if (size < 1 || size > 1 << 16) return 0;
  oldbox::VMemoryMgr::Install(&gPictureValuesMemory);
  const oldbox::sWORD order = (data[0] & 1) ? 1 : 2;
  oldbox::VPtrStream in(data + 1, oldbox::sLONG(size - 1));
  in.OpenReading();
  in.SetPlatforms(order, 2);
  oldbox::VPictData pict;
  oldbox::VEmfData emf;
  oldbox::VImageData* value = &pict;
  if (data[0] & 2) {
    value = &emf;
    emf.ReadFromStream(&in, 0);
  } else if (data[0] & 4) {
    pict.ReadHex(&in, ';', data[0] & 8 ? 1 : 0);
  } else {
    pict.ReadFromStream(&in, 0);
  }
  if (value->GetDataSize() > oldbox::sLONG(size)) std::abort();
  oldbox::sLONG width, height;
  value->GetSize(width, height);
  oldbox::VHandle out = gPictureValuesMemory.NewHandle(0, 0);
  {
    oldbox::VHandleStream w(out);
    w.OpenWriting();
    w.SetPlatforms(2, order);
    value->WriteToStream(&w, 0);
    w.CloseWriting(true);
  }
  if (gPictureValuesMemory.GetHandleSize(out) != 4 + value->GetDataSize()) std::abort();
  gPictureValuesMemory.DisposeHandle(out);
  return 0;
}
