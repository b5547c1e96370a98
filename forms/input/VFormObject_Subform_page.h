#pragma once
// A page subform: one page of a form (a project form, or a form of a table) shown in an object
// of another form, with its own objects, variables, form method and events. Its objects take
// the clicks and the focus as the parent's do; their events run their object methods, the
// subform's form method and the parent's form method.
#include <memory>

#include "forms/input/VFormObject_Subform.h"

class VFormScroller;

class VFormObject_Subform_page : public VFormObject_Subform {
 public:
  VFormObject_Subform_page(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_Subform_page() override;

  nexa::sLONG GetObjectType() const override { return 39; }
  VFormContext* GetSubformContext() override { return fPageContext.get(); }
  void DestroySubformContext() override;

  void Attach(nexa::sLONG mode) override;
  void Detach(nexa::sLONG mode) override;
  void Draw(nexa::VGraphicContext* gc, nexa::sLONG mode) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent& event) override;
  void TrackMouse(const VFormPoint& point) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  // The subform's place, and its scroll bars beside it.
  bool HitTest(const VFormPoint& point, nexa::sLONG mode) const override;
  VFormScroller* GetScroller() const { return fScroller; }
  // A press on a scroll bar does not bring the focus to the subform.
  bool CanTakeFocus(nexa::sLONG cause) const override;
  bool MouseWheel(const VFormWheelEvent& event) override;
  void HiddenChanged(bool hidden, bool notify) override;
  // The subform's form hears 11 before the object's 15, and 12 after its 14.
  nexa::sLONG GotFocus(nexa::sLONG cause) override;
  bool LostFocus(bool raiseEvent) override;
  // Shows another page of the subform's form; false without a form or such a page.
  bool GoToPage(nexa::sLONG page) override;

 private:
  // The objects of the subform's current page (or of every page) load or unload.
  void LoadPageObjects(bool load, bool onePageOnly);

  std::unique_ptr<VFormContext> fPageContext;
  VFormScroller* fScroller = nullptr;  // retained; made with the context when the flags ask
  mutable bool fPressOnBar = false;    // the last point hit lay on a bar
};
