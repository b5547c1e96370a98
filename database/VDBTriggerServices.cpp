#include "database/VDBTriggerServices.h"

VDBTriggerServices& GetDBTriggerServices() {
  static VDBTriggerServices services;
  return services;
}
