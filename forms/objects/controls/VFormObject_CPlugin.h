#pragma once
// A component area of a form: a rectangle the program draws and drives through a component of
// its own (group 'area'), found by the four-character type of the area name ("!cecm",
// "!cecm:2"...). The object asks the component for an area instance, places the instance's view
// in the form's window where the object lies and hands it the mouse, the wheel, the keys, the
// focus, the visibility and the edit commands. A missing component leaves the area inert.
#include <memory>

#include "forms/objects/VFormObject.h"
#include "platform/fundus/VObject.h"

class VComponentAreaRecord;
namespace nexa {
class CAreaComponent;
class CAreaInstance;
class VFrame;
}  // namespace nexa

class VFormObject_CPlugin : public VFormObject {
 public:
  VFormObject_CPlugin(VFormContext* context, VObjectRecord* record, nexa::sLONG page);
  ~VFormObject_CPlugin() override;

  // The component type of an area name ('cecm' of "!cecm:2"), 0 for a name under 5 characters;
  // and the kind number it asks for: the number after ":" at character 6, else 1.
  static nexa::OsType AreaComponentType(const nexa::VString& areaName);
  static nexa::sLONG AreaKindNumber(const nexa::VString& areaName);

  nexa::CAreaInstance* GetAreaInstance() const { return fAreaInstance; }
  nexa::VFrame* GetView() const { return fView; }

  nexa::sLONG GetObjectType() const override { return 38; }
  bool IsActiveKind() const override { return true; }
  void GetFocusMoveKeys(std::set<nexa::sLONG>& outKeys) const override { outKeys.clear(); }
  VScriptRef* GetScriptRef() override;
  bool GetEventMask(uint64_t* outMask, nexa::sLONG mode) const override;
  bool SetEventMask(uint64_t mask, nexa::sLONG mode) override;
  QZ_FORM_EDIT_COMMAND_OVERRIDES;
  // A command of the host's for the instance, its answer unchanged; 0 without an instance.
  nexa::sLONG8 DoAreaCommand(nexa::sLONG code, nexa::sLONG8 first, nexa::sLONG8 second);
  void Draw(nexa::VGraphicContext* gc, nexa::sLONG mode) override;
  void DoWindowActivated(bool active, bool focused) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent& event) override;
  void MouseMove(const VFormPoint& point) override;
  void MouseEnter(const VFormPoint& point) override { MouseMove(point); }
  void MouseLeave(const VFormPoint& point) override { MouseMove(point); }
  void TrackMouse(const VFormPoint& point) override { MouseMove(point); }
  bool MouseWheel(const VFormWheelEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  // The keys are the view's: Tab and Return do not move the focus on.
  bool KeepsKey(nexa::sLONG) const override { return fView != nullptr; }
  // What an input method composes while the area has the focus; false when its view shows none.
  bool DoComposition(const nexa::VString& text, nexa::sLONG caret);
  nexa::sLONG GotFocus(nexa::sLONG cause) override;
  bool LostFocus(bool raiseEvent) override;
  void Loaded(nexa::sLONG mode) override;
  void Attach(nexa::sLONG mode) override;
  void Detach(nexa::sLONG mode) override;
  void HiddenChanged(bool hidden, bool notify) override;
  void BoundsChanged(const nexa::VRect& oldBounds, const nexa::VRect& newBounds) override;
  bool Update(bool force) override;
  // The view's idle turn: what it times (a resting pointer's tip) happens there.
  void Idle() override;
  // The instance's tip at a point of the window, and the part of the window it covers; false
  // without one.
  bool GetTip(const VFormPoint& point, nexa::VRect& outArea, nexa::VString& outText) const;

 private:
  VComponentAreaRecord* GetAreaRecord() const;
  // The view into the form's window, over the form, when the window is there.
  void PlaceViewInWindow();
  // An edit command for the instance while it takes them; false when it does not.
  bool ForwardEdit(void (nexa::CAreaInstance::*command)());
  bool ForwardScrapEdit(void (nexa::CAreaInstance::*command)(nexa::VScrap*));
  // The point of the window in the view's coordinates.
  nexa::VPoint ViewPoint(const VFormPoint& point) const;

  std::unique_ptr<VScriptRef> fScriptRef;
  nexa::CAreaComponent* fAreaComponent = nullptr;  // retained
  nexa::CAreaInstance* fAreaInstance = nullptr;    // retained
  bool fEditEnabled = true;
  nexa::VFrame* fView = nullptr;  // the instance's, while the object is attached
  bool fViewFocused = false;
};
