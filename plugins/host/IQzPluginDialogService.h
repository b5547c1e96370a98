#pragma once
// The program's dialogs as plug-ins reach them (host services 200 to 252, 248, 249/250 and the
// file dialog) and as legacy dialogs do (262, 397, 553 and the modeless 336, 358, 359, 385
// besides): forms of the program's dialog database on screen, answered by the dialog responder
// when nobody is at the screen. The user interface implements it and installs it at
// start-up; without one every service answers an error and a dialog counts as cancelled.
#include <cstdint>
#include <functional>

#include "platform/fundus/VString.h"
#include "plugins/sdk/QzPluginInterface.h"

class VDBLanguageContext;
class VDBQzTableProxy;
class VFormContext;
class VQueryLines;
struct ValueCell;
class VQzDatabase;
namespace nexa {
class VPicture;
}

class IQzPluginDialogService {
 public:
  virtual ~IQzPluginDialogService() = default;

  // A new, empty record (the variables of one dialog); 0 when none can be made.
  virtual int32_t NewRecord() = 0;
  // The same, its forms those of that dialog database (a plug-in's own); null: the program's. A
  // service that knows only the program's forms makes its own record.
  virtual int32_t NewRecordOn(VQzDatabase* /*dialogs*/) { return NewRecord(); }
  // Opens the form on the record (kind 5 a dialog window with a title, 1 a plain one; an empty
  // rectangle: placed and sized from the form): the record's id, 0 when the form is unknown (the
  // record then stays until it is closed).
  virtual int32_t OpenForm(int32_t record, const nexa::VString& form, const nexa::VString& title,
                           const int32_t rect[4], int16_t kind) = 0;
  // Closes the window, if any, and forgets the record and its variables.
  virtual void Close(int32_t dialog) = 0;
  // Runs the dialog's events until the user acts on an object or the dialog ends; the handler,
  // when given, hears the form events (object name, event code) meanwhile. True when finished.
  using EventHandler = std::function<void(const nexa::VString& object, int16_t code)>;
  virtual bool RunStep(int32_t dialog, const EventHandler& handler, nexa::VString& hit, bool& cancelled) = 0;

  // Variables by name. For an array, a longint is the number of the selected element and a text
  // the selected element's text.
  virtual int32_t GetLong(int32_t dialog, const nexa::VString& name) = 0;
  virtual void SetLong(int32_t dialog, const nexa::VString& name, int32_t value) = 0;
  virtual double GetReal(int32_t dialog, const nexa::VString& name) = 0;
  virtual void SetReal(int32_t dialog, const nexa::VString& name, double value) = 0;
  virtual nexa::VString GetText(int32_t dialog, const nexa::VString& name) = 0;
  virtual void SetText(int32_t dialog, const nexa::VString& name, const nexa::VString& value) = 0;
  virtual QzDate GetDate(int32_t dialog, const nexa::VString& name) = 0;
  virtual void SetDate(int32_t dialog, const nexa::VString& name, const QzDate& value) = 0;
  // Arrays: elements from 1; an index past the end appends.
  virtual void ClearArray(int32_t dialog, const nexa::VString& name, bool text) = 0;
  virtual void SetArrayText(int32_t dialog, const nexa::VString& name, int32_t index, const nexa::VString& value) = 0;
  virtual void SetArrayLong(int32_t dialog, const nexa::VString& name, int32_t index, int32_t value) = 0;
  virtual nexa::VString GetArrayText(int32_t dialog, const nexa::VString& name, int32_t index) = 0;
  virtual int32_t GetArrayLong(int32_t dialog, const nexa::VString& name, int32_t index) = 0;
  virtual int32_t GetArraySize(int32_t dialog, const nexa::VString& name) = 0;
  virtual void DeleteArrayElements(int32_t dialog, const nexa::VString& name, int32_t position, int32_t count) = 0;

