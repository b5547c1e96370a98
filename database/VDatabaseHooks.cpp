#include "database/VDatabaseHooks.h"

VDatabaseHooks& GetDatabaseHooks() {
  static VDatabaseHooks hooks;
  return hooks;
}
