#include "maintenance/VPseudoResourceVerifyAndFixManager.h"

#include "app/base/VQzLocalizationManager.h"
#include "database/VQzDatabase.h"
#include "design/VLayoutDocument.h"
#include "maintenance/GenericDataTools.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "security/VSecurityManager.h"
#include "ui/VTreeMenu.h"

using namespace nexa;

namespace {

constexpr OsType kVfFormType = 0x464F515A;  // 'FOQZ'
constexpr sLONG kVfSecurityStepList = 8010, kVfSecurityStepIndex = 6;
constexpr sLONG kVfMenuList = 8013, kVfMenuBadAction = 1;
constexpr sLONG kVfSecurityMessages = 8020;
constexpr sLONG kVfLastStandardAction = 40;

// The users and groups check writes its problems and repairs into the tool's log.
class VfSecurityLog : public ISecurityReport {
 public:
  explicit VfSecurityLog(GenericDataTools* log) : fLog(log) {}
  void WriteProblem(sLONG index, const VString& name, const VString& name2) override {
    if (fLog) fLog->WriteLogWarning(kVfSecurityMessages, index, name, name2);
  }
  void WriteRepair(sLONG index, const VString& name, const VString& name2) override {
    if (fLog) fLog->WriteLogMessage(kVfSecurityMessages, index, name, name2);
  }

 private:
  GenericDataTools* fLog;
};

}  // namespace

VPseudoResourceVerifyAndFixManager::VPseudoResourceVerifyAndFixManager(VQzDatabase* database, GenericDataTools* log)
    : fDatabase(database), fLog(log) {}

void VPseudoResourceVerifyAndFixManager::BeginLocalizedStep(sLONG listID, sLONG index) {
  VString title;
  GetIndexedStringOrRef(listID, index, title);
  if (!fLog) return;
  fLog->OpenLogStep(title);
  fLog->SetStepTitle(title);
}

void VPseudoResourceVerifyAndFixManager::EndStep() {
  if (fLog) fLog->CloseLogStep();
}

bool VPseudoResourceVerifyAndFixManager::RecreateMissingFormResource(sLONG formID, const std::vector<uBYTE>* data) {
  CPseudoResManager* resources = fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
  auto* container = resources ? dynamic_cast<CPseudoResDBQz*>(resources->GetMainContainer()) : nullptr;
  if (!container || container->IsReadOnly() || container->HasResource(kVfFormType, formID)) return false;
  std::vector<uBYTE> layout;
  if (data) {
    layout = *data;
  } else {
    auto document = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(nullptr, formID, formID, container, false));
    document->AddPage();
    document->AddPage();
    if (!WriteLayout(layout, *document, false)) return false;
  }
  return container->WriteResourceData(layout.data(), sLONG(layout.size()), kVfFormType, formID, nullptr, nullptr,
                                      false) == 0 &&
         container->HasResource(kVfFormType, formID);
}

bool VPseudoResourceVerifyAndFixManager::ReplaceControlChars(VString& text) {
  bool changed = false;
  VString cleaned;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const UniChar c = text[i];
    changed = changed || c < 32;
    cleaned.AppendUniChar(c < 32 ? UniChar(' ') : c);
  }
  if (changed) text = cleaned;
  return changed;
}

void VPseudoResourceVerifyAndFixManager::EscapeControlChars(VString& text) {
  VString escaped;
  for (sLONG i = 0; i < text.GetLength(); ++i) {
    const UniChar c = text[i];
    if (c < 32) {
      escaped.AppendUniChar('%');
      escaped.AppendLong(c);
    } else {
      escaped.AppendUniChar(c);
    }
  }
  text = escaped;
}

void VPseudoResourceVerifyAndFixManager::VerifySecurity() {
  BeginLocalizedStep(kVfSecurityStepList, kVfSecurityStepIndex);
  VSecurityManager* security = fDatabase ? fDatabase->GetSecurityManager() : nullptr;
  if (security) {
    VfSecurityLog log(fLog);
    const sLONG found = security->VerifyUsersAndGroups(false, fRepair ? nullptr : &log);
    if (found != 0 && fRepair && security->VerifyUsersAndGroups(true, &log) != -1) security->SaveModifiedParts();
  }
  EndStep();
}

void VPseudoResourceVerifyAndFixManager::CheckMenuActions(VTreeMenu& menu, const VString& menuName) {
  for (sLONG position = 1; position <= menu.GetItemCount(); ++position) {
    VTreeMenuItem* item = menu.GetMenuItemAt(position);
    if (!item || item->GetStandardAction() <= kVfLastStandardAction) continue;
    const VString text = item->IsSeparator() ? VString("Separator") : item->GetText();
    if (fLog) fLog->WriteLogMessage(kVfMenuList, kVfMenuBadAction, menuName, text);
    if (fRepair) item->SetStandardAction(0);
  }
}
