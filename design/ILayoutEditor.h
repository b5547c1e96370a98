#pragma once
// What the layout document, its objects, the palettes and the editor's window reach of the form
// editor that shows a document.
#include "legacy/compat/LegacyRect.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VView;
}
class LayoutObject;
class PropertyDisplayer;
class VLayoutDocument;
class VQzDatabase;
class VarObject;

class ILayoutEditor {
 public:
  virtual ~ILayoutEditor() = default;
  virtual VLayoutDocument* GetDocument() const = 0;
  // The editor area's view; null without window.
  virtual nexa::VView* GetFrame() const = 0;
  virtual VQzDatabase* GetHostDatabase() const = 0;
  virtual double GetZoom() const = 0;
  virtual bool IsPage0Shown() const = 0;
  virtual void UpdatePalettes(bool refreshPropertyList, bool refreshHost) = 0;
  virtual void ShowPropertyList(bool bringToFront) = 0;
  // Invalidations (nothing without window); null rectangles mean the whole area.
  virtual void InvalidateWindow(const nexa::VRect* rect, bool redrawNow) = 0;
  virtual void InvalidateArea(bool redrawNow) = 0;
  virtual void InvalidateAll(bool redrawNow) = 0;
  virtual void InvalidateAreaRect(const nexa::VRect* rect, bool redrawNow) = 0;
  virtual void InvalidateObject(const LayoutObject* object, nexa::sWORD margin, bool redrawNow) = 0;
  virtual void FormToViewRect(nexa::VRect& rect) const = 0;
  virtual void FormToViewRect(LegacyRect& rect) const = 0;
  virtual void SetHotObject(LayoutObject* object) = 0;
  virtual const nexa::VRect& GetContentRect() const = 0;
  virtual bool GetSelectionFeedback() const = 0;
  // Gathered while a selection change runs, else invalidated through the window.
  virtual void InvalidateObjectArea(const LayoutObject* object, nexa::sWORD margin) = 0;
  virtual nexa::sLONG GetDisplayItems() const = 0;
  virtual void UpdateMenus() = 0;
  virtual void RedrawNow() = 0;
  virtual void ClearSelection(LayoutObject* except) = 0;
  virtual void SelectObject(LayoutObject* object) = 0;
  virtual void UndoRedo(bool undo) = 0;
  // A button has just become the form's default button (type 28): the other default buttons in
  // view become plain buttons, recorded in the open undo action when undoable.
  virtual void SetDefaultButton(VarObject* /*button*/, bool /*undoable*/) {}
  // --- what the property list asks of the form editor ---
  // With nothing selected, whether a form property (60-168, 370-429) applies: 1, 0 or 255
  // (undetermined).
  virtual nexa::uBYTE GetFormPropertyApplicability(nexa::sLONG /*propertyId*/) const { return 0; }
  // Whether the form's theme locks are on (its property 113).
  virtual bool AreThemeLocksOn() const { return false; }
  // A theme lock (470-483) set for the selection as one undoable change; whether it was made.
  virtual bool SetThemeLock(nexa::sLONG /*lockPropertyId*/, nexa::sLONG /*state*/) { return false; }
  // With nothing selected, the form's value of a property into the cell (its no-value state for
  // an id the form has no value of).
  virtual void GetFormProperty(nexa::sLONG /*propertyId*/, PropertyDisplayer& /*cell*/) {}
  // 1 enabled, -1 disabled, 0 hidden.
  virtual nexa::sLONG GetFormPropertyState(nexa::sLONG /*propertyId*/) const { return 0; }
  // The pop-up entries of a property before the cell shows, and the entry its value selects.
  virtual void FillFormPropertyChoices(nexa::sLONG /*propertyId*/, PropertyDisplayer& /*cell*/) {}
  virtual void FillPropertyChoices(LayoutObject* /*object*/, nexa::sLONG /*propertyId*/, PropertyDisplayer& /*cell*/) {}
  // The cell's value into the form (nothing selected) or the selection; refresh is set when every
  // value shown must be read again. Whether anything took it.
  virtual bool SetFormProperty(nexa::sLONG /*propertyId*/, PropertyDisplayer& /*cell*/, bool& /*refresh*/) {
    return false;
  }
};
