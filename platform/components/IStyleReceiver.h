#pragma once
// What a syntax style table is written into: one call per style index.
#include "platform/fundus/Kernel.h"

class IStyleReceiver {
 public:
  virtual void SetStyle(nexa::sLONG index, bool bold, bool italic, bool underline, nexa::uBYTE red,
                        nexa::uBYTE green, nexa::uBYTE blue) = 0;

 protected:
  virtual ~IStyleReceiver() = default;
};
