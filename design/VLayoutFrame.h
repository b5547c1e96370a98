#pragma once
// Frames: layout objects whose content the editor shows through an embedded view, and the
// design-mode list box, the one concrete frame, with its column, header and footer parts.
//
// The list box's columns live in its grid view's value bag ("view" in the list box bag, one
// element "column" per column: attributes "name", "variable" and "method", child elements
// "header" and "footer" with "name" and "variable"); the parts stand for them in the layout
// object tree and are rebuilt from the bag.
#include <vector>

#include "design/VarObject.h"
#include "platform/fundus/VValueBag.h"

class VLayoutGrid;

// Where a part of a list box shows: kind 1 the column's body, 2 its header, 3 its footer.
struct LayoutListBoxPartArea {
  nexa::sLONG kind = 0;
  nexa::sLONG column = 0;
  nexa::VRect area;
};
// The list box's grid view lives above this library: its layout is asked through this hook, which
// draws the cells over rect when given a context and lists the parts' areas when given a list
// (hidden columns have none). False when it could not lay the list box out.
using LayoutListBoxDrawer = bool (*)(VLayoutGrid& listBox, nexa::VGraphicContext* context, const nexa::VRect& rect,
                                     std::vector<LayoutListBoxPartArea>* areas);
void SetLayoutListBoxDrawer(LayoutListBoxDrawer drawer);
// Closed list boxes are drawn with their cells, and their parts' badges placed, only while one
// lives (an editor's own drawing): every other picture of a form (goldens, drags, printing) keeps
// the stored look, whatever was drawn before it in the process.
class StLayoutListBoxDrawer {
 public:
  explicit StLayoutListBoxDrawer(LayoutListBoxDrawer drawer);
  ~StLayoutListBoxDrawer();
  StLayoutListBoxDrawer(const StLayoutListBoxDrawer&) = delete;
  StLayoutListBoxDrawer& operator=(const StLayoutListBoxDrawer&) = delete;

 private:
  LayoutListBoxDrawer fPrevious;
};

class VLayoutFrame : public EditableObject {
 public:
  explicit VLayoutFrame(VLayoutDocument* document) : EditableObject(document) {}
  VLayoutFrame(const VLayoutFrame& source) = default;
  // The list box made from a scrollable area takes the editable part only.
  explicit VLayoutFrame(const EditableObject& source) : EditableObject(source), sourceKind(0) {}
  bool IsFrame() const override { return true; }
  nexa::uBYTE GetDataKindByte() const override { return 5; }
  nexa::sLONG ReadLegacyRecord(const nexa::uBYTE*, nexa::sLONG) override { return 0; }
  bool GetDataSourceName(nexa::VString& out) const override;
  void SetDataSourceName(const nexa::VString& name) override { SetDataSource(name, 10); }
  void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false) override;
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;

  // Kind 10 finds the kind from the name: the interprocess prefix gives kind 2 (stored without
  // it), any other name kind 1.
  void SetDataSource(const nexa::VString& name, nexa::uBYTE kind);
  nexa::VString GetDataSourceDisplayName() const;
  // The descriptions before the chunk, then the chunk, left open for the subclass.
  nexa::sLONG WriteFrameChunk(VLayoutWriteContext& context, LayoutChunkWriter& chunk, nexa::sLONG tag);
  nexa::sLONG ReadFrameChunk(VLayoutReadContext& context, LayoutChunkReader& chunk);

  nexa::VString sourceName;
  nexa::uBYTE sourceKind = 10;  // 1 process variable, 2 interprocess variable
};

class VGridSubObject : public VarObject {
 public:
  VGridSubObject(VLayoutDocument* document, VLayoutGrid* listBox, nexa::sLONG columnNumber);
  bool IsGridSubObject() const override { return true; }
  nexa::sLONG ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) override;
  // The part's chunk ('GCOL', 'GHDR' or 'GFTR') with its column number.
  nexa::sLONG WriteToStream(VLayoutWriteContext& context) override;
  VObjectRecord* NewObjectRecord() override { return nullptr; }
  nexa::sLONG GetColumnNumber() const { return columnNumber; }
  void SetColumnNumber(nexa::sLONG number) { columnNumber = number; }
  VLayoutGrid* GetListBox() const { return listBox; }
  nexa::sLONG GetPartTag() const;
  // The part shows what its list box's view gives by default: its own format, font and colours
  // (those the part kind has) are the view's.
  virtual void ResetToDefaults() {}

 protected:
  VLayoutGrid* listBox;
  nexa::sLONG columnNumber;
};

class VGridSubObjectColumn : public VGridSubObject {
 public:
  using VGridSubObject::VGridSubObject;
  LayoutObject* Clone() const override { return new VGridSubObjectColumn(*this); }
  nexa::sLONG GetGridPartKind() const override { return 1; }
  void ResetToDefaults() override;
};

class VGridSubObjectHeader : public VGridSubObject {
 public:
  using VGridSubObject::VGridSubObject;
  LayoutObject* Clone() const override { return new VGridSubObjectHeader(*this); }
  nexa::sLONG GetGridPartKind() const override { return 2; }
  void ResetToDefaults() override;
};

class VGridSubObjectFooter : public VGridSubObject {
 public:
  using VGridSubObject::VGridSubObject;
  LayoutObject* Clone() const override { return new VGridSubObjectFooter(*this); }
  nexa::sLONG GetGridPartKind() const override { return 3; }
  void ResetToDefaults() override;
};

