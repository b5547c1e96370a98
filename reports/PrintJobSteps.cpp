#include "reports/PrintJobSteps.h"

#include "app/base/taskuser.h"
#include "database/VDBBaseContext.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

VDBTableContext* GetTableContextOfTable(VDBQzTableProxy* table) {
  taskuser* user = GetCurrentTaskUser();
  VDBLanguageContext* language = user ? user->GetLanguageContext() : nullptr;
  VDBBaseContext* base = language ? language->GetBaseContext() : nullptr;
  return base && table ? base->GetTableContext(table, true) : nullptr;
}

bool PreparePrintJob(FormPrintJob& job, VDBQzTableProxy* table) {
  VDBTableContext* context = GetTableContextOfTable(table);
  if (!job.asksForSettings) return true;
  if (job.settingsDone[0] || job.settingsDone[1]) return true;
  vuzorere::Handle record = VQzPrintManager::GetPrintRecord();
  if (!context || !record) return false;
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