  // Objects by name.
  virtual void SetEnabled(int32_t dialog, const nexa::VString& name, bool enabled) = 0;
  virtual void SetVisible(int32_t dialog, const nexa::VString& name, bool visible) = 0;
  // The objects whose name is alike (the wildcard matching any run) or, when exact, the one named
  // so; objects showing a variable of that name too, as SetVisible takes them.
  virtual void SetVisibleMatching(int32_t dialog, const nexa::VString& name, bool /*exact*/, bool visible) {
    SetVisible(dialog, name, visible);
  }
  // The text (title) of the objects named like the name (byObjectName, the wildcard matching any
  // run) or of those showing the variable of that name.
  virtual void SetObjectsText(int32_t /*dialog*/, const nexa::VString& /*name*/, bool /*byObjectName*/,
                              const nexa::VString& /*text*/) {}
  // The text the control objects named like the name keep beside their title, shown as their
  // tip; an empty text takes it away, and the tip the form gives the object shows again.
  virtual void SetObjectsTip(int32_t /*dialog*/, const nexa::VString& /*name*/, const nexa::VString& /*text*/) {}
  // The value handed to the control of that name; the form is redrawn when the control's value
  // changed.
  virtual void SetObjectValue(int32_t /*dialog*/, const nexa::VString& /*name*/, int32_t /*value*/) {}
  // The form the dialog shows; null before it opens and after it closes.
  virtual VFormContext* GetFormContext(int32_t /*dialog*/) { return nullptr; }
  // The text being typed in the dialog's current object; empty when nothing is being typed.
  virtual nexa::VString GetEditingText(int32_t /*dialog*/) { return nexa::VString(); }
  // The characters from start to end selected in that text; nothing when nothing is being typed.
  virtual void SelectEditingRange(int32_t /*dialog*/, int32_t /*start*/, int32_t /*end*/) {}
  // A variable of the record takes a copy of the value, converted to its kind.
  virtual void SetValue(int32_t /*dialog*/, const nexa::VString& /*name*/, const ValueCell& /*value*/) {}
  // A picture variable, and element index (from 1) of a picture array; an element that does not
  // exist leaves the array as it was.
  virtual void SetPicture(int32_t /*dialog*/, const nexa::VString& /*name*/, const nexa::VPicture& /*picture*/) {}
  virtual void SetArrayPicture(int32_t /*dialog*/, const nexa::VString& /*name*/, int32_t /*index*/,
                               const nexa::VPicture& /*picture*/) {}
  virtual void SetEnterable(int32_t dialog, const nexa::VString& name, bool enterable) = 0;
  // The smallest value the object accepts; none when hasMinimum is false.
  virtual void SetEntryMinimum(int32_t dialog, const nexa::VString& name, bool hasMinimum, double minimum) = 0;
  // The largest; none when hasMaximum is false.
  virtual void SetEntryMaximum(int32_t /*dialog*/, const nexa::VString& /*name*/, bool /*hasMaximum*/,
                               double /*maximum*/) {}
  virtual void Redraw(int32_t dialog, const nexa::VString& name) = 0;
  virtual int32_t GetPage(int32_t dialog) = 0;
  // Redrawing held while the count is above 0; the outermost end redraws.
  virtual void BeginUpdate(int32_t dialog) = 0;
  virtual void EndUpdate(int32_t dialog) = 0;
  // The drop being handled: false when none.
  virtual bool GetDropInfo(int32_t dialog, bool& sameDialog, nexa::VString& target, nexa::VString& source) = 0;
  // A plug-in area object of the form drawn and clicked by the procedure.
  virtual void InstallAreaProc(int32_t dialog, const nexa::VString& area, QzDialogAreaProc proc) = 0;

  // What the legacy toolbox's dialogs ask beyond the plug-ins' services; a service without them
  // answers nothing. The window of the open form as the window server knows it (0 when none).
  virtual int64_t GetWindowReference(int32_t /*dialog*/) { return 0; }
  virtual void GotoPage(int32_t /*dialog*/, int32_t /*page*/) {}
  // The object's rectangle in its window: top, left, bottom, right; false when no such object.
  virtual bool GetObjectRect(int32_t /*dialog*/, const nexa::VString& /*name*/, int32_t /*rect*/[4]) { return false; }
  // The window's content to that size; below 0 keeps that side's.
  virtual void ResizeWindow(int32_t /*dialog*/, int32_t /*width*/, int32_t /*height*/) {}
  // The context of the dialog's variables (null: none).
  virtual VDBLanguageContext* GetContext(int32_t /*dialog*/) { return nullptr; }
  // A legacy dialog's external area: the plug-in area object of that name is served by the
  // procedure, called with the area's handle (the area reference the object keeps), its name, the
  // seven parameters of the area's event (as an area command takes them) and the event's code. It
  // starts as the form opens, or at once on an open form.
  using LegacyAreaProc = void (*)(int32_t* areaHandle, const uint8_t* areaName, void* parameters, int16_t event);
  virtual void DeclareLegacyArea(int32_t /*dialog*/, const nexa::VString& /*area*/, LegacyAreaProc /*proc*/) {}
  // The dialog whose external area the procedure is serving now (service 261); 0 when none.
  virtual int32_t GetAreaEventDialog() { return 0; }

  // A form left open (modeless): once its events are asked for, the handler is called after each
  // event of its window has run on the form, with that event (the host's; opaque to the caller),
  // until the modeless use ends. False when the dialog has no open form.
  using ModelessHandler = std::function<void(void* hostEvent)>;
  virtual bool BeginModeless(int32_t /*dialog*/, ModelessHandler /*handler*/) { return false; }
  // Inside the handler, the event's outcome, once: the form events it delivered go to the event
  // handler, then the object it hit (empty when none), whether it finished the form and whether
  // by cancelling. A finished form goes on taking events until the caller ends it. False outside
  // an event of the dialog.
  virtual bool TakeModelessEvent(int32_t /*dialog*/, const EventHandler& /*handler*/, nexa::VString& /*hit*/,
                                 bool& /*finished*/, bool& /*cancelled*/) {
    return false;
  }
  // The window closes; the record and its variables stay until Close.
  virtual void EndModeless(int32_t /*dialog*/) {}
  // The same, the window staying open: its events are no longer the caller's.
  virtual void EndModelessKeepingWindow(int32_t /*dialog*/) {}
  // The focus to the object showing the variable of that name; nothing once the dialog ended.
  virtual void GotoObject(int32_t /*dialog*/, const nexa::VString& /*name*/) {}

  // The query editor on a table's query: true when accepted, the lines then holding the query.
  virtual bool EditQuery(VDBQzTableProxy* /*table*/, VQueryLines& /*lines*/) { return false; }

  // Alerts, confirmations (true when accepted), the formula editor (true when validated) and the
  // file dialogs (true when confirmed with a path).
  virtual void Alert(const nexa::VString& message) = 0;
  virtual bool Confirm(const nexa::VString& message) = 0;
  virtual bool EditFormula(nexa::VString& formula) = 0;
  virtual bool ChooseFile(bool save, const nexa::VString& proposedName, const nexa::VString& prompt,
                          const nexa::VString& types, nexa::VString& path) = 0;
};

// The service in use (null: none). Not owned.
IQzPluginDialogService* GetPluginDialogService();
IQzPluginDialogService* SetPluginDialogService(IQzPluginDialogService* service);
