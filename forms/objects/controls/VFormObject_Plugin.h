#pragma once
// A plug-in area: a rectangle of a form that a plug-in draws and drives (active objects of control
// kind 11, served by the plug-in command whose name the object's format holds). The object turns
// the form's life into area events (PluginAreaEvents.h) sent to that command through the plug-in
// host: initialisation and release, pages, drawing and printing into an offscreen copied onto the
// form, the mouse, keys, idle turns, edit commands and drag and drop; answers of 301 become form
// event 19. The area variable holds the
// area reference the plug-in keeps; -2 stops every call. A plug-in whose area command takes the
// plug-in interface's area event block (the chart plug-in) is driven through VQzPluginArea
// instead: it draws into the offscreen of its update event, hears the mouse over it and times
// its tips by the idle turns' ticks.
#include <functional>
#include <memory>
#include <vector>

#include "forms/objects/controls/PluginAreaEvents.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "platform/pictor/VRect.h"

class VQzPluginArea;
namespace nexa {
class VKeyEvent;
class VMouseEvent;
class VScrap;
}  // namespace nexa

// One event of an area the program serves in its own process (the form editor's "editor"): the
// record as a plug-in gets it (what, the message in which the area answers, when, the window
// point, the legacy modifiers: 0x100 command for Control, 0x200 Shift, 0x800 option for Alt, 0x1000
// the right button), and what a plug-in cannot be given: the window's own drawing context, the
// window's mouse or key event, what a drag carries, the area's place in the window.
struct InProcessAreaEvent {
  QzAreaCommandEvent record{};
  nexa::VGraphicContext* context = nullptr;  // drawing (6)
  nexa::VMouseEvent* mouse = nullptr;        // presses and releases (1, 2); not retained
  nexa::VKeyEvent* key = nullptr;            // keys (3)
  nexa::VScrap* drag = nullptr;              // drags (80, 82, 83)
  double wheelX = 0, wheelY = 0;             // the wheel (39), in notches
  nexa::VRect bounds;                        // the area, in window coordinates
};
using InProcessAreaCallback = void (*)(void* data, InProcessAreaEvent& event);

class VFormObject_Plugin : public VFormObject_Control {
 public:
  VFormObject_Plugin(VFormContext* context, VObjectRecord* record, nexa::sLONG page, VDataSource* source);
  ~VFormObject_Plugin() override;

  nexa::sLONG GetObjectType() const override { return 38; }
  bool IsActiveKind() const override { return fInitialised; }
  bool CanTakeFocus(nexa::sLONG cause) const override;
  // The area is selected while it has the focus in an active window, and told when it stops
  // being (an area keeping its content in a field writes it then); it may refuse to give the
  // focus up.
  nexa::sLONG GotFocus(nexa::sLONG cause) override;
  bool CanLoseFocus(bool validate) override;
  void DoWindowActivated(bool active, bool flag) override;
  void Attach(nexa::sLONG page) override;
  void Detach(nexa::sLONG page) override;
  // An area that keeps its content in a field writes it there now, before the record is saved.
  void StoreFieldContent();
  void Draw(nexa::VGraphicContext* gc, nexa::sLONG mode) override;
  void MouseDown(const VFormMouseEvent& event) override;
  void MouseUp(const VFormMouseEvent& event) override;
  bool KeyDown(const VFormKeyEvent& event) override;
  // A focused area that takes the keys has Return and Enter before the form's buttons.
  bool KeepsKey(nexa::sLONG key) const override;
  bool GivesBackKey(nexa::sLONG key) const override;
  // What an input method composes while the area has the focus (text empty: the composition
  // ends); false when the area shows none.
  bool DoComposition(const nexa::VString& text, nexa::sLONG caret);
  // The area of a plug-in area command that takes the form's parameters, by the reference it
  // keeps; null for none.
  static VFormObject_Plugin* FindByAreaReference(nexa::sLONG reference);
  // The area of either kind of that reference on the form; null for none.
  static VFormObject_Plugin* FindOnForm(nexa::sLONG reference, const void* form);
  // The area of the form whose press its plug-in is handling; null for none.
  static VFormObject_Plugin* PressedOnForm(const void* form);
  // A drag from the press the plug-in is handling, carrying the text and the content bits: the
  // drop's effect, or -1 when the press ended without one (its release then ends the press
  // once the plug-in's event is over).
  nexa::sLONG DragFromPress(const nexa::VString& text, nexa::sLONG content);
  // The area's own option, set by its plug-in and kept for it.
  void SetAreaOption(bool on) { fAreaOption = on; }
  bool GetAreaOption() const { return fAreaOption; }
  void Idle() override;
  void MouseMove(const VFormPoint& point) override;
  void MouseMoveUnheard(const VFormPoint& point) override { Hover(point); }
  void MouseLeave(const VFormPoint& point) override;

