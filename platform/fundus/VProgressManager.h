#pragma once
// The long operations running in the program (data tools, backups...), each a stack of progress
// indicators: the operation itself, then its sub-operations in order. Snapshots are taken from
// any thread.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"

namespace nexa {

class VJSONObject;

class VProgressIndicatorInfo {
 public:
  const VUUID& GetUUID() const { return fUUID; }
  const VString& GetMessage() const { return fMessage; }
  const VTime& GetStartTime() const { return fStart; }
  // Milliseconds since the indicator began (on VSystem's clock).
  sLONG8 GetDuration() const;
  // "uuid", "message", "startTime" (local time text) and "duration"; retained for the caller.
  VJSONObject* GetJSONObject() const;

 private:
  friend class VProgressManager;
  VUUID fUUID;
  VString fMessage;
  VTime fStart;
  uLONG8 fStartMilliseconds = 0;
};

class VProgressManager {
 public:
  // A new activity with its message; its number for the calls below.
  static sLONG BeginActivity(const VString& message);
  static void EndActivity(sLONG activity);
  // The sub-operation at the given depth (1 the first) takes the message; deeper ones end.
  static void SetOperation(sLONG activity, sLONG depth, const VString& message);
  static void EndOperations(sLONG activity, sLONG fromDepth);
  // Every running activity, in the order they began: its indicators, the activity first.
  static std::vector<std::vector<VProgressIndicatorInfo>> GetAllProgressInfo();
  // The user asked to stop the activity holding the indicator; false when no running activity
  // holds it. The activity sees it through IsUserAborted and stops when it can.
  static bool UserAbort(const VUUID& indicator);
  static bool IsUserAborted(sLONG activity);

 private:
  static VProgressIndicatorInfo NewIndicator(const VString& message);
};

// An activity for the life of the scope.
class StProgressActivity {
 public:
  explicit StProgressActivity(const VString& message) : fActivity(VProgressManager::BeginActivity(message)) {}
  ~StProgressActivity() { VProgressManager::EndActivity(fActivity); }
  StProgressActivity(const StProgressActivity&) = delete;
  StProgressActivity& operator=(const StProgressActivity&) = delete;
  sLONG GetActivity() const { return fActivity; }

 private:
  sLONG fActivity;
};

}  // namespace nexa
