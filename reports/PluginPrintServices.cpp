// What the plug-in host's print selectors ask of printing: plug-ins share the application's print
// record and print session with form printing.
#include "reports/PluginPrintServices.h"

#include "plugins/host/PluginHostPrinting.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

QzHandle PpsCurrentRecord() { return VQzPrintManager::GetPrintRecord(); }

void PpsPageSize(int32_t* outWidth, int32_t* outHeight) {
  sWORD frame[4];
  GetPrintableFrame(VQzPrintManager::GetPrintRecord(), frame);
  *outWidth = frame[3];
  *outHeight = frame[2];
}

QzHandle PpsNewSettingsBlock() { return NewPrintSettingsBlock(VQzPrintManager::GetPrintRecord()); }

bool PpsInstallSettingsBlock(QzHandle block, bool validate) {
  vuzorere::Handle record = vuzorere::NewHandleClear(kPrintRecordSize);
  if (!record) return false;
  const bool read = SetPrintRecordFromBlock(record, static_cast<vuzorere::Handle>(block));
  if (read) {
    ReplacePrintRecord(*record, false);
    if (validate) vuzorere::PrValidate(VQzPrintManager::GetPrintRecord());
  }
  vuzorere::DisposeHandle(record);
  return read;
}

bool PpsSwapSettingsBlock(QzHandle block) {
  auto* handle = static_cast<vuzorere::Handle>(block);
  if (!handle || !*handle) return false;
  SwapPrintSettingsBlock(handle);
  return true;
}

bool PpsCurrentPrinter(VString& outName) { return GetCurrentPrinterName(outName); }
bool PpsSelectPrinter(const VString& name) { return SetCurrentPrinterName(name); }

void PpsReleaseSession(bool closing) {
  VQzPrintManager* manager = VQzPrintManager::Get();
  // A job, or a page being printed, keeps the session.
  if (manager->IsJobOpen() || !manager->IsOwnedByCurrentProcess() || manager->IsPageOpen()) return;
  if (closing)
    manager->ClosePrinting();
  else
    manager->SetOwner(0);
}

const HostPrintServices kPpsServices = {PpsCurrentRecord,   PpsPageSize,       PpsNewSettingsBlock,
                                        PpsInstallSettingsBlock, PpsSwapSettingsBlock, PpsCurrentPrinter,
                                        PpsSelectPrinter,   PpsReleaseSession};

}  // namespace

void InstallPluginPrintServices() { SetHostPrintServices(&kPpsServices); }
