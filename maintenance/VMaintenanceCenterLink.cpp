#include "maintenance/VMaintenanceCenterLink.h"

#include <atomic>

namespace {
VMaintenanceCenterLink gLink;
std::atomic<nexa::sLONG> gBusy{0};
}

void SetMaintenanceCenterLink(const VMaintenanceCenterLink& link) { gLink = link; }
const VMaintenanceCenterLink& GetMaintenanceCenterLink() { return gLink; }
void SetMaintenanceCenterBusy(nexa::sLONG operation) {
  gBusy = operation;
  if (gLink.setBusy) gLink.setBusy(operation);
}
nexa::sLONG GetMaintenanceCenterBusy() { return gBusy; }
