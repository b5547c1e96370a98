#pragma once
// The form editor's property list: a two-column legacy cell view (names,
// values) that shows the properties of the objects selected in the form being
// edited, or of the form when nothing is selected, grouped under theme headers
// that fold and lock. Each value is shown by its row and edited by the row's
// legacy control, placed over the value cell of the current row; values and
// their changes travel as the legacy commands numbered by the property ids.
#include <memory>
#include <vector>

#include "design/toolbox/PropertyDisplayers.h"
#include "legacy/toolbox/views/VCellView.h"

class VLayoutDocument;
namespace oldbox {
class VEditBox;
}

// The theme set the form editor shows: a mode (0, 1 or 2) and theme ids in
// display order.
struct VPropertyThemeSet {
  nexa::sWORD mode = 0;
  std::vector<nexa::sLONG> themeIds;
};

class PropertyList : public oldbox::VCellView {
 public:
  explicit PropertyList(oldbox::VView* pane);
  ~PropertyList() override;
  PropertyList(const PropertyList&) = delete;
  PropertyList& operator=(const PropertyList&) = delete;

  void SetThemeSet(const VPropertyThemeSet& set);
  void Refresh(VLayoutDocument* document, bool rebuild) { UpdateRows(document, rebuild, false); }
  // With defer, the refresh waits for the next Idle.
  void UpdateRows(VLayoutDocument* document, bool refresh, bool defer);
  void SelectPropertyRow(nexa::sLONG id);
  void SelectProperty(nexa::sLONG id) { SelectPropertyRow(id); }
  PropertyDisplayer* SelectRow(nexa::sLONG row, bool scroll, nexa::sLONG step);
  PropertyDisplayer* FindRow(nexa::sLONG row) const;
  PropertyDisplayer* GetDisplayerAtRow(nexa::sLONG row) const { return FindRow(row); }
  TruePropertyDisplayer* FindRowByProperty(nexa::sLONG id) const;
  // Inserts a row by name: after the last row whose name is less, equal names
  // after it.
  void AddDisplayer(TruePropertyDisplayer* row);
  // When the current row's editor holds the focus: an entry typed in shows its command's value
  // again with revertTyping (true answered); otherwise the list takes the focus back, which ends
  // the editing.
  bool EndCellEditing(bool revertTyping);
  // Escape in a cell: its typing dropped, the list has the focus again. False when no cell's
  // editor holds the focus.
  bool CancelCellEditing();
  // Releases the theme lock table, the synonyms' state and the headers'
  // pictures.
  static void ReleasePropertyTables();

  // --- state ---
  PropertyDisplayer* GetCurrentRow() const { return fCurrent; }
  PropertyDisplayer* GetPreviousRow() const { return fPrevious; }
  VLayoutDocument* GetDocument() const { return fDocument; }
  const std::vector<ThemePropertyDisplayer*>& GetShownThemes() const { return fShownThemes; }
  const std::vector<std::unique_ptr<ThemePropertyDisplayer>>& GetAllThemes() const { return fAllThemes; }
  const std::vector<TruePropertyDisplayer*>& GetAllRows() const { return fAllRows; }
  nexa::sLONG GetLargestPropertyId() const { return fLargestId; }
  nexa::sLONG GetRowCount() const { return GetCellRowCount(); }
  bool IsRefreshPending() const { return fRefreshPending; }
  nexa::sWORD GetThemeSetMode() const { return fThemeSetMode; }
  nexa::sLONG GetNameColumnWidth() const { return fNameWidth; }
  // The catalogue read nothing (a missing theme list): the list stays empty.
  bool IsCatalogueMissing() const { return fCatalogueMissing; }
  oldbox::VPainter* GetListPainter() const { return fPainter; }

  // --- drawing and clicks ---
  void DrawCell(oldbox::VPainter& painter, nexa::sLONG column, nexa::sLONG row, nexa::sLONG x, nexa::sLONG y,
                nexa::sLONG width, nexa::sLONG height);
  virtual void DrawThemeHeader(ThemePropertyDisplayer& theme, oldbox::VPainter& painter, nexa::sLONG x, nexa::sLONG y,
                               nexa::sLONG width, nexa::sLONG height);
  virtual void DrawNameCell(TruePropertyDisplayer& row, oldbox::VPainter& painter, nexa::sLONG x, nexa::sLONG y,
                            nexa::sLONG width, nexa::sLONG height, bool current);
  virtual void DrawRowValue(TruePropertyDisplayer& row, oldbox::VPainter& painter, nexa::sLONG x, nexa::sLONG y,
                            nexa::sLONG width, nexa::sLONG height, bool current);
  void BeginDrawingPass(oldbox::VPainter& painter);
  void EndDrawingPass(oldbox::VPainter& painter);
  // A click in list coordinates; whether the list took it (false: it goes to
  // the cells' frames).
  bool ClickCell(oldbox::VCellScrolledView* view, oldbox::VClic& click);
  // The width the theme headers span: both columns.
  nexa::sLONG GetCellAreaWidth() const;

