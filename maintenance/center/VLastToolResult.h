#pragma once
// How the last verification or compaction of the open database ended, read from the end of the
// data tools' XML log ("Logs" beside the structure file) and kept until the log changes.
#include <string>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VXMLParser.h"

namespace nexa {
class VValueBag;
}
class VQzDatabase;

// Statuses answered; kToolResultCanceled is added when the user stopped the run.
enum EToolResultStatus : nexa::sLONG {
  kToolResultNone = 0,        // no data file, or no log
  kToolResultNotEnded = 1,    // the log has no end time
  kToolResultUnknown = 2,     // the end time is known, the log says nothing of success
  kToolResultSucceeded = 3,
  kToolResultFailed = 4,
  kToolResultUnreadable = 5,  // the log is not XML
};
constexpr nexa::sLONG kToolResultCanceled = 0x1000000;

// The reader of a log's "verifylog" root and its "stop_timer" attributes: "time" (an XML time),
// "success" and "user_canceled" ("true" or "false") go into the bag as a time and booleans.
class VLogFileXMLHandler : public nexa::VObject, public nexa::IXMLHandler {
 public:
  explicit VLogFileXMLHandler(nexa::VValueBag* bag) : fBag(bag) {}
  nexa::IXMLHandler* StartElement(const nexa::VString& elementName) override;
  void SetAttribute(const nexa::VString& name, const nexa::VString& value) override;
  bool SawTime() const { return fTimeSeen; }
  bool SawSuccess() const { return fSuccessSeen; }
  bool SawRoot() const { return fRootSeen; }

 private:
  bool fTimeSeen = false;
  bool fSuccessSeen = false;
  nexa::VValueBag* fBag;  // not owned
  bool fInStopTimer = false;
  bool fRootSeen = false;
};

// Kind 1 verify, 2 compact. Always answers 0; outStatus an EToolResultStatus, plus
// kToolResultCanceled for a cancelled run.
nexa::VError ReadLastToolResult(const VQzDatabase& database, nexa::sLONG kind, nexa::VTime& outTime, nexa::sLONG& outStatus);
// The same for a log file given by its path (hasData false: the database has no data file).
nexa::VError ReadLastToolResultOfLog(const std::string& logPath, bool hasData, nexa::sLONG kind, nexa::VTime& outTime,
                                     nexa::sLONG& outStatus);
// The logs parsed since the program started: a call answered from the cache parses none.
nexa::sLONG8 CountToolLogParses();
