#pragma once
// What the structure helpers need of subsystems that sit above this library (the lock dialog,
// localized string groups) or that tests replace (alerts). Those subsystems install their
// functions at start-up; until then the lock dialog stays silent and string groups are missing.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/storex/DBQzBag.h"

struct VDatabaseHooks {
  // The indexed alert of a legacy string list (list, item), on a window or none; without it the
  // runtime's alert shows.
  void (*showIndexedAlert)(void* window, nexa::sLONG list, nexa::sLONG item) = nullptr;
  // The design-lock dialog: title and explanation keys, the holder's description, the bag naming
  // the object ("object_name"), run modally on a window or none.
  void (*showUserLockAlert)(const char* titleKey, const char* explainKey, const nexa::DBQzBag* holder,
                            const nexa::DBQzBag* object, void* window) = nullptr;
  // The ordered strings of a localized group; false when the group does not exist.
  bool (*getOrderedStringsOfGroup)(const char* group, std::vector<nexa::VString>& out) = nullptr;
};

VDatabaseHooks& GetDatabaseHooks();
