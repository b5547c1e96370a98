// A legacy print session's stored settings ('XPRI' and its chunks), read into a session on the
// PDF printer: reading never goes past the bytes there are, answers one of its codes, and what
// the session then holds writes out again.
#include <cstdlib>

#include "fuzz/FuzzTarget.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/printing/VPrintSession.h"
#include "legacy/toolbox/streams/VStream.h"

namespace {

oldbox::VMemoryMgr_Mac gPrintSettingsMemory;

}  // namespace

QZ_FUZZ_SETUP(legacy_print_settings) { oldbox::VMemoryMgr::Install(&gPrintSettingsMemory); }

QZ_FUZZ_TARGET(legacy_print_settings) {
  if (size > 1 << 16) return 0;
  oldbox::VMemoryMgr::Install(&gPrintSettingsMemory);
  oldbox::VPtrStream in(data, oldbox::sLONG(size));
  in.OpenReading();
  oldbox::VPrintSession session;
  const oldbox::sLONG result = session.ReadFromStream(&in, 0);
  const oldbox::sLONG position = in.GetPos();
  if (position > oldbox::sLONG(size)) std::abort();
  if (result < 0) std::abort();
  oldbox::VHandle out = gPrintSettingsMemory.NewHandle(0, 0);
  {
    oldbox::VHandleStream w(out);
    w.OpenWriting();
    if (session.WriteToStream(&w, 0) != 0) std::abort();
    w.CloseWriting(true);
  }
  // The magic, the version and the page setup at least.
  if (gPrintSettingsMemory.GetHandleSize(out) < 46) std::abort();
  gPrintSettingsMemory.DisposeHandle(out);
  return 0;
}
