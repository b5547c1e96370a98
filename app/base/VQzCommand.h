#pragma once
#include "platform/fundus/VObject.h"

// A command posted to a process: a four-character code and two values.
class VQzCommand : public nexa::VRefCountable {
 public:
  VQzCommand(nexa::uLONG code, nexa::sLONG value1, nexa::sLONG value2, nexa::sLONG targetProcess)
      : code(code), value1(value1), value2(value2), targetProcess(targetProcess) {}

  nexa::uLONG code;
  nexa::sLONG value1;
  nexa::sLONG value2;  // 'SAVE', 'CLOS': the window manager's number of the window concerned
  nexa::sLONG targetProcess;  // -1: the front process

 protected:
  ~VQzCommand() override = default;
};
