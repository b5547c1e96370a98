#pragma once
// The progress of one long operation run off the language (an engine task), seen by the
// program's activity list: its first session is the activity, nested sessions its
// sub-operations. The user may ask it to stop; the operation learns it from Progress.
#include <vector>

#include "platform/fundus/VString.h"

namespace nexa {

// What an operation stopped from its progress indicator answers (the toolbox's cancel error).
constexpr VError VE_USER_ABORTED = MakeVError(kCOMPONENT_NEXA, 6);

class VProgressIndicator {
 public:
  VProgressIndicator() = default;
  virtual ~VProgressIndicator();
  VProgressIndicator(const VProgressIndicator&) = delete;
  VProgressIndicator& operator=(const VProgressIndicator&) = delete;

  // A session of `maximum` steps (0: of unknown length) titled with the message.
  void BeginSession(sLONG8 maximum, const VString& message);
  void EndSession();
  // The current session reached `value`; false once the user asked the operation to stop.
  bool Progress(sLONG8 value);
  // The user stopped the activity, or what shows the progress asks the operation to stop.
  bool IsInterrupted() const;
  sLONG CountSessions() const { return sLONG(fSessions.size()); }
  sLONG8 GetValue() const { return fSessions.empty() ? 0 : fSessions.back().value; }
  sLONG8 GetMaximum() const { return fSessions.empty() ? 0 : fSessions.back().maximum; }
  // The activity's number in the progress manager; 0 outside any session.
  sLONG GetActivity() const { return fActivity; }
  // How far the current session got, from 0 to 1 (0 for one of unknown length).
  double ComputePercentDone() const;

 protected:
  // What an indicator showing the progress elsewhere adds: a session begun (it is the current
  // one) or ended, and a step, which goes on only while it answers true.
  virtual void DoBeginSession() {}
  virtual bool DoProgress() { return true; }
  virtual void DoEndSession() {}
  // A stop asked where the progress shows (a page closed), seen between two steps as well.
  virtual bool DoIsInterrupted() const { return false; }

 private:
  struct Session {
    sLONG8 maximum = 0;
    sLONG8 value = 0;
  };
  std::vector<Session> fSessions;
  sLONG fActivity = 0;
};

// A session of an indicator (which may be null) for the length of a scope.
class StProgressSession {
 public:
  StProgressSession(VProgressIndicator* progress, sLONG8 maximum, const VString& message) : fProgress(progress) {
    if (fProgress) fProgress->BeginSession(maximum, message);
  }
  ~StProgressSession() {
    if (fProgress) fProgress->EndSession();
  }
  StProgressSession(const StProgressSession&) = delete;
  StProgressSession& operator=(const StProgressSession&) = delete;

 private:
  VProgressIndicator* fProgress;
};

}  // namespace nexa
