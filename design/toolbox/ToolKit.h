#pragma once
// The toolbox: one window that shows one page at a time, each page a form of the program's dialog
// database ("BAT_Dialog_" + the page number) driven by a page object derived from ToolKit.
//
// The contract of a page:
//  - its constructor runs ToolKit's (the page becomes the current page); GetPageNumber answers its
//    number; CommitChanges sends its structure notice (SendStructureNotice) when it has one;
//  - its DialogCreated calls DialogAttached first, then CheckToolboxMenuItem, takes its design lock
//    (SetDesignLock, which also sets its read-only variable), fills the form's variables and
//    registers its native methods (RegisterNativeMethods): the form calls them by name, and each
//    handler finds its page with CurrentPage<T>(), which is null while another page is shown;
//  - its ObjectClicked ends with ToolKit::ObjectClicked for the objects it does not handle, so the
//    page buttons "bat_bEditor1" to "bat_bEditor9" and "bCancel" work on every page;
//  - a writing handler does nothing and answers failure without the page's lock (IsReadOnly).
// Pages other than those of this folder register their maker with RegisterToolboxPage.
#include <memory>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "ui/dialogs/IQzDialogDelegate.h"

class StNativeMethodRegistration;
class VQzDatabase;
class VQzDialog;
class VQzUserLock;
class VTreeMenu;
struct CommandCall;

constexpr nexa::sLONG kToolboxPageCount = 9;
constexpr nexa::sLONG kToolboxMenu = 162;

class ToolKit : public nexa::VObject, public IQzDialogDelegate {
 public:
  ToolKit();
  ~ToolKit() override;
  ToolKit(const ToolKit&) = delete;
  ToolKit& operator=(const ToolKit&) = delete;

  // The page shown, or null.
  static ToolKit* GetCurrentPage();

  virtual void DebugDump(nexa::VString& out) const;
  // The bars being edited (the menu bar page), else null.
  virtual VTreeMenu* GetEditedMenuBars() { return nullptr; }
  virtual void TextChanged(const nexa::VString&) {}
  // Sends the page's structure notice when the page was changed; nothing by default.
  virtual void CommitChanges() {}
  virtual nexa::sLONG GetPageNumber() const = 0;

  // IQzDialogDelegate: the frame's part; pages call these from their own overrides.
  void DialogCreated(VQzDialog* dialog) override { DialogAttached(dialog); }
  void DialogClosed(VQzDialog* dialog) override;
  void DialogDestroyed(VQzDialog* dialog) override;
  void ObjectClicked(VQzDialog* dialog, nexa::sLONG number, const nexa::VString& name) override;
  // A click in a page shown outside a modal loop (the design environment's toolbox).
  void HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent* event) override;

  void DialogAttached(VQzDialog* dialog);
  // "bCancel": the toolbox closes (the method's loop ends, or the design process closes it).
  void CancelDialog(VQzDialog* dialog);

  VQzDialog* GetDialog() const { return fDialog; }
  // The database the page edits: the one opened (the host of the dialog database).
  VQzDatabase* GetDatabase() const;
  bool IsOpenedFromLanguage() const { return fOpenedFromLanguage; }
  bool IsReadOnly() const { return fDesignLock == nullptr; }
  VQzUserLock* GetDesignLock() const { return fDesignLock; }
  bool IsModified() const { return fModified; }
  void SetModified(bool modified) { fModified = modified; }
  nexa::VObject* GetArgument() const { return fArgument.get(); }
  void SetArgument(nexa::VObject* adopted) { fArgument.reset(adopted); }
  nexa::sLONG GetOpenerProcess() const { return fOpenerProcess; }
  void SetOpenerProcess(nexa::sLONG process, bool fromLanguage);

  // Adopts the lock (null: refused, the page is read-only) and sets the read-only variable.
  void SetDesignLock(VQzUserLock* adopted, const char* readOnlyVariable);
  void ReleaseDesignLock();
  // The page's item of the toolbox menu checked.
  void CheckToolboxMenuItem();
  void RegisterNativeMethods(std::initializer_list<std::pair<const char*, void (*)(void*)>> handlers);
  // When the page was changed and the database tells other clients of its structure changes, a
  // notice of the kind; the changed flag is cleared.
  void SendStructureNotice(nexa::sLONG kind);
  // Sends the notice when the program is a client of a server (the others have to hear of it).
  void SendNoticeToOtherClients(nexa::sLONG kind, nexa::sLONG id) const;
  // No element of the dialog's text array other than the excepted position (from 1) equals the
  // value (case and diacritics ignored).
  bool IsUniqueInDialogArray(const nexa::VString& arrayName, const nexa::VString& value, nexa::sLONG except);

 private:
  bool fOpenedFromLanguage = false;
  VQzUserLock* fDesignLock = nullptr;
  std::unique_ptr<nexa::VObject> fArgument;
  nexa::sLONG fOpenerProcess = 0;
  VQzDialog* fDialog = nullptr;
  bool fModified = false;
  std::unique_ptr<StNativeMethodRegistration> fNativeMethods;
};

// The current page when it is of the class, else null: a handler of another page's form does
// nothing.
template <class T>
T* CurrentPage() {
  return dynamic_cast<T*>(ToolKit::GetCurrentPage());
}

// Closes the toolbox shown outside a method's loop.
void CloseToolbox();
// Opens page 1..9 (0: the last one shown, page 1 at first; below 0: closes the toolbox) in the
// toolbox window, switching pages when another is shown; the argument is adopted. The new dialog (not retained), or null
// when the page was already shown, another process has the toolbox (an alert says so) or the
// form cannot be shown.
VQzDialog* OpenToolboxPage(nexa::sLONG page, nexa::VObject* argument);
// The last page shown (0 before the first); the page a page button asked for while the toolbox
// runs modally (-1: none).
nexa::sLONG GetLastToolboxPage();
nexa::sLONG GetRequestedToolboxPage();
// The toolbox run modally from a method: page 1 first, then every page a page button asks for,
// until the window is closed.
void RunToolboxModally();

// Command 281 runs RunToolboxModally; called once at start-up.
void InstallToolbox();

// Makers of the pages of other folders (the picture library, the Resources folder).
using ToolboxPageMaker = ToolKit* (*)();
void RegisterToolboxPage(nexa::sLONG page, ToolboxPageMaker maker);

// The structure notice kinds of the pages.
enum : nexa::sLONG {
  kToolboxNoticeUsers = 0x70000,
  kToolboxNoticeGroups = 0x70001,
  kToolboxNoticeMenus = 0x70002,
  kToolboxNoticeTips = 0x70003,
  kToolboxNoticeChoiceLists = 0x70004,
  kToolboxNoticeStyleSheets = 0x70005,
  kToolboxNoticeFilters = 0x70006,
};

// --- helpers of the pages' native methods ---
// A dialog's own array, by name, made of the values (text: value type 34, numbers: 16).
void SetDialogTextArray(VQzDialog& dialog, const nexa::VString& name, const std::vector<nexa::VString>& values);
void SetDialogLongArray(VQzDialog& dialog, const nexa::VString& name, const std::vector<nexa::sLONG>& values);
// The elements of a dialog's numeric array as integers; empty when it is no array.
std::vector<nexa::sLONG> GetDialogLongArray(VQzDialog& dialog, const nexa::VString& name);
