#pragma once
// The root view of a legacy editor in a plug-in area of a host form or dialog. The host sends
// it no window messages: it calls the area with an area record carrying an event, which the
// plug-in turns into the toolbox's own clicks, keys, idle time, drawing, focus and commands for
// the frames below it. Being a dock view, it has tool bars, a menu tool bar and a status bar
// around its content. Invalidations are batched and reach the window at a later idle event.
//
// Three settings: hosted (a host form: no owner, not standalone), owned (a resource-built
// dialog is the owner) and standalone (built without owner; a subclass may clear the flag).
#include <vector>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/docking/VDockView.h"
#include "legacy/toolbox/graphics/VPolygon.h"
#include "legacy/toolbox/strings/VByteString.h"
#include "legacy/toolbox/views/VKeySwitch.h"

namespace oldbox {

class VFocusMgr;
class VWindow;

// The host's event, in the 16-byte layout of a Macintosh event record.
#pragma pack(push, 1)
struct VAreaEvent {
  uWORD what = 0;
  uLONG message = 0;
  uLONG when = 0;
  sWORD v = 0, h = 0;
  uWORD modifiers = 0;
};
#pragma pack(pop)
static_assert(sizeof(VAreaEvent) == 16);

// What the host passes with every event. A 32-bit message cannot carry an address here: what
// it would name (a drag record, the host record of an init event) comes as messageData.
struct VAreaRecord {
  VAreaEvent* event = nullptr;
  sWORD* bounds = nullptr;  // top, left, bottom, right in window coordinates
  const uBYTE* name = nullptr;  // length-prefixed, Mac set
  sLONG* reference = nullptr;
  void* result = nullptr;
  void* messageData = nullptr;
  // The text of a drag that is not the host's (a form's drag hands its text, UTF-8); the view
  // puts it in the drag's data.
  const char* dragText = nullptr;
  sLONG dragTextLength = 0;
};

// The event codes and the answers written back.
enum : uWORD {
  kAreaIdle = 0, kAreaMouseDown = 1, kAreaMouseUp = 2, kAreaKeyDown = 3, kAreaKeyUp = 4, kAreaAutoKey = 5,
  kAreaUpdate = 6, kAreaInit = 16, kAreaDeinit = 17, kAreaCursor = 18, kAreaSelectRequest = 20,
  kAreaActivate = 21, kAreaDeactivate = 22, kAreaBounds = 25, kAreaUndo = 30, kAreaCut = 31, kAreaCopy = 32,
  kAreaPaste = 33, kAreaClear = 34, kAreaSelectAll = 35, kAreaRedo = 36, kAreaFocusRequest = 38,
  kAreaWheel = 39, kAreaEditState = 43, kAreaContentChanged = 44, kAreaPageChange = 71, kAreaQuery = 72,
  kAreaDragOver = 80, kAreaDrop = 82, kAreaDragFrom = 83, kAreaDragEnded = 85,
};
enum : uLONG {
  kAreaNotHandled = 112, kAreaHandled = 301, kAreaTabForward = 110, kAreaTabBackward = 111,
  kAreaDeinitRefused = 122, kAreaFocusRefused = 103, kAreaSelectable = 256, kAreaDeinitForced = 130,
};
enum : uWORD { kAreaDragAccepted = 20299, kAreaDragRefused = 20047 };
// The host's drag record (messageData of the drag events): the drag's reference at 0, the drop
// point's v and h (16-bit, window coordinates) at these offsets.
enum : sLONG { kAreaDragPointV = 32, kAreaDragPointH = 34, kAreaDragRecordSize = 36 };
// The toolbox's key has no Ctrl of its own: an area's key keeps the event's Ctrl in this bit of
// its modifiers, which no key comparison reads.
inline constexpr uBYTE kAreaKeyControlBit = 64;

class VPlugIn : public VDockView {
 public:
  static constexpr sLONG kCommandCapacity = 1000;