  // Edit commands go to the plug-in; it tells which of them it can do (else the menu's own
  // states stand).
  bool Undo() override { return SendEditEvent(QZ_AREA_CMD_UNDO); }
  bool Redo() override { return SendEditEvent(QZ_AREA_CMD_REDO); }
  bool Cut() override { return SendEditEvent(QZ_AREA_CMD_CUT); }
  bool Copy() override { return SendEditEvent(QZ_AREA_CMD_COPY); }
  bool Paste() override { return SendEditEvent(QZ_AREA_CMD_PASTE); }
  bool Clear() override { return SendEditEvent(QZ_AREA_CMD_CLEAR); }
  bool SelectAll() override;
  void GetEditCommandStates(uint8_t* states, bool* outUseDefaults) override;

  // Drags over the area are the plug-in's to take, show and receive; the object's method hears
  // the drag pass (21) first and the drop (16) after.
  bool DoCanAcceptDrag(nexa::VScrap* drag, bool fromSameProcess) override;
  void DoDragEnter(nexa::VScrap* drag, nexa::sLONG* ioAnswer) override;
  void DoDragOver(nexa::VScrap* drag, nexa::sLONG* ioAnswer) override;
  void DoDragLeave(nexa::VScrap* drag) override;
  void DoReceiveDrag(nexa::VScrap* drag, nexa::sLONG* ioAnswer) override;
  void TrackDragPosition(const nexa::VPoint& global) override;

  // The plug-in is told the area shows (once until released) and released.
  void InitializeArea(nexa::sLONG kind);
  void DeinitializeArea();
  // Released as the form tells its areas: mode 1 only the areas of a list's rows, any other mode
  // only those outside the rows (every area of a form that is not a list).
  void DeinitializeArea(nexa::sLONG mode);
  bool IsInitialised() const { return fInitialised; }
  nexa::sLONG GetAreaReference() const { return fAreaRef; }
  // The area of another object goes on in this one, which has not started one: the same plug-in
  // area, drawn and driven here (a form's area shown alone); the other object is left without
  // one, and its plug-in hears nothing. The same call the other way gives it back.
  void TakeOverArea(VFormObject_Plugin& from);
  // The area fills a window opened for it alone (an external window): its plug-in is told so as
  // it starts, as if no form showed it.
  void SetInExternalWindow(bool external) { fExternalWindow = external; }
  // Sends one event; false (message 4444) when no command serves the area or it was stopped.
  bool SendAreaEvent(QzAreaCommandEvent& event, const void* block = nullptr);
  // An area the program serves itself (a legacy dialog's external area): its events go to the
  // handler, with the seven parameters an area command takes, instead of to a plug-in. Set
  // before the area starts; an empty handler gives the area back to its plug-in.
  using AreaHandler = std::function<void(void* const parameters[7])>;
  void SetAreaHandler(AreaHandler handler) { fAreaHandler = std::move(handler); }
  bool HasAreaHandler() const { return bool(fAreaHandler); }
  bool OffersEscape() const { return fBlockArea || fAreaHandler; }
  // An area that hosts an editor of the program's: every event goes to the callback with the
  // data (the editor's window), in place of a plug-in's command; the area takes every key and
  // draws straight into the window's context. Set before the area starts (a null callback gives
  // the area back to its plug-in).
  void SetInProcessCallback(InProcessAreaCallback callback, void* data);
  bool HostsEditor() const { return fInProcess != nullptr; }
  void* GetInProcessData() const { return fInProcessData; }
  // Over an editor's area the wheel is the editor's.
  bool MouseWheel(const VFormWheelEvent& event) override;
  // An editor's area takes the toolkit's drags itself, at once: what it takes is no form
  // object's (another editor's objects, fields), and no method runs for it.
  nexa::IDropable* GetDropTarget() override;

