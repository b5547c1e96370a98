#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VProgressManager.h"

using namespace nexa;

namespace {

VJSONValue Adopted(VJSONObject* object) {
  VJSONValue value(object);
  object->Release();
  return value;
}

VJSONValue Adopted(VJSONArray* array) {
  VJSONValue value(array);
  array->Release();
  return value;
}

}  // namespace

// Activity snapshot: the long operations running now, as arrays of identifiers, start times,
// durations, messages and sub-operations, or as one array of objects. A last "*" asks for the
// server's on a client; this program is never one, so the star only drops out.
void Command_1277(CommandCall& call, sLONG) {
  sLONG count = call.parameterCount;
  if (count > 0 && IsStarParameter(call, count)) --count;
  if (count != 5 && count != 4 && count != 1) return RaiseCallError(48, call);
  const auto activities = VProgressManager::GetAllProgressInfo();
  if (count == 1) {
    auto* objects = new VJSONArray;
    for (const auto& stack : activities) {
      VJSONObject* object = stack.front().GetJSONObject();
      if (stack.size() > 1) {
        auto* subs = new VJSONArray;
        for (size_t i = 1; i < stack.size(); ++i) subs->Push(Adopted(stack[i].GetJSONObject()));
        object->SetProperty(VString("subOperations"), Adopted(subs));
      }
      objects->Push(Adopted(object));
    }
    if (!SetArrayParameterFromJSON(call, 1, VT_ARRAY_OBJECT, objects)) RaiseCallError(54, call);
    objects->Release();
    return;
  }
  std::vector<VString> identifiers, starts, messages;
  auto* durations = new VJSONArray;
  auto* subOperations = new VJSONArray;
  for (const auto& stack : activities) {
    const VProgressIndicatorInfo& first = stack.front();
    const sLONG8 duration = first.GetDuration();
    durations->Push(VJSONValue(sLONG(duration)));
    messages.push_back(first.GetMessage());
    // The start as now less the duration, in local time.
    VTime start;
    VTime::Now(start);
    start.AddMilliseconds(-duration);
    VString text;
    start.GetStringLocalTime(text);
    starts.push_back(text);
    VString uuid;
    first.GetUUID().GetString(uuid);
    identifiers.push_back(uuid);
    auto* holder = new VJSONObject;
    if (stack.size() > 1) {
      auto* subs = new VJSONArray;
      for (size_t i = 1; i < stack.size(); ++i) subs->Push(Adopted(stack[i].GetJSONObject()));
      holder->SetProperty(VString("subOperations"), Adopted(subs));
    }
    subOperations->Push(Adopted(holder));
  }
  bool ok = SetTextArrayParameter(call, 1, identifiers) && SetTextArrayParameter(call, 2, starts) &&
            SetArrayParameterFromJSON(call, 3, VT_ARRAY_LONGINT, durations) && SetTextArrayParameter(call, 4, messages);
  if (ok && count == 5) ok = SetArrayParameterFromJSON(call, 5, VT_ARRAY_OBJECT, subOperations);
  durations->Release();
  subOperations->Release();
  if (!ok) RaiseCallError(54, call);
}
