#pragma once
// A list box column: its definition (object name, data, sizing, display, enterability, choice
// lists, script, default values), the style of its body (per hierarchy level for the first
// column of a hierarchical list box) and its two cells, the header and the footer.
#include <memory>
#include <vector>

#include "listbox/VGridCellDisplayer.h"
#include "listbox/VGridData.h"
#include "listbox/VGridVariable.h"
#include "platform/fenestra/VCell.h"
#include "platform/fenestra/VCellColumn.h"

class VGridColumn;
class VGridCheckBox;
class VGridControl;
class VGridDropDown;
class VGridTreeItem;
class VFormGrid;
class VQzDatabase;
class VTree;

// The help tip of a header or a footer: a plain text of at most 512 characters.
class VGridCellTip {
 public:
  enum : nexa::sLONG { kMaxLength = 512 };
  // Answers the length of the text given.
  nexa::sLONG SetTip(const nexa::VString& text);
  // Leaves the out text alone when no tip was set.
  void GetTip(nexa::VString& out) const {
    if (fHasTip) out = fTip;
  }
  bool HasTip() const { return fHasTip && !fTip.IsEmpty(); }
  void SaveTip(nexa::VValueBag& bag) const;
  void LoadTip(const nexa::VValueBag& bag);

 private:
  bool fHasTip = false;
  nexa::VString fTip;
};

class VGridHeader : public nexa::VCell, public VGridCellTip {
 public:
  explicit VGridHeader(VGridColumn* column);

  VGridColumn* GetColumn() const { return fColumn; }
  const nexa::VString& GetObjectName() const { return fObjectName; }
  void SetObjectName(const nexa::VString& name) { fObjectName = name; }
  const nexa::VString& GetTitle() const { return fTitle; }
  void SetTitle(const nexa::VString& title);
  VGridVariable* GetVariable() const { return fVariable.Get(); }
  // Scope 10 takes the scope from the name's prefix.
  void SetVariableName(const nexa::VString& name, uint8_t scope) { fVariable->SetName(name, scope); }
  // Retains the binding; null gives a new empty one.
  void SetVariable(VGridVariable* variable);
  // The header's own font, or null (the default header font applies).
  VGridFont* GetFont() const { return fFont.get(); }
  VGridFont& GetOrCreateFont();
  // 0 none, 1 ascending, 2 descending.
  nexa::sLONG GetSortValue() const { return fSort; }
  void SetSortValue(nexa::sLONG value) { fSort = value; }
  // 1 a picture variable, 2 the picture library, 3 a picture resource, 4 a picture by name.
  nexa::sLONG GetIconSource() const { return fIconSource; }
  const nexa::VString& GetIconName() const { return fIconName; }
  nexa::sLONG GetIconLocation() const { return fIconLocation; }
  void SetIcon(nexa::sLONG source, const nexa::VString& name, nexa::sLONG location);
  nexa::uLONG GetChangeCounter() const { return fChangeCounter; }
  nexa::sLONG GetHoverState() const { return fHover; }
  void SetHoverState(nexa::sLONG state) { fHover = state; }
  // A named variable binds by name, a nameless one to a dynamic longint.
  void BindVariables(VFormGrid* listBox);

  void SaveToBag(nexa::VValueBag& bag) const;
  void LoadFromDefinition(const nexa::VValueBag& bag);

 protected:
  ~VGridHeader() override;

 private:
  VGridColumn* fColumn;  // the owner
  nexa::VString fObjectName, fTitle;
  nexa::VRefPtr<VGridVariable> fVariable;
  std::unique_ptr<VGridFont> fFont;
  nexa::sLONG fSort = 0;
  nexa::sLONG fIconSource = 1;
  nexa::VString fIconName;
  nexa::sLONG fIconLocation = 1;
  nexa::uLONG fChangeCounter = 0;
  nexa::sLONG fHover = 0;
};

class VGridFooter : public nexa::VCell, public VGridCellTip {
 public:
  explicit VGridFooter(VGridColumn* column);

  VGridColumn* GetColumn() const { return fColumn; }
  const nexa::VString& GetObjectName() const { return fObjectName; }
  void SetObjectName(const nexa::VString& name) { fObjectName = name; }
  VGridVariable* GetVariable() const { return fVariable.Get(); }
  void SetVariableName(const nexa::VString& name, uint8_t scope) { fVariable->SetName(name, scope); }
  void SetVariable(VGridVariable* variable);
  // What the footer computes over the rows (0 nothing; 1 to 8 a statistic of the column).
  nexa::sLONG GetContentKind() const { return fContent; }
  void SetContentKind(nexa::sLONG kind) { fContent = kind; }
  nexa::sLONG GetValueKind() const { return fValueKind; }
  VGridCellDisplayer& GetDisplayer() { return fDisplayer; }
  const VGridCellDisplayer& GetDisplayer() const { return fDisplayer; }
  // The footer's value must be computed again (its rows changed).
  bool NeedsRecompute() const { return fRecompute; }
  void SetNeedsRecompute(bool v) { fRecompute = v; }
  void BindVariables(VFormGrid* listBox);

