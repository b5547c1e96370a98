#pragma once
// What a list box grid view asks of its owner: drawing, the mouse and the keyboard, and what only
// the owner knows (database, lists, formats, localized texts). Every operation has a default
// body; the defaults answer 2 (not handled: the view applies its own default), the two cursor
// queries and the drop-down registration answer 3 when the cell view's own behaviour applies,
// and an owner that handles a call answers 1. The order of the operations is the contract.
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VColor;
class VCellScrolledView;
class VGraphicContext;
class VKeyEvent;
class VMouseEvent;
class VView;
}  // namespace nexa
class VDBLanguageContext;
class VQzDatabase;
class VTree;

enum : nexa::sLONG { kGridHandled = 1, kGridNotHandled = 2, kGridOwnCursor = 3 };

class IGridViewController {
 public:
  using sLONG = nexa::sLONG;
  using VRect = nexa::VRect;
  using Pane = nexa::VCellScrolledView;

  virtual sLONG Idle(sLONG) { return kGridNotHandled; }
  // After the view filled a body cell with white (unless it is transparent).
  virtual sLONG DrawCellBackground(sLONG /*col*/, sLONG /*row*/, const VRect& /*rect*/, sLONG /*flag*/) {
    return kGridNotHandled;
  }
  virtual sLONG DrawCell(nexa::VGraphicContext*, Pane*, sLONG /*col*/, sLONG /*row*/, const VRect&) {
    return kGridNotHandled;
  }
  virtual sLONG RestoreCell(sLONG, sLONG, const VRect&, sLONG) { return kGridNotHandled; }
  virtual sLONG DrawDropIndicator(nexa::VGraphicContext*, Pane*) { return kGridNotHandled; }
  // The hierarchy level of a cell: the view indents it 30 pixels a level.
  virtual sLONG GetCellLevel(sLONG /*col*/, sLONG /*row*/, sLONG* /*outLevel*/) { return kGridNotHandled; }
  virtual sLONG AdjustCellBounds(sLONG, sLONG, VRect&) { return kGridNotHandled; }
  virtual sLONG QueryBreakRow(sLONG /*row*/, bool* /*outBreak*/) { return kGridNotHandled; }
  // Lays the cell's content out and sets the rectangle to the size it needs.
  virtual sLONG DrawCellContent(sLONG, sLONG, VRect&) { return kGridNotHandled; }
  virtual sLONG SetOpenDropDown(nexa::VView*) { return kGridOwnCursor; }
  virtual sLONG DrawHeaderCell(nexa::VGraphicContext*, Pane*, sLONG /*col*/, const VRect&) { return kGridNotHandled; }
  virtual sLONG DrawFooterCell(nexa::VGraphicContext*, Pane*, sLONG /*col*/, const VRect&) { return kGridNotHandled; }
  virtual sLONG DrawHeaderCellAlt(nexa::VGraphicContext*, Pane*, sLONG, const VRect&) { return kGridNotHandled; }
  virtual sLONG DrawFooterCellAlt(nexa::VGraphicContext*, Pane*, sLONG, const VRect&) { return kGridNotHandled; }
  virtual sLONG DrawCellDirect(nexa::VGraphicContext*, Pane*, sLONG, sLONG, const VRect&) { return kGridNotHandled; }
  virtual sLONG CellMouseDown(Pane*, sLONG /*col*/, sLONG /*row*/, nexa::VMouseEvent*, sLONG /*flags*/) {
    return kGridNotHandled;
  }
  virtual sLONG HeaderMouseDown(Pane*, sLONG, sLONG, nexa::VMouseEvent*, sLONG) { return kGridNotHandled; }
  virtual sLONG CellMouseDownAlt(Pane*, sLONG, sLONG, nexa::VMouseEvent*, sLONG) { return kGridNotHandled; }
  virtual sLONG FooterMouseDown(Pane*, sLONG, sLONG, nexa::VMouseEvent*, sLONG) { return kGridNotHandled; }
  virtual sLONG FooterMouseDownAlt(Pane*, sLONG, sLONG, nexa::VMouseEvent*, sLONG) { return kGridNotHandled; }
  // 1: the out cursor applies; anything else: the cell view's own (the resize cursor at an edge).
  virtual sLONG HeaderCursor(Pane*, const nexa::VPoint&, sLONG* /*outCursor*/) { return kGridNotHandled; }
  virtual sLONG UnusedQuery22(sLONG, sLONG, sLONG) { return kGridNotHandled; }
  virtual sLONG FooterCursor(Pane*, const nexa::VPoint&, sLONG*) { return kGridNotHandled; }
  virtual sLONG KeyDown(nexa::VKeyEvent*, bool* /*outHandled*/) { return kGridNotHandled; }
  virtual sLONG PutOffDuty(nexa::VView*) { return kGridNotHandled; }
  virtual sLONG ScrollNotify(nexa::GReal, nexa::GReal) { return kGridNotHandled; }
  virtual sLONG ScrollLater(nexa::GReal, nexa::GReal, sLONG) { return kGridNotHandled; }
  virtual sLONG ScrollDone(sLONG, sLONG) { return kGridNotHandled; }
  virtual sLONG SizeChanged(nexa::GReal, nexa::GReal) { return kGridNotHandled; }
  virtual sLONG RowsHeightChanged() { return kGridNotHandled; }
  virtual sLONG HandleContextMenu(sLONG) { return kGridNotHandled; }
  virtual sLONG IsStyledTextEnabled(bool* outFlag) {
    if (outFlag) *outFlag = false;
    return kGridNotHandled;
  }
  virtual sLONG HandleMessage(sLONG /*message*/) { return kGridNotHandled; }
  virtual sLONG UnusedQuery34(sLONG, sLONG, sLONG) { return kGridNotHandled; }
  virtual sLONG GetVisibleRect(VRect&) { return kGridNotHandled; }
  virtual sLONG GetPaletteColor(sLONG, nexa::VColor&) { return kGridNotHandled; }
  virtual sLONG ColumnsInserted(sLONG /*position*/, sLONG /*count*/) { return kGridNotHandled; }
  virtual sLONG ColumnsDeleted(sLONG /*position*/, sLONG /*count*/) { return kGridNotHandled; }
  virtual sLONG ColumnMoved(sLONG /*from*/, sLONG /*to*/) { return kGridNotHandled; }
  // Localized keys and references in a text the list box shows, replaced in place.
  virtual sLONG ResolveText(nexa::VString&, sLONG) { return kGridNotHandled; }
  virtual sLONG GetStyleSheetFont(const void*, nexa::VString&, nexa::GReal&, sLONG&) { return kGridNotHandled; }
  virtual sLONG GetDatabase(VQzDatabase** /*out*/) { return kGridNotHandled; }
  virtual sLONG GetListByReference(sLONG, VTree** /*out*/) { return kGridNotHandled; }
  virtual sLONG ResolveFormat(nexa::VString&) { return kGridNotHandled; }
  virtual sLONG RedrawHeaders(sLONG, sLONG) { return kGridNotHandled; }
  // The view changed its transparency; the owner adjusts its own frame and must not call back
  // into the view's setter (which calls this).
  virtual sLONG TransparencyChanged(bool) { return kGridNotHandled; }
  virtual sLONG UpdateWindow() { return kGridNotHandled; }
  virtual sLONG InvalidateObject() { return kGridNotHandled; }
  // Nine press hooks of the cell view's areas; false: not handled.
  virtual bool PressHook1(Pane*, nexa::VMouseEvent*, const nexa::VPoint&) { return false; }
  virtual bool PressHook2(Pane*, nexa::VMouseEvent*, const nexa::VPoint&) { return false; }
  virtual bool PressHook3(Pane*, nexa::VMouseEvent*, const nexa::VPoint&) { return false; }
  virtual bool PressHook4(Pane*, nexa::VMouseEvent*, const nexa::VPoint&) { return false; }
  virtual bool PressHook5(Pane*, nexa::VMouseEvent*, const nexa::VPoint&) { return false; }
  virtual bool PressHook6(Pane*, nexa::VMouseEvent*, const nexa::VPoint&) { return false; }
  virtual bool PressHook7(Pane*, nexa::VMouseEvent*, const nexa::VPoint&) { return false; }
  virtual bool PressHook8(Pane*, nexa::VMouseEvent*, const nexa::VPoint&) { return false; }
  virtual bool PressHook9(Pane*, nexa::VMouseEvent*, const nexa::VPoint&) { return false; }
  // A definition older than bag version 1 is being loaded.
  virtual sLONG DefinitionIsOldVersion() { return kGridNotHandled; }
  virtual nexa::VRefCountable* GetExpressionCache() { return nullptr; }
  // Beyond the table: the form's language context, the highlighted header, a redraw of the frame.
  virtual sLONG GetLanguageContext(VDBLanguageContext** /*out*/) { return kGridNotHandled; }
  virtual sLONG HeaderHoverChanged(sLONG /*oldCol*/, sLONG /*newCol*/) { return kGridNotHandled; }
  virtual sLONG RedrawListBox() { return kGridNotHandled; }

 protected:
  ~IGridViewController() = default;
};
