#pragma once
// What page subforms and list subforms share: a form shown inside an object of another form. The
// object is bound to a variable (its data), has an object method with its own event mask, hears
// the events its form posts to it (Post container event) and, when its variable changed during
// an event call, the data change event; a change of the forms it shows waits for the next update
// of the form around it.
#include <memory>
#include <vector>

#include "forms/VFormContext.h"
#include "forms/objects/VFormObject.h"

class VFormInfo;
class VSubformRecord;

class VFormObject_Subform : public VFormObject {
 public:
  // Errors of a form change (the language reports them): a table number outside the structure,
  // a form that is missing or not accessible, a form already shown around the subform.
  enum : nexa::sLONG {
    kErrorBadTable = kSubformErrorBadTable,
    kErrorNoForm = kSubformErrorNoForm,
    kErrorRecursiveForm = kSubformErrorRecursiveForm
  };

  VFormObject_Subform(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_Subform() override;

  VSubformRecord* GetSubformRecord() const;
  // The form context the subform shows; null while it shows nothing.
  VFormContext* GetSubformContext() override = 0;
  virtual void DestroySubformContext() = 0;

  VScriptRef* GetScriptRef() override;
  bool GetEventMask(uint64_t* outMask, nexa::sLONG mode) const override;
  bool SetEventMask(uint64_t mask, nexa::sLONG mode) override;
  bool IsActiveKind() const override { return true; }
  // The scroll bars the definition asks for (flag bits 9 and 10) lie beside the object.
  nexa::sLONG GetVScrollBarWidth() const override;
  nexa::sLONG GetHScrollBarHeight() const override;
  // The object takes the focus itself only when its definition lets it (flag bit 11).
  bool CanTakeFocus(nexa::sLONG) const override;

  // The retained form of a table (0: a project form), or null with the error.
  VFormInfo* FindSubformForm(nexa::sLONG table, const nexa::VString& name, nexa::sLONG* outError) const;
  // Checks the new forms and keeps them for the next update; the first error, nothing kept.
  nexa::sLONG SetPendingSubform(nexa::sLONG table, const nexa::VString& detail, const nexa::VString& list);
  // The kept change, when it changes anything: the old form goes (unloaded, unfocused), the new
  // one shows; then a page asked for shows. Whether something changed.
  bool ApplyPendingChanges();
  // A page of the subform's form asked by its methods, shown at the next update (dropped when the
  // form has no such page).
  void SetPendingPage(nexa::sLONG page) { fPendingPage = page; }
  virtual bool GoToPage(nexa::sLONG) { return false; }

  // --- the events the subform's form sends to its container ---
  void SetPendingContainerEvent(nexa::sLONG code) { fPendingContainerEvent = code; }
  nexa::sLONG GetPendingContainerEvent() const { return fPendingContainerEvent; }
  // Before an event call inside the subform: the variable's state to compare with afterwards.
  void RecordBoundObject();
  // After it: 20 when the variable changed meanwhile, then the pending event, each to the object
  // method when it takes it. The first non-zero status; raised tells whether a method ran.
  nexa::sLONG DeliverContainerEvents(bool* outRaised);
  // The subform object that shows a context; null for a form of its own.
  static VFormObject_Subform* OfContext(const VFormContext* context);
  // The records of a form in the order the focus goes through them, those of the subforms it
  // shows in their place.
  static void AppendFocusOrder(VFormContext* context, std::vector<VObjectRecord*>& outOrder);

 protected:
  // The focus leaves an object inside the subform (its entry validated).
  void LeaveSubformFocus();
  // Once the context is made: its objects load, its form hears 1, a container event the load
  // posted is delivered.
  void FinishSubformAttach();
  // The context at the object's place in the window.
  void PlaceSubformContext();
  void DrawSubformFrame(nexa::VGraphicContext* gc);

 private:
  void ChangeSubform(nexa::sLONG table, const nexa::VString& detail, const nexa::VString& list);
  bool ApplyPendingForms();

  std::unique_ptr<VScriptRef> fScriptRef;
  nexa::sLONG fPendingContainerEvent = 0;
  nexa::sLONG fPendingPage = -1;
  int64_t fBoundBeforeCall = -1;
  bool fHasPendingForms = false;
  nexa::sWORD fPendingTable = 0;
  nexa::VString fPendingDetail;
  nexa::VString fPendingList;
};

// Every subform of the form (and the subforms inside them) applies its pending change; whether
// one changed.
bool ApplyAllPendingSubformChanges(VFormContext& context);
// Installed as the controller's subform call hook: the container events around an event call.
void SubformCallAround(VFormContext* context, bool after);
