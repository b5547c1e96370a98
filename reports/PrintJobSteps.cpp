#include "reports/PrintJobSteps.h"

#include "reports/VQzPrintManager.h"

using namespace nexa;

bool PreparePrintJob(FormPrintJob& job, VDBTableContext* table) {
  if (!job.asksForSettings) return true;
  if (job.settingsDone[0] || job.settingsDone[1]) return true;
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  if (!table || !record) return false;
  VQzPrintManager* manager = VQzPrintManager::Get();
  if (!manager->IsOwnedByCurrentProcess()) manager->OpenPrinting();
  if (!manager->RunPageSetupDialog(record) || !manager->RunJobDialog(record, job.withPreview)) {
    job.settingsDone[0] = false;
    return false;
  }
  job.settingsDone[0] = job.settingsDone[1] = true;
  return true;
}

void ReportPrintErrorOnce(FormPrintJob& job) {
  const sWORD code = TakeLastPrintError();
  if (code == 0 || job.errorReported || GetPrintInterruptFlag()) return;
  job.errorReported = true;
  SetPrintInterruptFlag(true);
  ReportPrintErrorCode(code);
  job.pageInProgress = 0;
}
