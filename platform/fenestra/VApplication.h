#pragma once
#include "platform/fundus/VProcess.h"

namespace nexa {

// The toolbox's application: a process with a run loop of its own.
class VApplication : public VProcess {
 public:
  VApplication();
  ~VApplication() override;
  static VApplication* Get();
  bool Init() override;
};

}  // namespace nexa
