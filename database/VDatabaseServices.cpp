#include "database/VDatabaseServices.h"

VDatabaseServices& GetDatabaseServices() {
  static VDatabaseServices services;
  return services;
}
