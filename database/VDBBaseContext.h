#pragma once
// A process's view of the database engine, as the language contexts hold it. The engine bridge
// gives it its content; the language only retains it and asks it to drop the process's state.
// The language libraries sit below this one and use this header alone: keep the operations they
// call defined here.
#include "platform/fundus/VObject.h"

class VDBBaseContext : public nexa::VRefCountable {
 public:
  VDBBaseContext() = default;
  // Drops what the base context keeps for the process (called when the process's resources are
  // released).
  virtual void ReleaseProcessState() {}

 protected:
  ~VDBBaseContext() override = default;
};
