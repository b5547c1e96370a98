#include "platform/fundus/VProgressIndicator.h"

#include "platform/fundus/VProgressManager.h"

namespace nexa {

VProgressIndicator::~VProgressIndicator() {
  if (fActivity != 0) VProgressManager::EndActivity(fActivity);
}

void VProgressIndicator::BeginSession(sLONG8 maximum, const VString& message) {
  if (fSessions.empty())
    fActivity = VProgressManager::BeginActivity(message);
  else
    VProgressManager::SetOperation(fActivity, CountSessions(), message);
  fSessions.push_back(Session{maximum < 0 ? 0 : maximum, 0});
  DoBeginSession();
}

void VProgressIndicator::EndSession() {
  if (fSessions.empty()) return;
  DoEndSession();
  fSessions.pop_back();
  if (fSessions.empty()) {
    VProgressManager::EndActivity(fActivity);
    fActivity = 0;
  } else {
    VProgressManager::EndOperations(fActivity, CountSessions());
  }
}

bool VProgressIndicator::Progress(sLONG8 value) {
  if (fSessions.empty()) return true;
  Session& session = fSessions.back();
  session.value = session.maximum > 0 && value > session.maximum ? session.maximum : (value < 0 ? 0 : value);
  // Asked even when the user stopped the activity: what shows the progress hears every step.
  const bool goOn = DoProgress();
  return goOn && !IsInterrupted();
}

double VProgressIndicator::ComputePercentDone() const {
  if (fSessions.empty() || fSessions.back().maximum <= 0) return 0;
  return double(fSessions.back().value) / double(fSessions.back().maximum);
}

bool VProgressIndicator::IsInterrupted() const {
  return (fActivity != 0 && VProgressManager::IsUserAborted(fActivity)) || DoIsInterrupted();
}

}  // namespace nexa
