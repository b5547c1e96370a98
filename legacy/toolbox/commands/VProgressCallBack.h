#pragma once
// What long operations report their progress to; a true answer asks them to stop.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VProgressCallBack : public VObject {
 public:
  virtual bool Progress(sLONG amount) = 0;
};

}  // namespace oldbox
