#include "runtime/CLogger.h"

#include <cstdarg>
#include <string>
#include <vector>

#include <unicode/ucnv.h>

using nexa::sLONG;

namespace {

CLogger* gLogger = nullptr;

const win32::EventMessageTable& ProgramMessages() {
  static const win32::EventMessageTable kMessages = {
      {kEventDatabaseOpened, "Database opened: %1"},
      {kEventWebServerStarted, "Web server started: %1"},
      {kEventWebServerStopped, "Web server stopped: %1"},
      {kEventLanguageWarning, "%1"},
      {kEventLanguageError, "%1"},
      {kEventLanguageInformation, "%1"},
      {kEventNetworkStartFailed, "The %1 network layer could not start: %2 (error %3)"},
  };
  return kMessages;
}

std::string MacToText(const uint8_t* macString) {
  if (!macString || macString[0] == 0) return {};
  const char* bytes = reinterpret_cast<const char*>(macString + 1);
  int32_t length = macString[0];
  std::string out(size_t(length) * 3 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t written = ucnv_convert("UTF-8", "macintosh", out.data(), int32_t(out.size()), bytes, length, &status);
  if (U_FAILURE(status)) return std::string(bytes, size_t(length));
  out.resize(size_t(written));
  return out;
}

std::vector<std::string> ArgumentTexts(const EventArgument* args) {
  std::vector<std::string> texts;
  for (; args && *args; ++args) {
    uintptr_t value = reinterpret_cast<uintptr_t>(*args);
    texts.push_back(value < 256 ? std::to_string(value) : MacToText(static_cast<const uint8_t*>(*args)));
  }
  return texts;
}

std::vector<EventArgument> CollectArguments(va_list list) {
  std::vector<EventArgument> args;
  for (EventArgument a = va_arg(list, EventArgument); a; a = va_arg(list, EventArgument)) args.push_back(a);
  args.push_back(nullptr);
  return args;
}

}  // namespace

CLogger::CLogger() { LoadFunctions(); }

CLogger::CLogger(const uint8_t* sourceName) {
  LoadFunctions();
  if (OpenSource(sourceName) != 0) fAvailable = false;
}

CLogger::~CLogger() { CloseSource(); }

// The system log is always there; the flag stays for callers that test it.
void CLogger::LoadFunctions() { fAvailable = true; }

sLONG CLogger::OpenSource(const uint8_t* sourceName) {
  if (!fAvailable) return -1;
  CloseSource();
  fSource = win32::RegisterEventSource(MacToText(sourceName));
  return fSource ? 0 : -1;
}

void CLogger::CloseSource() {
  if (!fSource) return;
  win32::DeregisterEventSource(fSource);
  fSource = nullptr;
}

sLONG CLogger::Report(uint16_t type, uint32_t eventId, uint32_t dataSize, const void* rawData,
                      const EventArgument* args) {
  if (!fAvailable || !fSource) return -1;
  win32::ReportEvent(fSource, type, 0, eventId, ArgumentTexts(args), dataSize, rawData);
  return 0;
}

sLONG CLogger::ReportArgs(uint16_t type, uint32_t eventId, uint32_t dataSize, const void* rawData, ...) {
  va_list list;
  va_start(list, rawData);
  std::vector<EventArgument> args = CollectArguments(list);
  va_end(list);
  return Report(type, eventId, dataSize, rawData, args.data());
}

sLONG InstallEventSource(const uint8_t* sourceName, const uint8_t*) {
  std::string name = MacToText(sourceName);
  if (name.empty()) return -1;
  win32::InstallEventMessages(name, ProgramMessages());
  return 0;
}

void InitEventLog(const uint8_t* sourceName, const uint8_t* messageFile) {
  DeleteEventLogger();
  gLogger = new CLogger();
  InstallEventSource(sourceName, messageFile);
  gLogger->OpenSource(sourceName);
}

void LogEvent(uint16_t type, uint32_t eventId, uint32_t dataSize, const void* rawData, ...) {
  if (!gLogger) return;
  va_list list;
  va_start(list, rawData);
  std::vector<EventArgument> args = CollectArguments(list);
  va_end(list);
  gLogger->Report(type, eventId, dataSize, rawData, args.data());
}

uint16_t EventTypeOfMessage(uint32_t messageId) {
  static constexpr uint16_t kTypes[] = {win32::EVENTLOG_SUCCESS, win32::EVENTLOG_INFORMATION_TYPE,
                                        win32::EVENTLOG_WARNING_TYPE, win32::EVENTLOG_ERROR_TYPE};
  return kTypes[messageId >> 30];
}

void LogMessage(uint32_t messageId, ...) {
  if (!gLogger) return;
  va_list list;
  va_start(list, messageId);
  std::vector<EventArgument> args = CollectArguments(list);
  va_end(list);
  gLogger->Report(EventTypeOfMessage(messageId), messageId, 0, nullptr, args.data());
}

void DeleteEventLogger() {
  delete gLogger;
  gLogger = nullptr;
}

CLogger* GetEventLogger() { return gLogger; }
