#pragma once
// A legacy dialog: a form of the program's dialog database that the host opens, runs and
// closes, driven through the host's dialog services. Subclasses prepare the form, answer the
// objects hit and the form events, and decide whether an accepting or cancelling object ends
// the run. Every live dialog is in one registry, so that the host's call-backs find it again.
#include <map>
#include <vector>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "plugins/sdk/QzPluginInterface.h"

namespace oldbox {

class VKeySwitch;
struct VEventRecord;
class VResourceFile;
class VValue;
class VView;
class VWindow;

// What the host passes with a drag or drop event: the source object, its dialog record, the
// item and the flags.
struct VDialogDragInfo {
  VStr<81> sourceObject;
  sLONG sourceRecord = 0;
  sLONG sourcePage = 0;
  sLONG item = 0;
  sLONG flags = 0;
};

class VDialQz : public VObject {
 public:
  // The host makes the dialog's record; the dialog joins the registry.
  VDialQz(sLONG ownerValue, const char* formName, void* languageContext = nullptr, void* parentWindow = nullptr,
          bool keepWindow = false);
  // Closes the record and leaves the registry; the area views go with it.
  ~VDialQz() override;
  VDialQz(const VDialQz&) = delete;
  VDialQz& operator=(const VDialQz&) = delete;

  // ---- what subclasses override, in this order
  virtual void Closed() {}
  virtual bool ApplyResult() { return true; }
  virtual bool CanCancel(const VString& /*object*/, sLONG /*page*/) { return true; }
  virtual bool CanAccept(const VString& /*object*/, sLONG /*page*/) { return true; }
  virtual VView* CreateAreaView(const VString& /*area*/, void* /*hostEvent*/) { return nullptr; }
  virtual bool PrepareOpen() { return true; }
  virtual bool Opened() { return true; }
  virtual void Closing() {}
  virtual bool Reserved1(sLONG, sLONG, sLONG) { return false; }
  virtual bool Reserved2(sLONG, sLONG, sLONG) { return false; }
  virtual void ObjectHit(const VString& /*object*/, sLONG /*page*/) {}
  virtual void HandleEvent27(sLONG /*page*/) {}
  virtual void HandleEvent29(sLONG /*page*/) {}
  virtual void HandleDataChange(const VString& object, sLONG page);
  virtual void HandleEvent14(const VString& /*object*/, sLONG /*page*/) {}
  virtual void HandleEvent15(const VString& /*object*/, sLONG /*page*/) {}
  virtual void DoUndo() {}
  virtual void DoCut() {}
  virtual void DoCopy() {}
  virtual void DoPaste() {}
  virtual void DoClear() {}
  virtual void DoSelectAll() {}
  virtual bool DoMenuCommand(sLONG /*menu*/, sLONG /*item*/) { return false; }
  virtual void HandleKeyEvent17(const VString& /*object*/, sLONG /*page*/, const VKeySwitch& /*key*/) {}
  virtual void HandleKeyEvent28(const VString& /*object*/, sLONG /*page*/, const VKeySwitch& /*key*/) {}
  virtual void DoClick(const VString& /*object*/, sLONG /*page*/, sLONG /*x*/, sLONG /*y*/, bool /*control*/,
                       bool /*command*/, bool /*option*/) {}
  virtual void HandleEvent25(const VString& /*object*/, sLONG /*page*/, sLONG /*x*/, sLONG /*y*/, bool /*control*/,
                             bool /*command*/, bool /*option*/) {}
  virtual void DoDoubleClick(const VString& /*object*/, sLONG /*page*/, sLONG /*x*/, sLONG /*y*/) {}
  virtual void HandleEvent10() {}
  virtual void HandleEvent11() {}
  virtual void HandleEvent12() {}
  virtual bool HandleEvent46(const VString& /*object*/, sLONG /*page*/, sLONG /*x*/, sLONG /*y*/) { return true; }
  virtual bool DoDrop(const VString& /*object*/, sLONG /*page*/, const VDialogDragInfo& /*drag*/) { return true; }
  virtual void HandleDragEvent16(const VString& /*object*/, sLONG /*page*/, const VDialogDragInfo& /*drag*/) {}
  virtual void HandleEvent31(const VString& /*object*/, sLONG /*page*/) {}
  virtual void HandleEvent45(const VString& /*object*/, sLONG /*page*/) {}
  // Answers whether the window is hidden now.
  virtual bool ShowWindow(bool show);
  virtual bool StaysOpen() { return false; }
  virtual uLONG GetDialogKind() { return MakeFourCharCode('D', 'L', 'Q', 'Z'); }

