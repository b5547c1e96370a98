// A legacy column's stored form ('4OBJ' or '5OBJ', either byte order), read from a plain stream
// and from a record stream over a BLOB field holding the same bytes, as the host lends it. The
// first byte chooses the reader's platform and where the record stream is searched from. What
// reads must write back as '5OBJ' and read again to the same column.
#include <cstdlib>
#include <cstring>

#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VEngineObject.h"
#include "legacy/toolbox/engine/VRecordStream.h"
#include "legacy/toolbox/streams/VStream.h"
#include "plugins/sdk/QzPluginInterface.h"

namespace {

oldbox::VMemoryMgr_Mac gEngineObjectMemory;

// The BLOB field the host lends: the input's bytes.
QzBlock gField{};

int32_t FieldHost(int16_t selector, QzHostCallBlock* block) {
  switch (-selector) {
    case 12: block->long1 = 30; break;
    case 17:
      block->long1 = 30;
      block->textHandle = &gField;
      break;
    default: block->error = -1; break;
  }
  return 0;
}

// Unit by unit: the collation needs the international settings, which are not installed here.
bool SameText(const oldbox::VString& a, const oldbox::VString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (oldbox::sLONG i = 1; i <= a.GetLength(); ++i)
    if (a.GetCharAt(i) != b.GetCharAt(i)) return false;
  return true;
}

bool SameColumn(oldbox::VEngineObject& a, oldbox::VEngineObject& b) {
  using namespace oldbox;
  if (a.GetTable() != b.GetTable() || a.GetField() != b.GetField() || !SameText(a.GetFormatText(), b.GetFormatText()))
    return false;
  if (uBYTE(a.GetDateFormatIndex()) != b.GetDateFormatIndex() || uBYTE(a.GetTimeFormatIndex()) != b.GetTimeFormatIndex())
    return false;
  VMemoryMgr* memory = VMemoryMgr::Get();
  const sLONG sa = a.IsFormula() ? memory->GetHandleSize(a.GetFormula()) : 0;
  const sLONG sb = b.IsFormula() ? memory->GetHandleSize(b.GetFormula()) : 0;
  return sa == sb && (sa == 0 || std::memcmp(*a.GetFormula(), *b.GetFormula(), size_t(sa)) == 0);
}

// A column that read writes back and reads again the same, in the writer's own platform.
void CheckRoundTrip(oldbox::VEngineObject& column) {
  using namespace oldbox;
  VHandle out = gEngineObjectMemory.NewHandle(0, 0);
  {
    VHandleStream w(out);
    w.OpenWriting();
    if (column.WriteToStream(&w, 0) != 0) std::abort();
    w.CloseWriting(true);
  }
  VPtrStream in(*out, gEngineObjectMemory.GetHandleSize(out));
  in.OpenReading();
  VEngineObject again;
  if (again.ReadFromStream(&in, 0) != 0 || !SameColumn(column, again)) std::abort();
  gEngineObjectMemory.DisposeHandle(out);
}

}  // namespace

QZ_FUZZ_SETUP(engine_object) { oldbox::VMemoryMgr::Install(&gEngineObjectMemory); }

QZ_FUZZ_TARGET(engine_object) {
  using namespace oldbox;
  if (size < 1 || size > 1 << 16) return 0;
  VMemoryMgr::Install(&gEngineObjectMemory);
  const sWORD platform = (data[0] & 1) ? kPlatformMacPPC : kPlatformIntel;
  const uint8_t* bytes = data + 1;
  const auto length = sLONG(size - 1);
  {
    VPtrStream in(bytes, length);
    in.OpenReading();
    in.SetPlatforms(platform, kPlatformIntel);
    VEngineObject column;
    if (column.ReadFromStream(&in, 0) == 0 && in.GetError() == 0) CheckRoundTrip(column);
  }
  const EngineCallbackEntryProc before = VEngine::GetCallbackEntry();
  gField = QzBlock{const_cast<uint8_t*>(bytes), length};
  VEngine::SetCallbackEntry(&FieldHost);
  {
    VRecordStream field(1, 1, false);
    if (field.OpenReading() == 0) {
      if (field.GetSize() != length) std::abort();
      field.SetPlatforms(platform, kPlatformIntel);
      VEngineObject column;
      if (column.ReadFromStream(&field, 0) == 0 && field.GetError() == 0) CheckRoundTrip(column);
      // Searches from a position the input chooses, inside the field or past it.
      field.SetPos(sLONG(data[0] >> 1) - 8);
      const sLONG found = field.FindByte(data[size - 1]);
      if (found < 0 || found > length) std::abort();
      if (field.FindWord(0x4F42) > length || field.FindLong(sLONG(VEngineObject::kTagForm5)) > length) std::abort();
      field.CloseReading();
    }
  }
  VEngine::SetCallbackEntry(before);
  return 0;
}
