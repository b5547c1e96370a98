#pragma once
// The program's events in the system log (syslog, see platform/win32/EventLog.h).
//
// Event arguments are a list ended by a null entry: an entry below 256 is a small number written
// in decimal (EventNumber makes one of 1 to 255; 0 would end the list), any other entry is a Mac
// string (length byte, then the bytes in the Mac character set).
#include <cstdint>

#include "platform/fundus/VObject.h"
#include "platform/win32/EventLog.h"

using EventArgument = const void*;
inline EventArgument EventNumber(unsigned number) { return reinterpret_cast<EventArgument>(uintptr_t(number & 0xFF)); }

// Message ids of this program (their texts are those of the message file "QZMSG.DLL").
constexpr uint32_t kEventDatabaseOpened = 2;
constexpr uint32_t kEventWebServerStarted = 3;
constexpr uint32_t kEventWebServerStopped = 4;
constexpr uint32_t kEventLanguageWarning = 0x80000006;
constexpr uint32_t kEventLanguageError = 0xC0000007;
constexpr uint32_t kEventLanguageInformation = 0x40000008;
constexpr uint32_t kEventNetworkStartFailed = 0xC0000009;

class CLogger : public nexa::VObject {
 public:
  CLogger();
  explicit CLogger(const uint8_t* sourceName);
  ~CLogger() override;

  // 0, or -1 when the log functions are not available or the source cannot be registered.
  nexa::sLONG OpenSource(const uint8_t* sourceName);
  void CloseSource();
  // 0, or -1 when unavailable or without a source. args: ended by a null entry.
  nexa::sLONG Report(uint16_t type, uint32_t eventId, uint32_t dataSize, const void* rawData,
                     const EventArgument* args);
  nexa::sLONG ReportArgs(uint16_t type, uint32_t eventId, uint32_t dataSize, const void* rawData, ...);
  bool IsAvailable() const { return fAvailable; }

 private:
  void LoadFunctions();

  bool fAvailable = false;
  win32::EventSourceHandle fSource = nullptr;
};

// Installs the source's message texts: those of the program for "QZMSG.DLL" (or no file).
// 0, or -1 for an empty source name.
nexa::sLONG InstallEventSource(const uint8_t* sourceName, const uint8_t* messageFile);
// Creates the program's logger, installs its source and opens it.
void InitEventLog(const uint8_t* sourceName, const uint8_t* messageFile);
// Report through the program's logger when there is one; the arguments end with a null entry.
void LogEvent(uint16_t type, uint32_t eventId, uint32_t dataSize, const void* rawData, ...);
// The type comes from the id's two top bits: 0 success, 1 information, 2 warning, 3 error.
void LogMessage(uint32_t messageId, ...);
void DeleteEventLogger();
CLogger* GetEventLogger();

// The event type of a message id.
uint16_t EventTypeOfMessage(uint32_t messageId);
