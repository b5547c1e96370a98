#pragma once
// A process's view of the database engine, as the language contexts hold it. The engine bridge
// gives it its content; the language only retains it and asks it to drop the process's state.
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