  VPlugIn(VObject* owner, const VString& className, VAreaRecord* area);
  ~VPlugIn() override;

  VShortcut* FindShortcutForKey(const VKeySwitch& key);
  void GetEditFlags(uLONG& flags, uLONG& targetFlags);
  void RefreshEditCommands(bool force, uLONG* outFlags, uLONG* outTargetFlags);
  VCommand* AddCommand(sLONG number, const char* name);
  void RemoveCommand(sLONG number);
  VCommandMgr& GetCommands() { return fCommands; }
  void AddShortcut(VShortcut* shortcut) { fShortcuts.push_back(shortcut); }

  // Layout packages.
  void LoadCommands(VResourceFile* file, sWORD id);
  void LoadShortcuts(VResourceFile* file, sWORD id);
  void SaveLayout(const VString& name);
  // From the application's resource file (the host's when none is given).
  void LoadLayout(const VString& name, VResourceFile* application = nullptr);
  VHandle GetLayoutPackage() const { return fLayoutPackage; }

  // ---- Overrides.
  void SetPosition(sLONG x, sLONG y, sLONG mode) override;
  bool ContainsInParent(sLONG x, sLONG y) const override;
  uLONG GetKind() const override { return 0x504C5547; }  // 'PLUG'
  void Draw(VPainter& painter) override;
  void InvalidateLaterRect(const VRect& rect) override;
  void InvalidateLater(VFrame* frame) override;
  bool IsActive() const override;
  void LoseFocus(VFrame* from) override;
  void TakeFocus() override;
  bool CanLoseFocus() override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  bool AcceptsDrag(VDragger& dragger, sLONG x, sLONG y) override;
  VFrame* FindClickTarget(sLONG x, sLONG y, bool clickableOnly) override;
  VWindow* GetWindowFrame() override { return fWindow; }
  void SetEnabled(bool flag) override { fEnabled = flag; }
  bool DispatchClick(VClic& click) override;
  void DispatchWheel(VClic& click) override;
  VShortcut* FindShortcut(sLONG number) override;
  VCommand* FindCommand(sLONG number) override { return fCommands.GetCommand(number); }
  void GetVisibleRegion(VRegion& region) override;
  VPainter* GetPainter() override;
  void ReleasePainter() override;
  VFocusMgr* GetFocusManager() override { return fFocusMgr; }

  // ---- What subclasses refine.
  virtual void InitArea(sLONG a, sLONG b) { (void)a, (void)b; }
  virtual void UserHook() {}
  virtual void DeinitArea() {}
  virtual bool CanDeinit(bool asked) {
    (void)asked;
    return true;
  }
  virtual void SuspendArea() {}
  virtual void DragEnded(VDragger& dragger) { (void)dragger; }
  virtual void PrepareDrop(VDragger& dragger, void* hostRecord) { (void)dragger, (void)hostRecord; }
  virtual bool DoCommand(VFrame* sender, sLONG message, void* data) {
    (void)sender, (void)message, (void)data;
    return true;
  }
  virtual void HandleAreaEvent(VAreaRecord& area);
  virtual bool HandleAreaQuery(uLONG value, uLONG message) {
    (void)value, (void)message;
    return false;
  }
  virtual bool PassShortcut(sLONG command) {
    (void)command;
    return false;
  }
  virtual void UpdateEditCommands(sLONG force) { RefreshEditCommands(force != 0, nullptr, nullptr); }
  // Whether the frame (or the plug-in) keeps undo and redo actions of its own.
  virtual bool HasEditActions(VFrame* frame) const;
  // The character of the native key event behind the host's key event, 0 when there is none (a
  // form's area: the character its key event carries).
  virtual UniChar GetNativeCharacter() const;

