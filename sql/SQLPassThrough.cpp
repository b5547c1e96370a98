#include "sql/SQLPassThrough.h"

namespace {
SQLPassThroughServices& Services() {
  static SQLPassThroughServices services;
  return services;
}
}  // namespace

void SetSQLPassThroughServices(const SQLPassThroughServices& services) { Services() = services; }
const SQLPassThroughServices& GetSQLPassThroughServices() { return Services(); }
