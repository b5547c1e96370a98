#pragma once
// A list box of a form being edited, shown on the runtime's own grid view: the view is laid out
// from the list box's stored columns and answers as the designer sees it (row 1 names what each
// column shows, selected parts take the selection colour) and its clicks select the list box's
// column, header and footer parts instead of rows. The stored columns stay the truth: every
// column the view gains, loses or moves goes to them, with the parts and the selection.
#include <array>
#include <vector>

#include "listbox/IGridViewController.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VPoint.h"

class VGridView;
class VLayoutGrid;

struct LayoutListBoxPartArea;

// Closed list boxes of the forms being edited draw their cells through their grid view: the
// drawer an editor sets while it draws (StLayoutListBoxDrawer), laid out afresh from what is stored.
bool DrawClosedListBox(VLayoutGrid& listBox, nexa::VGraphicContext* context, const nexa::VRect& rect,
                       std::vector<LayoutListBoxPartArea>* areas);

class VLayoutGridController : public IGridViewController {
 public:
  enum : nexa::sLONG { kColumnPart = 1, kHeaderPart = 2, kFooterPart = 3 };
  enum : nexa::sLONG { kSelectExactly = 0, kSelectAdd = 1, kSelectRemove = 2 };
  // The rows the view shows while it is designed: only the first says anything.
  enum : nexa::sLONG { kDesignRows = 12 };

  explicit VLayoutGridController(VLayoutGrid& listBox);
  virtual ~VLayoutGridController();
  VLayoutGridController(const VLayoutGridController&) = delete;
  VLayoutGridController& operator=(const VLayoutGridController&) = delete;

  VGridView* GetView() const { return fView.Get(); }
  VLayoutGrid& GetListBox() const { return fListBox; }

  bool IsSelected(nexa::sLONG kind, nexa::sLONG column) const;
  nexa::sLONG GetCurrentColumn() const { return fCurrent; }
  // Columns first..first+count-1 of the kind, clipped to the columns there are.
  void SelectParts(nexa::sLONG first, nexa::sLONG count, nexa::sLONG mode, nexa::sLONG kind);
  void DeselectAll(nexa::sLONG kind);
  // A click on a part: with shift the columns from the current one to it (the current one stays),
  // with the shortcut key the part toggled and its column current, else the part alone and
  // current. A click that clears another kind's selection starts again from column 1.
  void ClickPart(nexa::sLONG kind, nexa::sLONG column, bool shift, bool shortcut);

  // What a body cell says: in row 1 the column's source, its name in quotes when the source has no
  // text, the undefined-source text without one; nothing below.
  nexa::VString GetCellText(nexa::sLONG column, nexa::sLONG row) const;

  // The list box as the view lays it out, drawn over its bounds in another view's context (the
  // form editor's, in form coordinates): headers with their titles, then the body cells.
  void DrawInto(nexa::VGraphicContext& gc, const nexa::VRect& bounds);
  // Each shown column's header, body and footer over those bounds, the columns side by side from
  // the left edge and cut at the right one.
  std::vector<LayoutListBoxPartArea> LayOutParts(const nexa::VRect& bounds) const;
  // The part under a point of those bounds: its kind and column, or false outside the columns.
  bool PartAt(const nexa::VRect& bounds, const nexa::VPoint& point, nexa::sLONG& kind, nexa::sLONG& column) const;

  // A column added at the current one, after it, at the start or after the last, selected alone.
  enum class AddAt { kCurrent, kAfter, kStart, kEnd };
  bool AddColumn(AddAt where);
  // The current column's hierarchy split into one column per level, each an equal share of its
  // width, selected together; the first keeps its own data. Nothing for a flat list box.
  bool CancelHierarchy();
  // The selected columns after the first become the first column's further levels, in column
  // order: their sources its arrays, their widths added to its own, the columns themselves gone;
  // column 1 selected alone. Only for a flat list box whose column 1 is selected with another.
  bool SetHierarchy();
  // A copy of column n inserted before it (the source moves to n + 1), with every setting of the
  // source but names of its own for the column, its header and its footer (a header's or footer's
  // variable is not shared); selected alone and current.
  bool DuplicateColumn(nexa::sLONG column);
  // Column from moved to to (a header dragged): its parts and selection go with it, it becomes
  // current. False when the view cannot move it there.
  bool MoveColumn(nexa::sLONG from, nexa::sLONG to);
  // Columns whose own visibility is off are shown (or hidden again) in the view; what is stored
  // does not change.
  void ShowInvisibleColumns(bool show);
  bool AreInvisibleColumnsShown() const { return fShowInvisible; }
  bool IsHierarchical() const;

  nexa::sLONG DrawCell(nexa::VGraphicContext* gc, Pane* pane, nexa::sLONG col, nexa::sLONG row,
                       const nexa::VRect& rect) override;
  nexa::sLONG CellMouseDown(Pane*, nexa::sLONG col, nexa::sLONG row, nexa::VMouseEvent* event, nexa::sLONG) override;
  nexa::sLONG HeaderMouseDown(Pane*, nexa::sLONG col, nexa::sLONG, nexa::VMouseEvent* event, nexa::sLONG) override;
  nexa::sLONG FooterMouseDown(Pane*, nexa::sLONG col, nexa::sLONG, nexa::VMouseEvent* event, nexa::sLONG) override;
  nexa::sLONG ColumnsInserted(nexa::sLONG position, nexa::sLONG count) override;
  nexa::sLONG ColumnsDeleted(nexa::sLONG position, nexa::sLONG count) override;
  nexa::sLONG ColumnMoved(nexa::sLONG from, nexa::sLONG to) override;

 private:
  // A left click on a part: selects it as ClickPart does.
  nexa::sLONG PartMouseDown(nexa::sLONG kind, nexa::sLONG col, nexa::VMouseEvent* event);
  std::vector<bool>& Selection(nexa::sLONG kind) { return fSelection[size_t(kind - 1)]; }
  const std::vector<bool>& Selection(nexa::sLONG kind) const { return fSelection[size_t(kind - 1)]; }
  bool HasSelection(nexa::sLONG kind) const;
  // The parts' own selected flags from the arrays (the list box makes parts anew on every change).
  void MarkParts();
  // Those columns selected, nothing else of the list box, and the view redrawn.
  void SelectColumnsAlone(nexa::sLONG first, nexa::sLONG count);
  void Redraw();
  // The stored column n's width, as the list box keeps it.
  void StoreWidth(nexa::sLONG column, nexa::sLONG width);
  void StoreSource(nexa::sLONG column, const nexa::VString& source);

  VLayoutGrid& fListBox;
  nexa::VRefPtr<VGridView> fView;
  std::array<std::vector<bool>, 3> fSelection;
  nexa::sLONG fCurrent = 1;
  bool fShowInvisible = false;
  bool fQuiet = false;  // the view follows the stored columns: its callbacks change nothing
};
