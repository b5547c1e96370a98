#include "app/base/VQzDialogResponder.h"

#include <algorithm>

namespace {
IQzDialogResponder* gResponder = nullptr;
}

nexa::VString QzDialogRequest::Text(const std::string& name) const {
  for (const auto& [key, value] : texts)
    if (key == name) return value;
  return {};
}

bool QzDialogAnswer::Value(const std::string& name, nexa::VString& value) const {
  for (const auto& [key, v] : values) {
    if (key == name) {
      value = v;
      return true;
    }
  }
  return false;
}

IQzDialogResponder* GetDialogResponder() { return gResponder; }

IQzDialogResponder* SetDialogResponder(IQzDialogResponder* responder) {
  IQzDialogResponder* previous = gResponder;
  gResponder = responder;
  return previous;
}

QzDialogAnswer RunHeadlessDialog(const QzDialogRequest& request) {
  QzDialogAnswer answer;
  if (gResponder) answer = gResponder->Answer(request);
  bool known = std::find(request.choices.begin(), request.choices.end(), answer.hit) != request.choices.end();
  if (answer.hit.empty() || (!request.choices.empty() && !known)) answer.hit = request.defaultChoice;
  return answer;
}

void VQzScriptedDialogResponder::PushHit(const std::string& hit, bool altKey) {
  QzDialogAnswer answer;
  answer.hit = hit;
  answer.altKey = altKey;
  fScript.push_back(std::move(answer));
}

QzDialogAnswer VQzScriptedDialogResponder::Answer(const QzDialogRequest& request) {
  fRequests.push_back(request);
  if (fScript.empty()) return {};
  QzDialogAnswer answer = std::move(fScript.front());
  fScript.pop_front();
  return answer;
}
