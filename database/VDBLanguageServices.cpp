#include "database/VDBLanguageServices.h"

VDBLanguageServices& GetDBLanguageServices() {
  static VDBLanguageServices services;
  return services;
}
