#pragma once
// A plug-in area as the host drives it: the form object that shows it makes one with the
// plug-in, the area's name and its rectangle in window pixels, sends it the area events
// (selector 1 of the plug-in's entry) and shows the picture of the content the plug-in gives.
// The area slot is the plug-in's: the host keeps it and never follows it; the number the
// language uses for the area is the slot's 32-bit value.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VString.h"
#include "plugins/sdk/QzPluginInterface.h"

class VDBLanguageContext;
class VPlugInNotifierList;

class VQzPluginArea {
 public:
  // pluginIndex: the plug-in's position in the host list (from 1); rect: top, left, bottom,
  // right.
  VQzPluginArea(nexa::sLONG pluginIndex, const nexa::VString& name, const std::array<int16_t, 4>& rect);
  // An area served by an area command of the global table (its plug-in receives the events as
  // calls of that command); null when the command does not take the area event block.
  static std::unique_ptr<VQzPluginArea> ForAreaCommand(nexa::sLONG globalCommand, const nexa::VString& name,
                                                       const std::array<int16_t, 4>& rect);
  ~VQzPluginArea();  // closes the area when it is open
  VQzPluginArea(const VQzPluginArea&) = delete;
  VQzPluginArea& operator=(const VQzPluginArea&) = delete;

  // The create event; false when the plug-in could not be called or made no area. It carries
  // the form's table in `when` and the area's page in `whereH` (for areas kept in a field).
  bool Create();
  void SetFormTable(int16_t table, int16_t page) {
    fTable = table;
    fPage = page;
  }
  bool IsOpen() const { return fSlot != nullptr; }
  // The 32-bit number of the area for the language (0 when it is not open).
  int32_t Reference() const;
  // Whether the last event's answer asks the form to report an area action (301).
  bool ActionReported() const { return fLastAnswer == QZ_AREA_ACTION; }

  // One event; the event as the plug-in answered it (message 0 and nothing else when the area
  // is not open).
  // Idle and mouse-over events carry the tick count in `when` (a plug-in times tips by it).
  QzAreaEvent Send(uint16_t what, int16_t v = 0, int16_t h = 0, uint16_t modifiers = 0, int64_t message = 0,
                   void* picture = nullptr);
  // window: the native window the press came in (0 when unknown: the front one).
  QzAreaEvent Click(int16_t v, int16_t h, uint16_t modifiers = 0, uint32_t window = 0);
  QzAreaEvent Hover(int16_t v, int16_t h, uint16_t modifiers = 0);
  // An idle turn at the mouse's window position; without one, where the mouse was last seen.
  QzAreaEvent Idle(int16_t v, int16_t h);
  QzAreaEvent Idle() { return Send(QZ_AREA_IDLE, fMouseV, fMouseH); }
  // The language context (and form) the area's events run in: a method the plug-in calls back
  // while it handles one runs there. Without one such calls are refused.
  void SetCallContext(VDBLanguageContext* context, void* formContext) {
    fContext = context;
    fFormContext = formContext;
  }
  // The form moved or resized the area: the next event carries the new rectangle.
  void SetRect(const std::array<int16_t, 4>& rect) { fRect = rect; }
  const std::array<int16_t, 4>& GetRect() const { return fRect; }
  // An update that draws the area into the pixels given (0x00RRGGBB, as the host filled them).
  QzAreaEvent Update(uint32_t* pixels, int32_t rowPixels, int32_t width, int32_t height);
  // The smallest size the plug-in shows its area in (width, height); 0, 0 when it has none.
  std::pair<int32_t, int32_t> MinimumSize();
  // The picture of the content (the plug-in's picture bytes, PNG for the chart plug-in); empty
  // when it has none. The plug-in's block is given back at once.
  std::vector<uint8_t> ContentPicture();
  // The area as the form editor shows it (event 26), never opened: the plug-in draws into the
  // pixels (0x00RRGGBB, filled white), told the form's table in `modifiers`; true when it
  // answered that it drew (102).
  bool DesignDraw(int16_t table, uint32_t* pixels, int32_t rowPixels, int32_t width, int32_t height);
  // The close event; false when the plug-in refuses to close (the area stays open).
  bool Close();
  // Hands the open area a text to show (QZ_AREA_TEXT; the bytes go as they are, the host frees
  // them after the call); false when the area is not open or the plug-in could not be called.
  bool SendText(const std::string& bytes);

  // The open area of that reference; null for none.
  static VQzPluginArea* Find(int32_t reference);
  void* GetFormContext() const { return fFormContext; }
  // The area's change notifiers (made on the first); checked at each update, before it is
  // drawn: the cookies of the changed ones reach the plug-in in one QZ_AREA_CHANGES event.
  VPlugInNotifierList* GetNotifiers() const { return fNotifiers.get(); }
  VPlugInNotifierList& MakeNotifiers(int32_t listValue);
  void DropNotifiers();
  // The cookies delivered; none when nothing changed.
  std::vector<int32_t> NotifyChanges();
  // How the form that shows the area redraws it: now, or at its next update. Without one the
  // host's redraw requests do nothing.
  using RedrawHandler = void (*)(void* owner, bool now);
  void SetRedrawHandler(RedrawHandler handler, void* owner) {
    fRedraw = handler;
    fRedrawOwner = owner;
  }
  bool Redraw(bool now);

  // While the plug-in follows the mouse inside one of the area's events: whether an event is
  // running, the pixels it last gave to show (the form shows them instead of asking for an
  // update, until the event ends) and the mouse as the tracking passes last saw it.
  bool IsInEvent() const { return fInEvent > 0; }
  void Present(const QzAreaOffscreen& pixels);
  const std::vector<uint32_t>* PresentedPixels(int32_t width, int32_t height) const;
  // The press being followed: where the mouse is (window pixels), whether the button is still
  // down, the modifiers in the plug-in's bits, and how many passes in a row saw nothing come.
  struct TrackState {
    uint32_t window = 0;  // the window of the press (0: the front one)
    int16_t v = 0, h = 0;
    bool down = false;
    uint16_t modifiers = 0;
    int quietPasses = 0;
  };
  TrackState& Tracking() { return fTrack; }
  // Whether a pass of the last event saw the button released (the form then ends its press).
  bool TrackedRelease() const { return fTrackedRelease; }
  void NoteTrackedRelease() { fTrackedRelease = true; }

 private:
  nexa::sLONG fPluginIndex;
  nexa::sLONG fSelector = 1;  // the area command's number in its plug-in
  std::array<uint8_t, 256> fName{};
  std::array<int16_t, 4> fRect;
  QzHandle fSlot = nullptr;
  int64_t fLastAnswer = 0;
  int16_t fMouseV = 0, fMouseH = 0;  // the mouse's last window position
  int16_t fTable = 0, fPage = 0;
  VDBLanguageContext* fContext = nullptr;
  void* fFormContext = nullptr;
  std::unique_ptr<VPlugInNotifierList> fNotifiers;
  RedrawHandler fRedraw = nullptr;
  void* fRedrawOwner = nullptr;
  int32_t fRegistered = 0;  // the reference the area is found by
  int fInEvent = 0;
  std::vector<uint32_t> fPresented;
  int32_t fPresentedWidth = 0, fPresentedHeight = 0;
  bool fTrackedRelease = false;
  TrackState fTrack;
  bool Call(QzAreaEventBlock& block);
  void Register();
  void Unregister();
};
