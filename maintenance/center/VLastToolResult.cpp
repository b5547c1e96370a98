#include "maintenance/center/VLastToolResult.h"

#include <chrono>
#include <filesystem>
#include <atomic>
#include <map>
#include <mutex>

#include "database/DatabaseFileHelpers.h"
#include "database/VQzDatabase.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

// The answer of each kind per log, with the log's modification time it was read at. The answer
// itself is kept: a second call on an unchanged log answers what the first one did.
struct CachedResult {
  VRefPtr<VValueBag> bag;
  sLONG status = kToolResultNone;
};
std::mutex gCacheMutex;
std::map<std::pair<std::string, sLONG>, CachedResult> gCache;
std::atomic<sLONG8> gParses{0};

const VString kLastModificationTime("lastModificationTime"), kTime("time"), kSuccess("success"),
    kUserCanceled("user_canceled");

bool ModificationTime(const std::string& path, VTime& out) {
  std::error_code ec;
  const fs::file_time_type when = fs::last_write_time(path, ec);
  if (ec) return false;
  const auto since = std::chrono::file_clock::to_sys(when).time_since_epoch();
  out.FromUnixMilliseconds(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  return true;
}

}  // namespace

IXMLHandler* VLogFileXMLHandler::StartElement(const VString& elementName) {
  fInStopTimer = false;
  if (elementName == VString("verifylog")) {
    fRootSeen = true;
    return this;
  }
  if (elementName == VString("stop_timer")) {
    fInStopTimer = true;
    return this;
  }
  return nullptr;
}

void VLogFileXMLHandler::SetAttribute(const VString& name, const VString& value) {
  if (!fInStopTimer || !fBag) return;
  if (name == kTime) {
    VTime time;
    time.FromXMLString(value);
    fBag->SetTime(kTime, time);
    fTimeSeen = true;
  } else if (name == kSuccess) {
    fBag->SetBool(kSuccess, value == VString("true"));
    fSuccessSeen = true;
  } else if (name == kUserCanceled) {
    fBag->SetBool(kUserCanceled, value == VString("true"));
  }
}

sLONG8 CountToolLogParses() { return gParses.load(); }

VError ReadLastToolResultOfLog(const std::string& logPath, bool hasData, sLONG kind, VTime& outTime, sLONG& outStatus) {
  outTime = VTime();
  outStatus = kToolResultNone;
  if (!hasData || logPath.empty()) return VE_OK;
  VTime modified;
  std::error_code ec;
  if (!fs::exists(logPath, ec) || !ModificationTime(logPath, modified)) return VE_OK;
  std::lock_guard<std::mutex> lock(gCacheMutex);
  CachedResult& cached = gCache[{logPath, kind}];
  if (!cached.bag) cached.bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  VValueBag& bag = *cached.bag;
  VTime seen, time;
  if (bag.GetTime(kLastModificationTime, seen) && seen == modified && bag.GetTime(kTime, time)) {
    // The status as first answered, its cancel bit included.
    outTime = time;
    outStatus = cached.status;
    return VE_OK;
  }
  {
    bool canceled = false;
    ++gParses;
    // What an earlier run left in the bag says nothing of this one.
    bag.RemoveAttribute(kTime);
    bag.RemoveAttribute(kSuccess);
    bag.RemoveAttribute(kUserCanceled);
    VLogFileXMLHandler handler(&bag);
    // A log cut short (its run still going, or stopped) is not well-formed, yet what it holds up
    // to the cut reads: it is unreadable only when not even its root could be read.
    const VError parsed = VXMLParser::ParseFile(logPath, &handler);
    if (parsed != VE_OK && (!handler.SawRoot() || parsed != VE_XML_PARSE)) {
      outStatus = kToolResultUnreadable;
      outTime = modified;
      bag.SetTime(kTime, modified);
    } else if (handler.SawTime()) {
      // The log's time is an instant (UTC in its XML form): it is kept as it reads.
      if (!bag.GetTime(kTime, outTime) || outTime.GetStamp() == 0) outTime = modified;
      bag.SetTime(kTime, outTime);
      if (handler.SawSuccess()) {
        bool success = false;
        bag.GetBool(kSuccess, success);
        outStatus = success ? kToolResultSucceeded : kToolResultFailed;
        bag.GetBool(kUserCanceled, canceled);
      } else {
        outStatus = kToolResultUnknown;
      }
    } else {
      outStatus = kToolResultNotEnded;
      outTime = modified;
      bag.SetTime(kTime, modified);
    }
    if (canceled) outStatus += kToolResultCanceled;
    bag.SetTime(kLastModificationTime, modified);
    cached.status = outStatus;
  }
  return VE_OK;
}

VError ReadLastToolResult(const VQzDatabase& database, sLONG kind, VTime& outTime, sLONG& outStatus) {
  const bool hasData = !database.GetDataFilePath().empty();
  return ReadLastToolResultOfLog(hasData ? GetDatabaseLogFile(kind, database) : std::string(), hasData, kind, outTime,
                                 outStatus);
}