  void SaveToBag(nexa::VValueBag& bag) const;
  void LoadFromDefinition(const nexa::VValueBag& bag);

 protected:
  ~VGridFooter() override;

 private:
  VGridColumn* fColumn;
  nexa::VString fObjectName;
  nexa::VRefPtr<VGridVariable> fVariable;
  nexa::sLONG fContent = 0;
  nexa::sLONG fValueKind = 1;
  VGridCellDisplayer fDisplayer;
  bool fRecompute = true;
};

class VGridColumn : public nexa::VCellColumn {
 public:
  enum : nexa::sLONG { kDefaultWidth = 120, kDefaultMinWidth = 10, kDefaultMaxWidth = 32000 };

  VGridColumn();

  // The width the column has of its own: a last column stretched to the pane's right edge is
  // wider on screen, but saves and reports this one.
  nexa::GReal GetOwnWidth() const { return fOwnWidth >= 0 ? fOwnWidth : GetWidth(); }
  bool IsStretched() const { return fOwnWidth >= 0; }
  void Stretch(nexa::GReal width);
  // Back to its own width (unless a width was given to it since: that one stays).
  void Unstretch();

  const nexa::VString& GetObjectName() const { return fObjectName; }
  void SetObjectName(const nexa::VString& name) { fObjectName = name; }
  VGridData* GetData() const { return fData.Get(); }
  // Retains the data.
  void SetData(VGridData* data) {
    fData.Set(data);
    fDropDownBuilt = false;
  }
  VGridHeader* GetHeader() const { return fHeader.Get(); }
  VGridFooter* GetFooter() const { return fFooter.Get(); }
  bool IsEnterable() const { return fEnterable; }
  // The cells' control follows it.
  void SetEnterable(bool v);
  const nexa::VString& GetEntryFilter() const { return fEntryFilter; }
  nexa::sLONG GetFormatKind() const { return fFormatKind; }
  // The three row property data (0 style, 1 font colour, 2 back colour); null when none.
  VGridData* GetRowStyleData(nexa::sLONG type) const;
  void SetRowStyleData(nexa::sLONG type, VGridData* data);
  const std::vector<nexa::VString>& GetDefaultValues() const { return fDefaultValues; }
  void ClearDefaultValues() { fDefaultValues.clear(); }
  void AddDefaultValue(const nexa::VString& text) { fDefaultValues.push_back(text); }
  // The texts a cell may take from a drop-down given as an array (required: no other text may
  // be typed). The lists below come first.
  const std::vector<nexa::VString>& GetChoiceItems() const { return fChoiceItems; }
  void SetChoiceItems(std::vector<nexa::VString> items, bool required);
  // A required list or required items: the cells take nothing else, and are not typed into.
  bool HasRequiredChoices() const;

  // ---- The choice, required and excluded lists: a choice list of the database by number, or a
  // hierarchical list by its reference number. The column holds the list until it is replaced
  // or cleared; a list that no longer exists gives nothing.
  enum EListKind : nexa::sLONG { kChoiceList = 0, kRequiredList = 1, kExcludedList = 2 };
  // -1 none.
  nexa::sWORD GetListId(nexa::sLONG kind) const;
  // Loaded at once when the database is given, else when the list box binds its columns.
  void SetListId(nexa::sLONG kind, nexa::sWORD id, VQzDatabase* database);
  // 0 none.
  nexa::sLONG GetListRef(nexa::sLONG kind) const;
  void SetListRef(nexa::sLONG kind, nexa::sLONG reference);
  void ClearLists();
  // The lists given by number that are not loaded yet.
  void LoadLists(VQzDatabase* database);
  bool HasChoiceList() const;
  // 1 the text, 2 the item's reference (of a list) or position (of items).
  nexa::sLONG GetChoiceSaveMode() const { return fSaveMode; }
  void SetChoiceSaveMode(nexa::sLONG mode);
  void SetChoiceAutoInsert(bool on) { fAutoInsert = on; }
  // The texts a drop-down offers: the required list's top-level items, else the choice list's,
  // else the choice items; the references of the list's items go to outRefs.
  std::vector<nexa::VString> GetChoiceValues(std::vector<nexa::sLONG>* outRefs = nullptr) const;
  // A typed text that may go into a cell: no item of the excluded list, an item of the required
  // list when there is one.
  bool AcceptsText(const nexa::VString& text) const;
  // With auto-insertion and the text saved, a typed text that is not yet an item of the choice
  // list is appended to it; true when it was.
  bool InsertTypedChoice(const nexa::VString& text);
  // The drop-down takes the lists' present items before it opens.
  void RefreshDropDownItems();
  // The drop-down of the cells, made on first use: a boolean column whose own format shows the
  // two texts, or a column with choices (null: none). It follows the column's enterable flag.
  VGridDropDown* GetDropDown();
  VGridDropDown* GetBuiltDropDown() const { return fDropDown.Get(); }

