#include "legacy/toolbox/text/VTSMTEDoc.h"

namespace oldbox {

VTSMTEDoc* currentTSMDocument = nullptr;

void FixTSMDocument() {
  if (currentTSMDocument) currentTSMDocument->Activate();
}

}  // namespace oldbox
