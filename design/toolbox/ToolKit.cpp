#include "design/toolbox/ToolKit.h"
#include "runtime/QzStringLists.h"

#include <map>

#include "commands/UserCommandList.h"
#include "database/NativeMethodRegistry.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/objects/VFormObject.h"
#include "design/toolbox/PropertyListView.h"
#include "design/toolbox/ToolKitPages.h"
#include "design/toolbox/ToolKitResourceUpdater.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "network/protocol/QzChangeNotices.h"
#include "platform/storex/CDBQzBase.h"
#include "resources/VQzUserLockManager.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/QzProcessEvents.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

ToolKit* gCurrentPage = nullptr;
// Set while the program closes a page whose reference it releases itself.
bool gClosingHeldPage = false;

void CloseHeldPage(VQzDialog* dialog) {
  gClosingHeldPage = true;
  dialog->Close();
  gClosingHeldPage = false;
  dialog->Release();
}
sLONG gLastPage = 0;
sLONG gRequestedPage = -1;
sLONG gCheckedMenuItem = 0;
constexpr OsType kToolboxWindowTag = MakeOsType('T', 'l', 'K', 't');
constexpr OsType kToolboxCommand = MakeOsType('T', 'O', 'O', 'L');

std::map<sLONG, ToolboxPageMaker>& PageMakers() {
  static std::map<sLONG, ToolboxPageMaker> makers;
  return makers;
}

ToolKit* NewPage(sLONG page) {
  switch (page) {
    case 2:
      return new ToolKitGroups();
    case 3:
      return new ToolKitMenus();
    case 4:
      return new ToolKitPictureLibraryPage();
    case 5:
      return new ToolKitTips();
    case 6:
      return new ToolKitEnums();
    case 7:
      return new ToolKitStyles();
    case 8:
      return new ToolKitFilters();
    case 1:
      return new ToolKitUsers();
    default:
      break;
  }
  auto maker = PageMakers().find(page);
  return maker != PageMakers().end() ? maker->second() : nullptr;
}

VString FormNameOfPage(sLONG page) {
  VString name("BAT_Dialog_");
  name.AppendLong(page);
  return name;
}

}  // namespace

// --- the page ---------------------------------------------------------------------------------------

ToolKit::ToolKit() { gCurrentPage = this; }

ToolKit::~ToolKit() {
  if (gCurrentPage == this) gCurrentPage = nullptr;
  fNativeMethods.reset();
  ReleaseDesignLock();
}

ToolKit* ToolKit::GetCurrentPage() { return gCurrentPage; }

void ToolKit::DebugDump(VString& out) const {
  out = VString("toolbox page ");
  out.AppendLong(GetPageNumber());
}

VQzDatabase* ToolKit::GetDatabase() const { return VQzDatabase::GetCurrentDatabase(); }

void ToolKit::SetOpenerProcess(sLONG process, bool fromLanguage) {
  fOpenerProcess = process;
  fOpenedFromLanguage = fromLanguage;
}

void ToolKit::SetDesignLock(VQzUserLock* adopted, const char* readOnlyVariable) {
  ReleaseDesignLock();
  fDesignLock = adopted;
  if (fDialog && readOnlyVariable) fDialog->SetLongVariable(VString(readOnlyVariable), fDesignLock ? 0 : 1);
}

void ToolKit::ReleaseDesignLock() {
  if (fDesignLock) fDesignLock->Release();
  fDesignLock = nullptr;
}

void ToolKit::CheckToolboxMenuItem() { gCheckedMenuItem = GetPageNumber(); }

void ToolKit::RegisterNativeMethods(std::initializer_list<std::pair<const char*, void (*)(void*)>> handlers) {
  // The form's methods run in the dialog's language context: its root's database finds them.
  VDBLanguageContext* context = fDialog ? fDialog->GetLanguageContext() : nullptr;
  if (context && context->GetHostContext()) context = context->GetHostContext();
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  auto* database = root ? dynamic_cast<VQzDatabase*>(root->GetDatabase()) : nullptr;
  if (!database) return;
  InstallNativeMethodFinder();
  fNativeMethods = std::make_unique<StNativeMethodRegistration>(database, handlers);
}

void ToolKit::SendStructureNotice(sLONG kind) {
  if (!fModified) return;
  SendNoticeToOtherClients(kind, 0);
  fModified = false;
}

