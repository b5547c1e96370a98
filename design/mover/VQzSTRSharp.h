#pragma once
// A legacy string list ('STR#') that a form refers to, known by its number (its name is ":"
// followed by the number).
#include "design/mover/VQzFilter.h"

class VQzSTRSharp : public VQzNamedToolboxObject {
 public:
  VQzSTRSharp(VQzDatabase* database, nexa::sLONG id) : VQzNamedToolboxObject(database, id, kMoverKindStrings) {
    if (id > 0) fName = nexa::VString::Printf(":%d", int(id));
  }
  bool IsStringList() const override { return true; }
};