  // ---- The controls the column lends to its cells, one of a kind for all its rows.
  // The cells' control: the drop-down, else a boolean column's check box; null when none.
  VGridControl* GetCellControl();
  // The disclosure triangle of the break rows.
  VGridTreeItem* GetTreeControl();
  // Lends a control to the cell of a row (its rectangle in the caller's coordinates) with the
  // value it shows; ReleaseCellControl takes it back.
  VGridControl* PrepareCellControl(VGridControl* control, const nexa::VRect& cell, nexa::sLONG row,
                                   const nexa::VValueSingle* value);
  void ReleaseCellControl(VGridControl* control);
  // A press at a point of the cell (the same coordinates): the cell control takes it when the
  // column has data and the control is enabled and hit. True when it did.
  bool ClickInCell(const nexa::VRect& cell, nexa::sLONG row, nexa::VMouseEvent* event, const nexa::VPoint& point,
                   const nexa::VValueSingle* value);
  bool HitCellControl(const nexa::VRect& cell, nexa::sLONG row, const nexa::VPoint& point,
                      const nexa::VValueSingle* value);
  // The same with the tree control placed at the rectangle.
  bool ClickInTree(const nexa::VRect& rect, nexa::sLONG row, nexa::VMouseEvent* event, const nexa::VPoint& point,
                   const nexa::VValueSingle* value);
  // A control that sizes to its cell takes the column's width and the row height.
  void FitControlToCell(nexa::GReal rowHeight);
  // The column's own method (0 none); its header's and footer's events run it too.
  nexa::sLONG GetMethodID() const { return fScript; }
  void SetMethodID(nexa::sLONG id) { fScript = id; }
  // The events the method takes: a column stored without its flags takes every event.
  nexa::uLONG8 GetEventMask() const;
  void SetEventMask(nexa::uLONG8 mask);

  // Level 0 (or a column with one level) is the column's own; a negative level or one past the
  // last is the last level.
  VGridCellDisplayer* GetDisplayer(nexa::sLONG level) const;
  VGridCellDisplayer* GetOrCreateDisplayer(nexa::sLONG level);
  void GetFont(VGridFont& out, nexa::sLONG level) const;
  void SetFont(const VGridFont& font, nexa::sLONG mask, nexa::sLONG level);
  void GetFormat(VGridFormat& out, nexa::sLONG level) const;
  void GetColor(VGridColor& out, nexa::sLONG level) const;
  // Level 0 takes every level's own colour away.
  void SetColor(const VGridColor& color, nexa::sLONG mask, nexa::sLONG level);
  void ResetDisplayerColors();

  void SaveToBag(nexa::VValueBag& bag, nexa::VString& outKind) const;
  // The form editor's layout model writes a column as its "name", the text of its source
  // ("variable") and its "method": read when the keys above are missing (a source text makes
  // array columns for an array list box).
  void LoadFromDefinition(const nexa::VValueBag& bag, IQzDatabase* structure, bool arrayColumn = false);

 protected:
  ~VGridColumn() override;

 private:
  nexa::GReal fOwnWidth = -1, fStretchedTo = -1;
  nexa::VString fObjectName;
  nexa::VRefPtr<VGridData> fData;
  bool fEnterable = true;
  nexa::VString fEntryFilter;
  bool fContextMenu = false;
  nexa::sWORD fListIds[3] = {-1, -1, -1};
  nexa::sLONG fFormatKind = 1;
  nexa::sLONG fSaveMode = 1;
  bool fAutoInsert = false, fAllowDeletion = false;
  VGridCellDisplayer fDefaultDisplayer;
  std::vector<std::unique_ptr<VGridCellDisplayer>> fLevelDisplayers;
  nexa::sLONG fScript = 0;
  nexa::VString fScriptFlags;
  std::vector<nexa::VString> fDefaultValues;
  nexa::VRefPtr<VGridData> fRowStyle[3];
  nexa::VRefPtr<VGridHeader> fHeader;
  nexa::VRefPtr<VGridFooter> fFooter;
  std::vector<nexa::VString> fChoiceItems;
  bool fChoicesRequired = false;
  nexa::VRefPtr<VTree> fLists[3];
  void SetList(nexa::sLONG kind, VTree* list);
  // Made again at its next use.
  void ResetDropDown();
  nexa::VRefPtr<VGridDropDown> fDropDown;
  nexa::VRefPtr<VGridCheckBox> fCheckBox;
  nexa::VRefPtr<VGridTreeItem> fTreeControl;
  bool fDropDownBuilt = false;
};

// The program-wide defaults of a list box part.
const VGridFont& DefaultBodyFont();
const VGridFont& DefaultHeaderFont();
const VGridFont& DefaultFooterFont();
const VGridFormat& DefaultGridFormat();
const VGridColor& DefaultGridColor();
