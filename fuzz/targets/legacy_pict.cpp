// QuickDraw pictures as the legacy toolbox reads them (stored pictures, the clipboard,
// plug-ins): the first two bytes choose an opcode that the parser looks for through the whole
// picture that follows; then the direct pixel maps are narrowed in place, which must leave
// nothing to narrow a second time.
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/core/VPictureKinds.h"
#include "legacy/toolbox/graphics/VPictParser.h"
#include "legacy/toolbox/streams/VStream.h"

namespace {

oldbox::VMemoryMgr_Mac gLegacyPictMemory;

}  // namespace

QZ_FUZZ_SETUP(legacy_pict) { oldbox::VMemoryMgr::Install(&gLegacyPictMemory); }

QZ_FUZZ_TARGET(legacy_pict) {
  if (size < 2 || size > 1 << 20) return 0;
  const auto opcode = oldbox::sWORD(data[0] << 8 | data[1]);
  const uint8_t* pict = data + 2;
  const auto length = oldbox::sLONG(size - 2);
  {
    oldbox::VPtrStream stream(pict, length);
    stream.OpenReading();
    oldbox::VPictParser parser(&stream, false);
    if (parser.ReadHeader() == 0) {
      oldbox::sLONG previous = -1;
      for (oldbox::sLONG at = parser.FindNextOpcode(opcode); at >= 0; at = parser.FindNextOpcode(opcode)) {
        if (at <= previous || at >= length) std::abort();
        previous = at;
      }
    }
    parser.Close();
    stream.CloseReading();
  }
  oldbox::VMemoryMgr* memory = oldbox::VMemoryMgr::Get();
  oldbox::VHandle handle = memory->NewHandleFromData(pict, length);
  if (!handle) return 0;
  if (oldbox::LimitDirectBitsValue(handle) && oldbox::LimitDirectBitsValue(handle)) std::abort();
  memory->DisposeHandle(handle);
  return 0;
}