  // ---- runs
  // True when the run ended on an accepting object (and ApplyResult was called). Open modes
  // other than 0, 1 and 2 go as 1. With keepRecord the record and window stay for another run.
  bool RunModal(VValue* value = nullptr, sLONG openMode = 1, bool keepRecord = false);
  // Opens without a loop; the host's events reach the dialog until it closes and deletes itself.
  bool RunModeless(sLONG eventValue, bool asPalette);
  // The host asks the dialog to close: it is deleted.
  void CloseByHost();
  // The host's call-back for an open modeless dialog, one host event at a time (installed by
  // RunModeless): the host runs the event on the form (service 385), the dialog hears the object
  // it hit, and an accepting or cancelling object it lets end closes and deletes it. True when
  // the host handled the event; false for a record of no open dialog.
  static int32_t ModelessEvent(int32_t record, void* hostEvent);

  // ---- the window
  void SetWindowKind(sLONG type, bool flagA, bool flagB, bool closeBox);
  sWORD GetWindowKind() const { return fWindowKind; }
  void SetWindowRect(sLONG left, sLONG top, sLONG width, sLONG height);
  // The open window's content on the screen (kept as the window's rectangle); without a window,
  // the rectangle last set.
  void GetWindowRect(sLONG* left, sLONG* top, sLONG* width, sLONG* height);
  void BringToFront();
  bool IsDialogOpen() const { return fChangeState >= 2; }
  void SetTitle(const VString& text);
  void* GetNativeWindow() const { return fNativeWindow; }
  void BeginChanges();
  void EndChanges();
  sLONG GetCurrentPage();
  sLONG GetRecord() const { return fRecord; }
  bool IsRunning() const { return fRunning; }
  bool IsAccepted() const { return fAccepted; }
  bool IsHidden() const { return fHidden; }
  sLONG GetChangeState() const { return fChangeState; }
  const VString& GetFormName() const { return fFormName; }
  sLONG GetOwnerValue() const { return fOwnerValue; }
  bool IsInDataChange() const { return fInDataChange; }
  bool WasClosedByHost() const { return fClosedByHost; }

  // ---- commands and shortcuts of the dialog
  VCommand* GetCommand(sLONG number) const { return fCommands.GetCommand(number); }
  VCommand* AddCommand(sLONG number, const VString* text) { return fCommands.AddCommand(number, text); }
  void RemoveCommand(sLONG number) { fCommands.RemoveCommand(number); }
  VCommandMgr& GetCommandManager() { return fCommands; }
  VShortcut* FindShortcut(sLONG command) const;
  void LoadDialogShortcuts(VResourceFile* file, sWORD id);

  // ---- the form's variables and objects (names of at most 80 characters; a longer name is
  // refused: nothing is asked and a getter answers 0 or empty)
  static constexpr sLONG kMaxObjectName = 80;
  // Whether the object or variable name is the text, as the form compares names.
  static bool IsName(const VString& name, const char* text);
  sLONG GetLong(const char* name);
  void SetLong(const char* name, sLONG value);
  double GetReal(const char* name);
  void SetReal(const char* name, double value);
  void GetText(const char* name, VString& out);
  void SetText(const char* name, const VString& text);
  void ClearTextArray(const char* name);
  void SetTextElement(const char* name, sLONG index, const VString& text);
  void GetArrayText(const char* name, sLONG index, VString& out);
  sLONG GetArraySize(const char* name);
  // Clears the array, then one element per text in order.
  void SetTextArray(const char* name, const std::vector<const VString*>& texts);
  // A string list ('STR#') of the current resource file; menus and text lists the host fills.
  void SetArrayFromList(const char* name, uLONG kind, sWORD id);
  // The host's list of tables and fields, the selection in it and what is selected.
  void FillFieldList(const char* name, sWORD firstTable, sWORD option, bool lastFlag);
  void SelectField(const char* name, sWORD table, sWORD field);
  void GetSelectedField(const char* name, sWORD* outTable, sWORD* outField);
  void GotoObject(const char* name);
  void GotoPage(sLONG page);
  // The object's rectangle in the window (service 222); all 0 when the form has no such object.
  void GetObjectRect(const char* name, sLONG* left, sLONG* top, sLONG* width, sLONG* height);
  // The window's size through the host (397); -1 keeps that side. Nothing without a window.
  void ResizeWindow(sLONG width, sLONG height);
  // Sorts arrays of the form together by the first (service 553): the names up to a null, at
  // most 20 taken; the others follow the first's order.
  void SortFormArrays(bool descending, const char* name, ...);
  // A menu ('XMNU' of the file) popped up at (dx, dy) from the window's top-left corner, or from
  // the object's when a name is given; the option byte goes to its items. What a chosen item does
  // is the menu's business.
  void PopUpMenuAt(VResourceFile* file, sWORD menuId, sLONG dx, sLONG dy, const char* objectName, uBYTE option);
  void SetObjectVisible(const char* name, bool visible);
  void SetObjectEnterable(const char* name, bool enterable);
  void RedrawObject(const char* name);
  // The pseudo object "+" ends the run at its next step, accepted or cancelled; it never
  // reaches ObjectHit.
  void AcceptDialog() { PostEnd(false); }
  void CancelDialog() { PostEnd(true); }