  // --- the cell view ---
  void SetSize(nexa::sLONG width, nexa::sLONG height, nexa::sLONG mode) override;
  nexa::sLONG KeyDown(oldbox::VKeySwitch& key) override;
  void TakeFocus() override;
  void LoseFocus(oldbox::VFrame* newFocus) override;
  void FocusChanged(oldbox::VFrame* oldFocus, oldbox::VFrame* newFocus) override;
  intptr_t Notify(oldbox::VFrame* sender, nexa::sLONG message, void* data) override;
  void Idle(bool mouseDown) override;
  void Close() override;
  bool IsWholeRowCell(nexa::sLONG row) override;
  void DoPaintCellPrepare(oldbox::VPainter& painter, oldbox::VRegion* region, oldbox::VSplittedPane* pane,
                          nexa::sLONG x, nexa::sLONG y, nexa::sLONG width, nexa::sLONG height, nexa::sLONG pass,
                          bool scaled) override;
  void DoPaintCellRestore(oldbox::VPainter& painter, oldbox::VRegion* region, oldbox::VSplittedPane* pane,
                          nexa::sLONG x, nexa::sLONG y, nexa::sLONG width, nexa::sLONG height, nexa::sLONG pass,
                          bool scaled) override;
  void DoPaintCell(oldbox::VPainter& painter, oldbox::VRegion* region, oldbox::VSplittedPane* pane, nexa::sLONG column,
                   nexa::sLONG row, nexa::sLONG x, nexa::sLONG y, nexa::sLONG width, nexa::sLONG height,
                   bool activePane, nexa::sLONG pass, bool scaled) override;
  bool HandleClicInCell(oldbox::VCellScrolledView* view, oldbox::VClic& click) override;
  bool DispatchClick(oldbox::VClic& click) override;

  // The cell area the editors are placed in.
  oldbox::VCellScrolledView* GetEditorArea() const;
  // Places a row's editor in its value cell (row 0: hides and detaches it).
  void PlaceEditor(TruePropertyDisplayer& row, nexa::sLONG number, bool show);
  // The list's clock, in ticks (tests replace it).
  static void SetTickSource(nexa::uLONG (*ticks)());
  static nexa::uLONG GetTicks();
  // The alert sound of a lock click on a form that cannot change (tests count
  // it).
  static void SetAlertSound(void (*sound)());
  static void PlayAlertSound();
  using VCellView::FindRow;

 private:
  nexa::sLONG BuildCatalogue();
  void ComputeApplicability(std::vector<nexa::uBYTE>& bytes, bool locks[14]) const;
  bool IsDocumentModifiable() const;
  bool IsDocumentEndUser() const;
  bool IsLockReferenceSet() const;
  nexa::sLONG CurrentRowNumber() const { return fCurrent ? fCurrent->GetRow() : 0; }
  bool EditorHoldsFocus(TruePropertyDisplayer* row) const;
  void RevertEntry(oldbox::VEditBox& entry);
  void TypeAhead(oldbox::VKeySwitch& key);
  void StoreThemeStates() const;
  void ScrollToRow(nexa::sLONG row);

  std::vector<ThemePropertyDisplayer*> fShownThemes;
  std::vector<std::unique_ptr<ThemePropertyDisplayer>> fAllThemes;
  std::vector<TruePropertyDisplayer*> fAllRows;  // owned, name order
  // The drawing pass's walkers: indexes in the shown themes and the current
  // theme's rows.
  nexa::sLONG fThemeWalker = -1;
  nexa::sLONG fRowWalker = -1;
  bool fRowWalking = false;
  bool fControlClick = false;
  bool fWalking = false;
  nexa::sWORD fRowCounter = 0;
  nexa::sLONG fLargestId = 0;
  PropertyDisplayer* fCurrent = nullptr;
  PropertyDisplayer* fPrevious = nullptr;
  // The current row was left because the cells scrolled (its editor does not scroll with them):
  // the arrows and Tab go on from it.
  bool fLeftForScroll = false;
  VLayoutDocument* fDocument = nullptr;
  oldbox::VStr<255> fTypeAhead;
  nexa::uLONG fLastKeyTicks = 0;
  nexa::sWORD fSelectGuard = 0;
  nexa::sLONG fNameWidth = 0;
  nexa::sWORD fThemeSetMode = 0;
  bool fRefreshPending = false;
  bool fRefreshArgument = false;
  bool fCatalogueMissing = false;
  oldbox::VPainter* fPainter = nullptr;
};
