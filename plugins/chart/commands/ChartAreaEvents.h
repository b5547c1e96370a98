#pragma once
// The events of chart areas on forms: what the host sends with selector 1.
#include "plugins/sdk/QzPluginInterface.h"

namespace qzchart {

struct ChartArea;

void HandleAreaEvent(QzAreaEventBlock* block);
// The area as a form shows it, over the pixels given: every object, the selection's handles.
void DrawAreaInto(ChartArea& area, const QzAreaOffscreen* offscreen);

}  // namespace qzchart
