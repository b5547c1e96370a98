#pragma once
// What the painters' trackers and parameter blocks need of the control they serve: a narrow
// view of a form object (its rectangle, parameter string, options, value and value type), so
// that the drawing side knows nothing of forms. Form objects implement it; tests use fakes.
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

class IVIControl {
 public:
  virtual ~IVIControl() = default;
  // The control's rectangle in its window's coordinates.
  virtual nexa::VRect GetControlRect() const = 0;
  // The parameter string (scroll bars, thermometers, rulers, steppers, bevel buttons).
  virtual nexa::VString GetControlParameters() const = 0;
  // The second word of the object's option value: bit 7 asks for long-press detection, bit 6
  // lets a press on a bevel button's pop-up part open the menu at once.
  virtual nexa::uLONG GetControlOptions() const { return 0; }
  virtual double GetControlValue() const = 0;
  // The value cell's type of the data source (4 a date, 9 and 11 integers, 25 a 64-bit
  // integer, 1 a real...).
  virtual uint8_t GetControlValueType() const = 0;
  // Stores a value by the value type; false when it could not be stored.
  virtual bool SetControlValue(double value) = 0;
  // Redraws the control.
  virtual void InvalidateControl() = 0;
  // Raises a form event for the control (20: its value changed while the mouse is down).
  virtual void RaiseControlEvent(nexa::sLONG event) = 0;
  // Sends the mouse to the control until it is released; false when the form refuses.
  virtual bool CaptureMouse(bool capture) = 0;
  // The form brings what depends on the value up to date.
  virtual void RefreshAfterChanges() {}
  // The array behind the control, when it has one: its size, an element's text (from 1) and
  // the selected element.
  virtual nexa::sLONG GetArraySize() const { return 0; }
  virtual nexa::VString GetArrayElementText(nexa::sLONG) const { return nexa::VString(); }
  virtual nexa::sLONG GetArraySelection() const { return 0; }
  // A tab control shown as one tab: its menu of every tab ("_tabControlMenu"), item checked
  // (from 1) marked, opened by the tab's rectangle; the item chosen (from 1), 0 when none.
  virtual nexa::sLONG ChooseFromTabMenu(nexa::sLONG, const nexa::VRect&) { return 0; }
  // A picture button's frames: columns, rows and option bits (0x01 advance while held, 0x02
  // cycle, 0x10 a frame kept aside, 0x80 the last frame for the disabled look); and whether it
  // is a picture menu that opens at once. False for other controls.
  virtual bool GetPictureButtonSettings(nexa::sLONG&, nexa::sLONG&, nexa::uLONG&, bool&) const { return false; }
  // Whether the Shift key is held now (a picture button then steps back).
  virtual bool IsShiftKeyDown() const { return false; }
};