void ToolKit::SendNoticeToOtherClients(sLONG kind, sLONG id) const {
  VQzDatabase* database = GetDatabase();
  // Only a client of a server tells the others; a structure opened here has no one to tell.
  if (database && database->IsClientOfServer()) VStructInfo(kind, id, 0).Send();
}

bool ToolKit::IsUniqueInDialogArray(const VString& arrayName, const VString& value, sLONG except) {
  VDBLanguageContext* context = fDialog ? fDialog->GetLanguageContext() : nullptr;
  if (!context) return true;
  auto variable = VRefPtr<VDataSource>::Adopt(new VDataSource_variable(context, 1, arrayName, 0));
  VDataSource_array array(variable.Get());
  const sLONG count = array.GetCount();
  for (sLONG i = 1; i <= count; ++i) {
    if (i == except) continue;
    VString element;
    if (array.GetTextElement(i, element) == 0 && element.CompareTo(value, false) == CR_EQUAL) return false;
  }
  return true;
}

void ToolKit::DialogAttached(VQzDialog* dialog) {
  fDialog = dialog;
  gLastPage = GetPageNumber();
  gRequestedPage = -1;
  dialog->SetLongVariable(VString("bat_init_toolkit"), 1);
  dialog->SetLongVariable(VString("bat_mode_context"), CurrentProcessNumber() == GetDesignProcessNumber() ? 1 : 2);
  dialog->SetLongVariable(VString("bat_Call_From_Language"), fOpenedFromLanguage ? 1 : 0);
  gCheckedMenuItem = 0;
}

void ToolKit::DialogClosed(VQzDialog* dialog) {
  CommitChanges();
  // Closed: no handler reaches the page any more, and a new page may open.
  if (gCurrentPage == this) gCurrentPage = nullptr;
  // Closed by its close box: the reference its opening kept for the page goes with it (a method's
  // loop lets go of its own page).
  if (!fOpenedFromLanguage && !gClosingHeldPage) dialog->Release();
}

void ToolKit::DialogDestroyed(VQzDialog*) { delete this; }

void ToolKit::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, VMouseEvent*) {
  // In a modal loop the dialog reports its clicks itself.
  if (!object || dialog->IsInModalLoop()) return;
  VString name;
  object->GetName(name);
  ObjectClicked(dialog, 0, name);
}

void ToolKit::CancelDialog(VQzDialog* dialog) {
  if (fOpenedFromLanguage) {
    // The method's loop closes the page.
    gRequestedPage = -1;
    dialog->Cancel();
  } else {
    // Closed by the design process once this click is over: the dialog is in the middle of it.
    PostCommandToProcess(GetDesignProcessNumber(), kToolboxCommand, -1, 0);
  }
}

void ToolKit::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  fModified = true;
  if (name == VString("bCancel")) return CancelDialog(dialog);
  if (name.GetLength() != 12 || name.FindRawString(VString("bat_bEditor")) != 1) return;
  const UniChar digit = name[11];
  if (digit < u'0' || digit > u'9') return;
  const sLONG page = digit - u'0';
  if (page == 0 || page == GetPageNumber()) return;
  if (fOpenedFromLanguage) {
    gRequestedPage = page;
    dialog->Cancel();
  } else {
    PostCommandToProcess(GetDesignProcessNumber(), kToolboxCommand, page, 0);
  }
}

// --- opening -----------------------------------------------------------------------------------------

sLONG GetLastToolboxPage() { return gLastPage; }
sLONG GetRequestedToolboxPage() { return gRequestedPage; }
void RegisterToolboxPage(sLONG page, ToolboxPageMaker maker) { PageMakers()[page] = maker; }

void CloseToolbox() {
  ToolKit* current = gCurrentPage;
  VQzDialog* dialog = current ? current->GetDialog() : nullptr;
  if (!dialog || dialog->IsInModalLoop()) return;
  current->CommitChanges();
  CloseHeldPage(dialog);
}

