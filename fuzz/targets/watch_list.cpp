// A saved watch list (the debugger's kept list of a user, copied rows on the clipboard): the rows
// read one by one as a load reads them, each written again and read back to the same bytes, then
// the whole list loaded into a watch pane of no process, as the debugger window restores it.
#include <cstdlib>
#include <memory>
#include <vector>

#include "design/debugger/watch/AWatch.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchList.h"
#include "fuzz/FuzzLanguage.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "platform/pictor/VRect.h"

namespace {

std::vector<uint8_t> WatchBytes(const AWatch& watch, bool& written) {
  nexa::VPtrStream stream;
  stream.OpenWriting();
  written = WriteWatch(watch, stream) == nexa::VE_OK;
  stream.CloseWriting();
  const auto* p = static_cast<const uint8_t*>(stream.GetDataPtr());
  return p ? std::vector<uint8_t>(p, p + stream.GetDataSize()) : std::vector<uint8_t>();
}

// What a row of that kind reads back from its own bytes is written to the same bytes.
void CheckWrittenAgain(const AWatch& watch) {
  bool written = false;
  const std::vector<uint8_t> first = WatchBytes(watch, written);
  if (!written) return;
  nexa::VConstPtrStream stream(first.data(), first.size());
  if (stream.OpenReading() != nexa::VE_OK) std::abort();
  std::unique_ptr<AWatch> again(ReadWatch(stream));
  stream.CloseReading();
  if (!again) std::abort();
  bool rewritten = false;
  if (WatchBytes(*again, rewritten) != first || !rewritten) std::abort();
}

}  // namespace

QZ_FUZZ_SETUP(watch_list) { QzFuzzLanguageStructure(); }

QZ_FUZZ_TARGET(watch_list) {
  if (size > 1 << 20) return 0;
  QzFuzzLanguageStructure();
  {
    nexa::VConstPtrStream stream(data, size);
    if (size > 0 && stream.OpenReading() == nexa::VE_OK) {
      for (;;) {
        nexa::uBYTE marker = 0;
        if (stream.GetByte(marker) != nexa::VE_OK || marker == 0) break;
        std::unique_ptr<AWatch> watch(ReadWatch(stream));
        if (!watch) break;
        CheckWrittenAgain(*watch);
        nexa::sLONG flags = 0;
        if (stream.GetLong(flags) != nexa::VE_OK) break;
      }
      stream.CloseReading();
    }
  }
  {
    VWatchViewDelegate pane(kWatchShowIcons, 0, nexa::VRect(0, 0, 400, 2000));
    AWatchContext ctx(&pane);
    LoadWatchList(ctx, data, size);
  }
  nexa::VTask::GetCurrent()->FlushErrors();
  return 0;
}
