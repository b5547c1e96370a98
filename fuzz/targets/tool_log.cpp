// The end of a data tools' log as the maintenance center reads it: any bytes through the XML
// reader into the log handler's bag, then as the log file of a database whose last run the
// center shows (ReadLastToolResultOfLog: the file's time, the parse, a log cut short, the cache).
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "maintenance/center/VLastToolResult.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"

namespace {

bool KnownStatus(nexa::sLONG status) {
  const nexa::sLONG plain = status & ~kToolResultCanceled;
  return plain >= kToolResultNotEnded && plain <= kToolResultUnreadable &&
         (status == plain || plain == kToolResultSucceeded || plain == kToolResultFailed);
}

}  // namespace

QZ_FUZZ_TARGET(tool_log) {
  using namespace nexa;
  if (size > 1 << 20) return 0;
  {
    VValueBag bag;
    VLogFileXMLHandler handler(&bag);
    VXMLParser::Parse(data, size, &handler);
  }
  // The cache answers a log of the time it was read at: each run's log is a second later.
  static const std::filesystem::path log = QzFuzzScratchPath("tool_log") / "Data Verification.xml";
  static auto written = std::filesystem::file_time_type::clock::now();
  std::filesystem::create_directories(log.parent_path());
  std::ofstream(log, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  written += std::chrono::seconds(1);
  std::filesystem::last_write_time(log, written);
  VTime time, again;
  sLONG status = 0, cached = 0;
  ReadLastToolResultOfLog(log.string(), true, 1, time, status);
  if (!KnownStatus(status)) std::abort();
  // Read again unchanged, it is answered from the cache the same.
  const sLONG8 parses = CountToolLogParses();
  ReadLastToolResultOfLog(log.string(), true, 1, again, cached);
  if (cached != status || again != time || CountToolLogParses() != parses) std::abort();
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
