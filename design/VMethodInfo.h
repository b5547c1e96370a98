#pragma once
// A project method as the method list describes it.
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VMethodInfo : public nexa::VRefCountable {
 public:
  // The name as the method list spells it.
  virtual void GetName(nexa::VString& out) const = 0;
  // The method's code exists and it is not deleted; without `allowInvisible` it must not be
  // invisible either.
  virtual bool IsUsable(bool allowInvisible) const = 0;
  // Marked as callable through the web server's action URL.
  virtual bool IsAvailableThroughActionURL() const = 0;

 protected:
  ~VMethodInfo() override = default;
};
