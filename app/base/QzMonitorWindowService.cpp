#include "app/base/QzMonitorWindowService.h"

namespace {
QzMonitorWindowService gMonitorWindowService;
}

void SetMonitorWindowService(const QzMonitorWindowService& service) { gMonitorWindowService = service; }

const QzMonitorWindowService& GetMonitorWindowService() { return gMonitorWindowService; }