  // ---- State.
  VObject* GetOwner() const { return fOwner; }
  bool IsStandalone() const { return fStandalone != 0; }
  void SetStandalone(bool flag) { fStandalone = flag ? 1 : 0; }
  bool IsHosted() const { return !fOwner && !fStandalone; }
  bool HasArea() const { return fNoArea == 0; }
  bool IsDeinitDone() const { return fDeinitDone != 0; }
  sWORD GetKindValue() const { return fKindValue; }
  sWORD GetPageValue() const { return fPageValue; }
  uLONG GetFlushDeadline() const { return fFlushDeadline; }
  const VRegion& GetPendingRegion() const { return fPendingRegion; }
  VFrame* GetHoveredFrame() const { return fHoveredFrame; }
  sLONG GetAreaReference() const { return fAreaReference; }
  const VKeySwitch& GetLastKey() const { return fLastKey; }
  void SetTabFlag(bool flag) { fTabFlag = flag ? 1 : 0; }
  void SetTrackStates(sLONG state, sLONG next) {
    fTrackState = state;
    fNextTrackState = next;
  }
  sLONG GetTrackState() const { return fTrackState; }
  void SetDrawsBackground(bool flag) { fDrawsBackground = flag ? 1 : 0; }
  void GetAreaName(VString& out) const { out.AssignValue(fAreaName); }
  void GetClassName(VString& out) const { out.AssignValue(fClassName); }
  // Where the area's bounds (top, left, bottom, right in window coordinates) leave the plug-in;
  // true when it moved or changed size.
  bool FollowBounds(const sWORD* bounds);

 protected:
  void ScheduleFlush();
  void Answer(VAreaEvent& event, uLONG answer);
  void EditCommand(sLONG number);
  // The area events, one a routine.
  void AreaIdle(VAreaEvent& event);
  void AreaMouseDown(VAreaEvent& event);
  void AreaMouseUp(VAreaEvent& event);
  void AreaKeyDown(VAreaEvent& event);
  void AreaUpdate(VAreaRecord& area, VAreaEvent& event);
  void AreaCursor(VAreaEvent& event);
  void AreaDrag(VAreaRecord& area, VAreaEvent& event);
  // A command from 1 on with an owner: the owner dialog's command handling.
  virtual bool OwnerCommand(VFrame* sender, sLONG message, void* data);
  // The click of an event in window coordinates.
  VClic ClickOf(const VAreaEvent& event) const;

  VStr<40> fClassName;
  VMacStr<40> fAreaName;
  VWindow* fWindow = nullptr;
  uBYTE fOwnsWindow = 0;
  VFocusMgr* fFocusMgr = nullptr;
  VCommandMgr fCommands{kCommandCapacity};
  VObject* fOwner = nullptr;
  VPainter* fPainter = nullptr;
  std::vector<VObject*> fObjects;
  std::vector<VShortcut*> fShortcuts;
  VFrame* fHoveredFrame = nullptr;
  VFrame* fTextFrame = nullptr;
  sLONG fLastMouseX = -1, fLastMouseY = -1;
  VHandle fLayoutPackage = nullptr;
  uLONG fFlushDeadline = 0;
  sLONG fFlushDelay = 2;
  VRect fClipRect;
  sWORD fEngineValue = 0;
  sWORD fPageValue = -1;
  sWORD fKindValue = 0;
  VRegion fPendingRegion;
  VKeySwitch fLastKey;
  uBYTE fPainterOpen = 0;
  // The painter kept between uses is the stand-in of a window without a device yet.
  uBYTE fPainterStandIn = 0;
  uBYTE fAreaFlag = 0;
  uBYTE fNoArea = 1;
  uBYTE fMouseDown = 0;
  uBYTE fKeyHeld = 0;
  uBYTE fDeinitDone = 0;
  uBYTE fStandalone = 0;
  uBYTE fTabFlag = 0;
  uBYTE fDrawsBackground = 1;
  sLONG fTrackState = 0;
  sLONG fNextTrackState = 0;
  sLONG fAreaReference = 0;
  sLONG fUpdateDepth = 0;
};

}  // namespace oldbox
