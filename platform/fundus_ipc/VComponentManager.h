#pragma once
// Optional components found by their four-character type. A component library registers a
// creator for its type; a caller asks for the type and works without it when none is there.
#include "platform/fundus/VObject.h"

namespace nexa {

class CComponent : public VRefCountable {
 public:
  virtual OsType GetComponentType() const = 0;
};

class VComponentManager {
 public:
  // A new component, retained for the caller.
  using Creator = CComponent* (*)();
  // A null creator removes the type.
  static void RegisterComponentCreator(OsType type, Creator creator);
  // A new component of the type, retained for the caller; null when none is registered.
  static CComponent* RetainComponent(OsType type);
};

}  // namespace nexa