class VLayoutGrid : public VLayoutFrame {
 public:
  explicit VLayoutGrid(VLayoutDocument* document) : VLayoutFrame(document) {}
  VLayoutGrid(const VLayoutGrid& source);
  // A list box made from a scrollable area: one column showing the area's array.
  explicit VLayoutGrid(const VarObject& area);
  ~VLayoutGrid() override;
  nexa::sLONG GetObjectType() const override { return kObjectListBox; }
  nexa::sLONG GetEditorKind() const override { return 22; }
  LayoutObject* Clone() const override { return new VLayoutGrid(*this); }
  bool IsListBox() const override { return true; }
  bool IsContainerOfParts() const override { return true; }
  nexa::sLONG ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) override;
  nexa::sLONG WriteToStream(VLayoutWriteContext& context) override;
  VObjectRecord* NewObjectRecord() override;
  // 526 the table of a list box of records, by its text in the form's table choices; a table
  // without a field to show is refused with a beep, a new one clears the input form's name.
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;
  nexa::sLONG IsPropertyApplicable(nexa::sLONG id) const override;
  // Only from a list box: the editable attributes, its data kind, its column and scroll bar
  // options, its visibility and the grid view's settings (not its columns, table or names); the
  // focusable flag follows the view's, and the parts show the view's defaults.
  void ApplyKindDefaults(const LayoutObject* source) override;
  void ResetPartsToDefaults();
  // The view's element of that column; null when there is none.
  nexa::VValueBag* GetColumnBag(nexa::sLONG column) const;
  // Closed, its header, row and footer cells as its grid view lays them out (while a drawer is set).
  void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false) override;
  // Closed, besides the object's own badges, each part's first badge the options ask for at the
  // start of its cell area, where the badge fits.
  void DrawDesignDecorations(nexa::VGraphicContext& context, const LegacyRect& r, BadgePosition& position,
                             nexa::uLONG options) override;

  nexa::sLONG SaveToBag(nexa::VValueBag& bag, nexa::VString& outElementName) const;
  nexa::sLONG LoadFromBag(const nexa::VValueBag& bag);
  // Each column's chunk followed by its method's code (columns that have a method).
  nexa::sLONG WriteColumnMethods(VLayoutWriteContext& context);
  // The part of a 'GCOL', 'GHDR' or 'GFTR' chunk: its column number read from the chunk.
  VGridSubObject* FindPartForChunk(LayoutChunkReader& chunk, nexa::sLONG tag);
  // The parts from the columns of the grid view bag.
  // With spares, the parts of columns the view had lost are taken back (an undo restoring it).
  void RebuildParts(bool withSpares = false);
  nexa::sLONG CountColumns() const;
  // Column editing without a grid view in sight: the view bag's columns and the parts follow each
  // other, a part keeping its settings with its column. New columns are inserted at first (up to
  // one past the last), each with its header and footer, named by default; deleted columns take
  // their parts with them; a moved column's parts take its new number, those it passes close up.
  // Out of range changes nothing.
  void InsertColumns(nexa::sLONG first, nexa::sLONG count);
  // The column under a horizontal form coordinate, the columns side by side from the left edge at
  // their widths; 0 left of the first, the last column's number past it.
  nexa::sLONG ColumnAt(nexa::sWORD h) const;
  void DeleteColumns(nexa::sLONG first, nexa::sLONG count);
  void MoveColumn(nexa::sLONG from, nexa::sLONG to);
  VGridSubObject* GetPart(nexa::sLONG kind, nexa::sLONG column) const;
  // A row, header or footer height as typed: "20p" is 20 pixels (unit 1), "3L" 3 lines (unit 2,
  // "l" too); a plain number leaves the unit as it was. The number is the text's leading integer.
  static void ParseSizeWithUnit(const nexa::VString& text, nexa::sLONG& value, nexa::sLONG& unit);
  // The list box's bounds and every column's width scaled by the percentage (16-bit widths; a
  // column without a width of its own has the default 120).
  void Scale(nexa::sLONG percent) override;

  nexa::sLONG dataKind = 0;  // 0 arrays, 1 selection, 2 named selection
  bool extendsSingleColumnVisibility = false;
  bool drawScrollbarWhenLinked = false;
  bool fromScrollArea = false;
  bool dragColumn = false;
  nexa::sLONG tableNumber = 1;
  nexa::VString selectionName;
  nexa::VString setName;
  nexa::VString inputFormName;
  nexa::sLONG doubleClickAction = 0;
  bool selectWithElement0 = false;
  bool hidden = false;
  nexa::sLONG platform = 0;
  nexa::sLONG borderStyle = 0;
  nexa::sLONG visibilityMode = 0;
  nexa::sLONG dialect = 0;
  bool hideFocusRing = false;
  nexa::sLONG linkID = -1;
  nexa::sLONG groupNumber = -1;
  bool scrollBarHiddenInGroup = false;  // another list box of its group shows the scroll bar
  nexa::VRefPtr<nexa::VValueBag> view;  // the grid view's own bag
  std::vector<VGridSubObject*> spareParts;  // owned: parts of columns the view no longer has

  // The column elements of the view bag take the parts' names, variables and methods.
  void SyncViewFromParts() const;
};
