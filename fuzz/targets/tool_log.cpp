// The end of a data tools' log as the maintenance center reads it: any bytes through the XML
// reader into the log handler's bag.
#include "fuzz/FuzzTarget.h"
#include "maintenance/center/VLastToolResult.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"

QZ_FUZZ_TARGET(tool_log) {
  using namespace nexa;
  if (size > 1 << 20) return 0;
  VValueBag bag;
  VLogFileXMLHandler handler(&bag);
  VXMLParser::Parse(data, size, &handler);
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
