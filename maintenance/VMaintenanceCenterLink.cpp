#include "maintenance/VMaintenanceCenterLink.h"

namespace {
VMaintenanceCenterLink gLink;
}

void SetMaintenanceCenterLink(const VMaintenanceCenterLink& link) { gLink = link; }
const VMaintenanceCenterLink& GetMaintenanceCenterLink() { return gLink; }
void SetMaintenanceCenterBusy(nexa::sLONG operation) {
  if (gLink.setBusy) gLink.setBusy(operation);
}