  // ---- the registry and the area views
  static VDialQz* FindDialog(sLONG record);
  static const std::vector<VDialQz*>& GetRegistry();
  // The next area id: 0x60000000 | n, n from 1 to 4095 shared by every dialog, skipping ids the
  // map holds.
  sLONG NewAreaID();
  const std::map<sLONG, VView*>& GetAreaMap() const { return fAreas; }
  // The shared counter, for the host's restart of a session.
  static void SetAreaCounter(sLONG n);
  // An external area of the form, whose events go to the function (AreaEvent when null); an owner
  // value travels with it.
  using AreaEventFunction = void (*)(sLONG* areaHandle, const uBYTE* areaName, void* data, sWORD eventCode);
  void DeclareExternalArea(const char* name, AreaEventFunction eventFunction = nullptr, sLONG owner = 0);
  // The host's call for a declared area: its start (16, 602) asks the dialog being opened for a
  // view (CreateAreaView), kept under a new area id written to the handle; later events go to the
  // view of the handle's id, the end (17) deletes it. An id no dialog holds is ignored. The data
  // are the seven parameters of the area object's event (VAreaCommand): the view lives in a
  // window standing for the form's and draws into the form's offscreen.
  static void AreaEvent(sLONG* areaHandle, const uBYTE* areaName, void* data, sWORD eventCode);

  // The form-event call-back the host calls during a step; a menu selection (code 18) comes as
  // its last word, the menu in the high half and the item in the low half.
  static void DialogFilter(int32_t record, int32_t unused, const uint8_t* objectName, int16_t code,
                           int32_t menuSelection);
  // What the filter answers the host for the event: 1 for a menu selection or a drop the dialog
  // did not take, or an event 46 it refused; else 0 (also for a record of no dialog).
  static sLONG FilterFormEvent(sLONG record, const uint8_t* objectName, sLONG code, sLONG menuSelection);

 protected:
  bool fRunning = false;
  bool fAccepted = false;

 private:
  void HandBackListNames();
  // The block of a setter, the change bracket entered; false for a name that does not fit.
  bool SetterBlock(const char* name, QzHostCallBlock& block);
  void SetObjectFlag(sWORD service, const char* name, bool flag);
  void PostEnd(bool cancel);
  sLONG RouteFormEvent(const VString& name, sLONG code, sLONG menuSelection);
  // The open window's content on the screen; false without one.
  bool ReadWindowBounds(sLONG* left, sLONG* top, sLONG* width, sLONG* height) const;
  // Where the host's event is, from the object's top-left corner; 0, 0 without an event.
  void GetEventPointInObject(const VString& name, const VEventRecord& event, sLONG* x, sLONG* y);
  sLONG RouteMenuSelection(sLONG menuSelection);
  // Opens the form on the record; false when the host opens nothing.
  bool ReadOpenAnswer(sLONG openMode, sLONG kind);
  // Whether the run goes on after a finishing hit.
  bool CheckEnd(const VString& name, sLONG page, bool cancel);

  sLONG fOwnerValue;
  VStr<255> fFormName;
  sLONG fRecord = 0;
  VStr<80> fTitle;
  sWORD fWindowKind = -1;
  void* fWindow = nullptr;
  void* fNativeWindow = nullptr;
  sLONG fLeft = 0, fTop = 0, fWidth = 0, fHeight = 0;
  bool fCloseBox = true;
  sLONG fChangeState = 0;
  bool fHidden = false;
  bool fInDataChange = false;
  std::map<sLONG, VView*> fAreas;
  // The windows standing for the form's, in which the area views of the host's forms live.
  std::map<sLONG, VWindow*> fAreaWindows;
  std::vector<VString*> fListNames;
  VCommandMgr fCommands;
  std::vector<VShortcut*> fShortcuts;
  bool fClosedByHost = false;
  // AcceptDialog or CancelDialog asked: 0 none, 1 accept, 2 cancel.
  sLONG fPendingEnd = 0;
  // A modeless run ended on a finishing object: the dialog is being closed.
  bool fModelessClosed = false;
};

// The three message dialogs: plain dialogs on their forms.
class VAlertDialog : public VDialQz {
 public:
  explicit VAlertDialog(sLONG ownerValue) : VDialQz(ownerValue, "xp_Alert") {}
};

class VAskDialog : public VDialQz {
 public:
  explicit VAskDialog(sLONG ownerValue) : VDialQz(ownerValue, "xp_Ask") {}
};

class VConfirmDialog : public VDialQz {
 public:
  explicit VConfirmDialog(sLONG ownerValue) : VDialQz(ownerValue, "xp_Confirm") {}
};

}  // namespace oldbox
