#pragma once
// A database's entry filters (the filters of its forms' objects), read from its resources.
#include "platform/fundus/VObject.h"

class VQzDatabase;

class VFilterManager_resource : public nexa::VObject {
 public:
  explicit VFilterManager_resource(VQzDatabase& database) : fDatabase(&database) {}
  VQzDatabase* GetDatabase() const { return fDatabase; }

 private:
  VQzDatabase* fDatabase;
};

