#include "app/QzLegacyPrinting.h"

#include <string>
#include <vector>

#include "legacy/toolbox/engine/VEngine.h"
#include "platform/win32/Winspool.h"
#include "plugins/host/PluginHostPrinting.h"
#include "reports/ReportDialogs.h"
#include "reports/VQzPrintManager.h"

namespace {

// The job is the session: granted when nobody holds it (a process that holds it waits for it
// first); its holder is reported otherwise. The toolbox takes an exclusive request whose holder
// is another process as granted, so a refused one is always answered as the caller's own.
void LpAcquire(bool exclusive, QzHostCallBlock& b) {
  VQzPrintManager* manager = VQzPrintManager::Get();
  b.longValue = 0;
  b.long1 = 0;
  b.flag = 0;
  if (exclusive && manager->GetOwner() != 0 && !manager->IsOwnedByCurrentProcess()) manager->WaitForPrintSession();
  if (manager->GetOwner() == 0) {
    if (exclusive) {
      manager->OpenPrinting();
      b.longValue = int32_t(oldbox::kPrintJobMark);
    }
    return;
  }
  b.long1 = manager->GetOwner();
  b.flag = exclusive || manager->IsOwnedByCurrentProcess() ? 1 : 0;
}

// The session's pages are drawn in points on the program's own context, which no device
// context of the toolbox's reaches: the toolbox prints its own documents.
void LpPageContext(QzHostCallBlock& b) {
  b.handle = nullptr;
  b.error = -1;
}

const HostLegacyPrintJob kLpJob = {LpAcquire, LpPageContext};

// The toolbox's documents go to the documents folder: a name never leaves it nor replaces an
// earlier document, and the program's own next document keeps the path and name it was given.
std::string LpDocumentPath(const std::string& name) { return VQzPrintManager::ChooseToolboxDocumentPath(name); }

bool LpDialogForm(const char* form, std::vector<win32::DialogText>& texts) {
  QzDialogTexts values;
  for (const win32::DialogText& t : texts) values.push_back({t.name, nexa::VString(t.value.c_str())});
  if (!RunReportDialog(form, values)) return false;
  for (size_t i = 0; i < texts.size() && i < values.size(); ++i) texts[i].value = values[i].second.ToUTF8();
  return true;
}

}  // namespace

void InstallLegacyPrinting() {
  SetHostLegacyPrintJob(&kLpJob);
  win32::SetPrintDocumentPathProc(LpDocumentPath);
  win32::SetDialogFormProc(LpDialogForm);
}
