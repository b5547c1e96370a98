#pragma once
// The events of chart areas on forms: what the host sends with selector 1.
#include "plugins/sdk/QzPluginInterface.h"

namespace qzchart {

void HandleAreaEvent(QzAreaEventBlock* block);

}  // namespace qzchart