 private:
  // The command that serves the area: found by name in the host's table (never through an
  // address a variable holds).
  bool ResolveTarget();
  QzAreaCommandRect GetAreaRect() const;
  bool SendEditEvent(uint16_t what);
  // Selection (21) or deselection (22); the plug-in's answer.
  int64_t SendSelection(uint16_t what, int64_t message, uint32_t when);
  // The mouse over the area, for an area driven by the event block.
  void Hover(const VFormPoint& point);
  void InitializeBlockArea();
  // One drag event with what the drag carries; the event's answer. The drag's answer (its
  // effect), when given, is the plug-in's to change.
  QzAreaCommandEvent SendDragEvent(uint16_t what, nexa::VScrap* drag, uint32_t when, nexa::sLONG* ioAnswer = nullptr);
  // A drag event for an area of the event block, with the first file the drag carries: whether
  // the plug-in takes it (for the drop, whether it was sent).
  bool SendBlockDrag(uint16_t what, nexa::VScrap* drag);
  // A drag phase (0 enter, 2 over, 1 leave): whether it is accepted; the highlight follows.
  bool DragPhase(nexa::VScrap* drag, uint32_t phase, nexa::sLONG* ioAnswer);

  // The press the plug-in handles (not owned, set during its event), the release that ended it
  // while a drag was waited for, and whether a drag ran from it.
  nexa::VMouseEvent* fPress = nullptr;
  nexa::VMouseEvent* fPressRelease = nullptr;  // retained
  bool fDraggedFromPress = false;
  bool fAreaOption = false;
  // After the plug-in's press event: the release the drag test took ends the press.
  void EndPressAfterDragTest();

  // The pixels a plug-in shows while it tracks the mouse reach the window at its next update.
  static void RedrawOwner(void* owner, bool);

  bool fInitialised = false;
  bool fExternalWindow = false;
  bool fHandlesClicks = false;
  bool fSelectSent = false;  // selected and not yet deselected
  nexa::sLONG fCommandIndex = 0;
  nexa::sLONG fAreaRef = 0;
  nexa::sLONG fCallDepth = 0;
  std::vector<uint32_t> fOffscreen;
  nexa::sWORD fDragV = 0, fDragH = 0;  // the drag's last position in the window
  bool fDragTaken = false;
  std::unique_ptr<VQzPluginArea> fBlockArea;  // the area of a plug-in that takes the event block
  AreaHandler fAreaHandler;
  InProcessAreaCallback fInProcess = nullptr;
  void* fInProcessData = nullptr;
  class InProcessDropTarget;
  std::unique_ptr<InProcessDropTarget> fInProcessDrop;
  // One event to the in-process callback, with the area's place; the record's answer.
  InProcessAreaEvent& SendInProcess(InProcessAreaEvent& event);
  // A drag event to the in-process callback, at the drag's last place; whether it answered 'OK'.
  // The drag's effect, when given, is the callback's to set in the message.
  bool SendInProcessDrag(uint16_t what, nexa::VScrap* drag, nexa::sLONG* ioAnswer);
};
