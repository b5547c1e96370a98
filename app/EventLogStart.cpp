#include "app/EventLogStart.h"

#include "app/base/VQzLocalizationManager.h"
#include "legacy/compat/MacCharset.h"
#include "runtime/CLogger.h"

using nexa::sLONG;

sLONG StartEventLog(const uint8_t* sourceName, const uint8_t* messageFileName) {
  InitEventLog(sourceName, messageFileName);
  CLogger* logger = GetEventLogger();
  if (!logger) return -1;
  // The logger opened the source already; opening it again answers whether that worked.
  return logger->OpenSource(sourceName);
}

sLONG StartProgramEventLog() {
  nexa::VString source;
  GetIndexedStringOrRef(33, 5, source);
  uint8_t sourceName[256] = {0};
  VStringToMacString(source, sourceName, sizeof sourceName);
  static const uint8_t kMessageFile[] = "\x09QZMSG.DLL";
  return StartEventLog(sourceName, kMessageFile);
}