VQzDialog* OpenToolboxPage(sLONG page, VObject* argument) {
  std::unique_ptr<VObject> adopted(argument);
  if (page < 0) {
    CloseToolbox();
    return nullptr;
  }
  const sLONG process = CurrentProcessNumber();
  const bool wasOpen = gCurrentPage != nullptr;
  if (ToolKit* current = gCurrentPage) {
    if (current->GetOpenerProcess() != process) {
      ShowIndexedAlert(0, 351, 34);
      return nullptr;
    }
    VQzDialog* dialog = current->GetDialog();
    if (dialog) dialog->BringToFront();
    if (page != 0 && page != current->GetPageNumber() && dialog) {
      current->CommitChanges();
      // The new page opens a window of its own where the old one was closed; closing deletes
      // the old page (DialogDestroyed).
      CloseHeldPage(dialog);
    }
    if (gCurrentPage) return nullptr;
  }
  if (page == 0) page = gLastPage == 0 ? 1 : gLastPage;
  ToolKit* toolkit = NewPage(page);
  if (!toolkit) return nullptr;
  // Without a design process (or from any other process) every page is opened from a method.
  toolkit->SetOpenerProcess(process, GetDesignProcessNumber() < 0 || process != GetDesignProcessNumber());
  toolkit->SetArgument(adopted.release());
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), FormNameOfPage(page), toolkit, false);
  if (!dialog) {
    delete toolkit;
    return nullptr;
  }
  if (!wasOpen) dialog->SetLongVariable(VString("bat_init_toolkit"), 1);
  const bool shown = dialog->OpenWindow(0, 0);
  dialog->SetWindowTag(kToolboxWindowTag);
  if (!shown) {
    CloseHeldPage(dialog);
    return nullptr;
  }
  if (VQzDatabase* database = VQzDatabase::GetCurrentDatabase()) {
    // Named by its page as its button names it, not by its form's inner name.
    VString title, pageTitle, toolbox;
    database->GetName(title, true);
    GetLocalizedStringOrDefault(toolbox, VString("ToolboxWindowTitle"), "Toolbox");
    VString button("bat_bEditor");
    button.AppendLong(page);
    dialog->GetObjectTitle(button, false, pageTitle);
    title.AppendString(VString(" - "));
    title.AppendString(toolbox);
    if (!pageTitle.IsEmpty()) {
      title.AppendString(VString(" - "));
      title.AppendString(pageTitle);
    }
    dialog->SetTitle(title);
  }
  // The page's dialog lives until the page closes it; the caller does not own a reference.
  return dialog;
}

void InstallToolbox() {
  SetEditAccessRunner(&RunToolboxModally);
  InstallResourcesPage();
  // The form editor's panes host the property list of this folder.
  InstallPropertyList();
}

void RunToolboxModally() {
  gRequestedPage = 1;
  while (true) {
    const sLONG page = gRequestedPage;
    VQzDialog* dialog = OpenToolboxPage(page, nullptr);
    if (!dialog) break;
    dialog->RunModalLoop();
    CloseHeldPage(dialog);
    if (gRequestedPage == -1 || gRequestedPage == page) break;
  }
  gRequestedPage = -1;
}

// --- dialog arrays ----------------------------------------------------------------------------------

namespace {

template <class Append>
void FillDialogArray(VQzDialog& dialog, const VString& name, uint8_t type, size_t count, Append append) {
  VDBLanguageContext* context = dialog.GetLanguageContext();
  if (!context) return;
  auto variable = VRefPtr<VDataSource>::Adopt(new VDataSource_variable(context, 1, name, 0));
  VDataSource_array array(variable.Get());
  if (array.EnsureArrayKind(type, 0) != 0) return;
  if (const sLONG old = array.GetCount(); old > 0) array.DeleteElements(1, old);
  for (size_t i = 0; i < count; ++i) append(array, i);
}

}  // namespace

void SetDialogTextArray(VQzDialog& dialog, const VString& name, const std::vector<VString>& values) {
  FillDialogArray(dialog, name, VT_ARRAY_UNITEXT, values.size(),
                  [&](VDataSource_array& array, size_t i) { array.AppendText(values[i]); });
}

void SetDialogLongArray(VQzDialog& dialog, const VString& name, const std::vector<sLONG>& values) {
  FillDialogArray(dialog, name, VT_ARRAY_LONGINT, values.size(),
                  [&](VDataSource_array& array, size_t i) { array.AppendLong(values[i]); });
}

std::vector<sLONG> GetDialogLongArray(VQzDialog& dialog, const VString& name) {
  std::vector<sLONG> values;
  VDBLanguageContext* context = dialog.GetLanguageContext();
  if (!context) return values;
  auto variable = VRefPtr<VDataSource>::Adopt(new VDataSource_variable(context, 1, name, 0));
  VDataSource_array array(variable.Get());
  const sLONG count = array.GetCount();
  for (sLONG i = 1; i <= count; ++i) {
    sLONG value = 0;
    if (array.GetLongElement(i, &value) != 0) break;
    values.push_back(value);
  }
  return values;
}
