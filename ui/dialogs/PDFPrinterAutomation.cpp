#include "ui/dialogs/PDFPrinterAutomation.h"

using namespace nexa;

void PDFCreatorMgr::Reset() {
  fRunning = fStarted = false;
  fJobStates[0] = fJobStates[1] = fJobStates[2] = false;
  fOptionsInvoker = fInvoker = nullptr;
  fSavedPrinter.Clear();
  fPrinterSwitch = false;
  fOptionsSetByLanguage = false;
}

bool PDFCreatorMgr::IsRunning() {
  IPDFPrinterServer* server = fInvoker ? fInvoker->GetDispatch() : nullptr;
  fRunning = server && server->IsAlive();
  if (fRunning) fStarted = true;
  return fRunning;
}

sLONG PDFCreatorMgr::SetPrinterStop(uBYTE stop) {
  if (!IsRunning()) return 1;
  return fInvoker->GetDispatch()->SetBooleanProperty(VString("cPrinterStop"), stop == 1);
}

sLONG FindEventConnectionPoint(IPDFPrinterServer* server, const QzInterfaceID& id,
                               std::unique_ptr<IPDFConnectionPoint>& out) {
  if (!server || !server->HasConnectionPoints()) return kAutomationNoInterface;
  std::unique_ptr<IPDFConnectionPoint> found;
  const sLONG result = server->FindConnectionPoint(id, found);
  if (result >= 0) out = std::move(found);
  return result;
}
