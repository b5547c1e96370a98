#include "app/base/taskuser.h"

#include <atomic>

namespace {
std::atomic<nexa::sLONG> gNextSerial{1};
thread_local taskuser* tCurrentTaskUser = nullptr;
}  // namespace

TaskUserBasic::~TaskUserBasic() = default;

taskuser::taskuser(bool background, const nexa::VString& name, nexa::sLONG kind, nexa::sLONG options)
    : TaskUserBasic(background), fSerial(gNextSerial++), fName(name), fKind(kind), fOptions(options) {}

taskuser::~taskuser() {
  if (tCurrentTaskUser == this) tCurrentTaskUser = nullptr;
}

void taskuser::SetChosenFormSize(nexa::sWORD width, nexa::sWORD height, const nexa::VString& name) {
  fChosenFormWidth = width;
  fChosenFormHeight = height;
  fChosenFormName = name;
}

taskuser* GetCurrentTaskUser() { return tCurrentTaskUser; }
void SetCurrentTaskUser(taskuser* record) { tCurrentTaskUser = record; }
