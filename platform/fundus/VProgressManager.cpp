#include "platform/fundus/VProgressManager.h"

#include <map>
#include <mutex>
#include <set>

#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VSystem.h"

namespace nexa {

namespace {

struct Activities {
  std::mutex mutex;
  sLONG next = 1;
  std::map<sLONG, std::vector<VProgressIndicatorInfo>> running;  // by number: in the order they began
  std::set<sLONG> aborted;
};

Activities& GetActivities() {
  static Activities activities;
  return activities;
}

}  // namespace

sLONG8 VProgressIndicatorInfo::GetDuration() const { return sLONG8(VSystem::GetMilliseconds() - fStartMilliseconds); }

VJSONObject* VProgressIndicatorInfo::GetJSONObject() const {
  auto* object = new VJSONObject;
  VString uuid, start;
  fUUID.GetString(uuid);
  fStart.GetStringLocalTime(start);
  object->SetProperty(VString("uuid"), VJSONValue(uuid));
  object->SetProperty(VString("message"), VJSONValue(fMessage));
  object->SetProperty(VString("startTime"), VJSONValue(start));
  object->SetProperty(VString("duration"), VJSONValue(Real(GetDuration())));
  return object;
}

VProgressIndicatorInfo VProgressManager::NewIndicator(const VString& message) {
  VProgressIndicatorInfo info;
  info.fUUID.Regenerate();
  info.fMessage = message;
  VTime::Now(info.fStart);
  info.fStartMilliseconds = VSystem::GetMilliseconds();
  return info;
}

sLONG VProgressManager::BeginActivity(const VString& message) {
  Activities& a = GetActivities();
  VProgressIndicatorInfo info = NewIndicator(message);
  std::lock_guard<std::mutex> lock(a.mutex);
  const sLONG number = a.next++;
  a.running[number].push_back(info);
  return number;
}

void VProgressManager::EndActivity(sLONG activity) {
  Activities& a = GetActivities();
  std::lock_guard<std::mutex> lock(a.mutex);
  a.running.erase(activity);
  a.aborted.erase(activity);
}

bool VProgressManager::UserAbort(const VUUID& indicator) {
  Activities& a = GetActivities();
  std::lock_guard<std::mutex> lock(a.mutex);
  for (const auto& [number, stack] : a.running)
    for (const VProgressIndicatorInfo& info : stack)
      if (info.fUUID == indicator) {
        a.aborted.insert(number);
        return true;
      }
  return false;
}

bool VProgressManager::IsUserAborted(sLONG activity) {
  Activities& a = GetActivities();
  std::lock_guard<std::mutex> lock(a.mutex);
  return a.aborted.count(activity) != 0;
}

void VProgressManager::SetOperation(sLONG activity, sLONG depth, const VString& message) {
  Activities& a = GetActivities();
  std::lock_guard<std::mutex> lock(a.mutex);
  auto it = a.running.find(activity);
  if (it == a.running.end() || depth < 1) return;
  auto& stack = it->second;
  if (sLONG(stack.size()) > depth + 1) stack.resize(size_t(depth) + 1);
  if (sLONG(stack.size()) == depth + 1 && stack[size_t(depth)].fMessage == message) return;
  VProgressIndicatorInfo info = NewIndicator(message);
  if (sLONG(stack.size()) == depth + 1)
    stack[size_t(depth)] = info;
  else if (sLONG(stack.size()) == depth)
    stack.push_back(info);
}

void VProgressManager::EndOperations(sLONG activity, sLONG fromDepth) {
  Activities& a = GetActivities();
  std::lock_guard<std::mutex> lock(a.mutex);
  auto it = a.running.find(activity);
  if (it != a.running.end() && fromDepth >= 1 && sLONG(it->second.size()) > fromDepth)
    it->second.resize(size_t(fromDepth));
}

std::vector<std::vector<VProgressIndicatorInfo>> VProgressManager::GetAllProgressInfo() {
  Activities& a = GetActivities();
  std::lock_guard<std::mutex> lock(a.mutex);
  std::vector<std::vector<VProgressIndicatorInfo>> out;
  for (const auto& [number, stack] : a.running) out.push_back(stack);
  return out;
}

}  // namespace nexa
