#pragma once
// The item pane of the import and export dialogs: one item per column of the run, side by side
// in a header band, each as wide as its column. The pane turns what the user does to the items
// (add, remove, select, split, resize, type a length) into changes of the run's settings: in
// export the items make the columns and the export list always holds them in item order; in
// import the columns come from the source and item n shows column n.
//
// Geometry is in pixels. A fixed length n (characters) stands for trunc(character width * n + 8)
// pixels; an item without a column counts as length 10.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "data/IE_Settings.h"

class IE_PlugIn;

// The dialog's value-format pop-ups, one per group of column kinds. Alpha, numeric and boolean
// columns take the chosen element's text as their format; date and time columns its number.
enum class IE_FormatPopup { Alpha, Numeric, Boolean, Date, Time };
constexpr size_t kIE_FormatPopupCount = 5;
// "a_FormAlpha", "a_FormNum", "a_FormBool", "a_FormDate", "a_FormTime".
const char* FormatPopupName(IE_FormatPopup popup);
// The pop-up formatting columns of that kind; false for kinds none formats.
bool FormatPopupOfKind(uint8_t kind, IE_FormatPopup& out);

// An export item's own format menu (a right click on it): the elements of its kind's pop-up,
// after a "no format" entry and a separator for the texts' and the numbers' formats. Entry `entry`
// (1-based) applied to the column: false when the kind has no formats or the entry is none.
bool FormatMenuLeadsWithNoFormat(IE_FormatPopup popup);
bool ApplyFormatMenuEntry(IE_Field& column, IE_FormatPopup popup, nexa::sLONG entry,
                          const std::vector<nexa::VString>& elements);

// What the pop-ups show for the selected items: enabled when a selected item is of their group;
// the format the group's items share (empty, or 0, when they differ).
struct IE_FormatPopupState {
  std::array<bool, kIE_FormatPopupCount> enabled{};
  std::array<nexa::VString, kIE_FormatPopupCount> commonText;      // alpha, numeric, boolean
  std::array<nexa::sWORD, kIE_FormatPopupCount> commonNumber{};    // date, time
};

class IE_ItemView {
 public:
  IE_ItemView(IE_PlugIn* plugIn, const IE_Item& item) : fPlugIn(plugIn), fItem(item.Clone()) {}

  // What the item stands for: a field, or a name.
  const IE_Item& GetItem() const { return *fItem; }
  void SetItem(const IE_Item& item);
  IE_Field* GetColumn() const { return fColumn; }
  // Binds the item to a column, which takes a copy of the item (import).
  void SetColumn(IE_Field* column);
  // Shows a column without handing it the item (export, where the column made the item).
  void ShowColumn(IE_Field* column) { fColumn = column; }
  nexa::sLONG GetLength() const;
  void SetLength(nexa::sLONG length);
  uint8_t GetColumnKind() const { return fColumn ? fColumn->GetKind() : 0; }
  nexa::sLONG GetX() const { return fX; }
  void SetX(nexa::sLONG x) { fX = x; }
  nexa::sLONG GetWidth() const { return fWidth; }
  void SetWidth(nexa::sLONG width) { fWidth = width; }
  nexa::sLONG GetRight() const { return fX + fWidth; }
  bool IsSelected() const { return fSelected; }
  void SetSelected(bool selected) { fSelected = selected; }
  // Fixed-length layouts: the box showing the length, with its command number.
  bool HasLengthBox() const { return fLengthCommand != 0; }
  nexa::sWORD GetLengthCommand() const { return fLengthCommand; }
  nexa::sLONG GetLengthBoxWidth() const { return fLengthBoxWidth; }
  const nexa::VString& GetLengthBoxText() const { return fLengthBoxText; }
  void SetLengthBox(nexa::sWORD command) { fLengthCommand = command; }
  void RemoveLengthBox() { fLengthCommand = 0; }
  // The box 15 pixels wide below length 10, 30 from it; showing the length.
  void UpdateLengthBox();
  void SetLengthBoxWidth(nexa::sLONG width) { fLengthBoxWidth = width; }

 private:
  IE_PlugIn* fPlugIn;
  std::unique_ptr<IE_Item> fItem;
  IE_Field* fColumn = nullptr;  // export: owned by the settings' export list; import: the import list's
  nexa::sLONG fX = 0;
  nexa::sLONG fWidth = 100;
  bool fSelected = false;
  nexa::sWORD fLengthCommand = 0;
  nexa::sLONG fLengthBoxWidth = 0;
  nexa::VString fLengthBoxText;
};

class IE_PlugIn {
 public:
  IE_PlugIn(IE_Settings* settings, double characterWidth);
  virtual ~IE_PlugIn();
  IE_PlugIn(const IE_PlugIn&) = delete;
  IE_PlugIn& operator=(const IE_PlugIn&) = delete;

  virtual IE_Field* SplitItem(VDBQzTableProxy*, nexa::sWORD, const nexa::VString*) { return nullptr; }
  virtual IE_Field* AppendEmptyItem(VDBQzTableProxy*, nexa::sWORD, const nexa::VString*) { return nullptr; }
  virtual IE_Field* AddItem(VDBQzTableProxy* table, nexa::sWORD field, const nexa::VString* name) = 0;
  virtual void RemoveSelectedItems();
  virtual void RemoveAllItems();
  // The one item, selected or not.
  void RemoveItem(IE_ItemView* item);
  virtual void ItemsChanged() = 0;
  // A length box edited: true when the value was taken.
  virtual bool LengthTyped(IE_ItemView* item, nexa::sLONG value) = 0;

  // --- value formats ---
  virtual IE_FormatPopupState GetFormatPopupState() const;
  // The element chosen in a pop-up (its number and text) given to the selected items it formats.
  virtual void ApplyFormatFromPopup(IE_FormatPopup popup, nexa::sWORD element, const nexa::VString& text);

  // --- items ---
  size_t CountItems() const { return fItems.size(); }
  IE_ItemView* GetItem(size_t index) const { return index < fItems.size() ? fItems[index].get() : nullptr; }
  IE_ItemView* GetFirstItem() const { return GetItem(0); }
  IE_ItemView* GetCurrentItem() const { return fCurrent; }
  IE_ItemView* Next(const IE_ItemView* item) const;
  IE_ItemView* Previous(const IE_ItemView* item) const;
  size_t IndexOf(const IE_ItemView* item) const;
  // Plain click: the item alone selected, current and anchor.
  void ClickItem(IE_ItemView* item);
  void SelectItem(IE_ItemView* item, bool selected);
  void SelectAll(bool selected);
  void SetAnchor(IE_ItemView* item) { fAnchor = item; }
  // Shift-click: from the anchor to the item, the last one current.
  void ExtendSelection(IE_ItemView* item);

  // --- layout ---
  nexa::sLONG PixelWidthOf(nexa::sLONG length) const { return nexa::sLONG(fCharacterWidth * double(length) + 8); }
  double GetCharacterWidth() const { return fCharacterWidth; }
  bool IsFixedLength() const { return fSettings && fSettings->GetFormat() == kIE_FixedText; }
  bool HasFixedLengthLayout() const { return fFixedLayout; }
  void SetFixedLengthLayout(bool on);
  // Every item placed at its predecessor's right edge, from the index on.
  void PlaceItemsFrom(size_t index);
  nexa::sLONG GetContentWidth() const { return fContentWidth; }
  nexa::sWORD GetNextCommandNumber() const { return fNextCommand; }
  IE_Settings* GetSettings() const { return fSettings; }
  IE* GetEngine() const { return fSettings ? fSettings->GetEngine() : nullptr; }
  // Called with each item just before it is freed, so that whoever holds it lets it go.
  void SetItemGoing(std::function<void(const IE_ItemView*)> going) { fItemGoing = std::move(going); }

 protected:
  IE_ItemView* InsertItem(const IE_Item& item, IE_ItemView* after);
  // The only selected and current item.
  void MakeOnlySelected(IE_ItemView* item);
  void AddLengthBox(IE_ItemView* item);
  virtual void DeleteItem(IE_ItemView* item);
  void UpdateContentWidth();
  void PrepareEngine();

  IE_Settings* fSettings;  // not owned
  std::vector<std::unique_ptr<IE_ItemView>> fItems;
  IE_ItemView* fCurrent = nullptr;
  IE_ItemView* fAnchor = nullptr;
  bool fFixedLayout = false;
  double fCharacterWidth;
  nexa::sWORD fNextCommand = 1000;
  nexa::sLONG fContentWidth = 1500;
  std::function<void(const IE_ItemView*)> fItemGoing;
};

class IE_ExportPlugIn : public IE_PlugIn {
 public:
  using IE_PlugIn::IE_PlugIn;
  // A new column for the field (or the variable named) after the current item; refused (null)
  // for a subtable field.
  IE_Field* AddItem(VDBQzTableProxy* table, nexa::sWORD field, const nexa::VString* name) override;
  void RemoveSelectedItems() override;
  void RemoveAllItems() override;
  void ItemsChanged() override { PrepareEngine(); }
  bool LengthTyped(IE_ItemView* item, nexa::sLONG value) override;
  // Leaving the formats that carry them, picture and BLOB columns go.
  void RemoveUnexportableItems();

 protected:
  void DeleteItem(IE_ItemView* item) override;
};

class IE_ImportPlugIn : public IE_PlugIn {
 public:
  using IE_PlugIn::IE_PlugIn;
  // Only the boolean pop-up: what a column reads as true is all an import's format says.
  IE_FormatPopupState GetFormatPopupState() const override;
  void ApplyFormatFromPopup(IE_FormatPopup popup, nexa::sWORD element, const nexa::VString& text) override;
  // The item of the column after the previous one; every later item moves to the next column.
  IE_Field* AddItem(VDBQzTableProxy* table, nexa::sWORD field, const nexa::VString* name) override;
  // Splits the current item (the first without one): above 10 it keeps 10, from 3 to 10 it keeps
  // the larger half; below 3 refused.
  IE_Field* SplitItem(VDBQzTableProxy* table, nexa::sWORD field, const nexa::VString* name) override;
  IE_Field* AppendEmptyItem(VDBQzTableProxy* table, nexa::sWORD field, const nexa::VString* name) override;
  // In fixed-length text the last item is never removed.
  void RemoveSelectedItems() override;
  void ItemsChanged() override;
  bool LengthTyped(IE_ItemView* item, nexa::sLONG value) override;

 protected:
  void DeleteItem(IE_ItemView* item) override;

 private:
  // A new import column of the width after the given one (at the head for none).
  IE_Field* InsertImportColumn(IE_Field* after, nexa::sWORD width);
  void SetItemLength(IE_ItemView* item, nexa::sLONG length);
};

// Dragging the right edge of an item. Plain layouts: the item never gets narrower than 25 pixels,
// what the mouse moved beyond that waits as the pending delta.
class IE_SplitFrameDragger {
 public:
  IE_SplitFrameDragger(IE_PlugIn* plugIn, IE_ItemView* item) : fPlugIn(plugIn), fItem(item) {}
  virtual ~IE_SplitFrameDragger() = default;
  virtual void Move(nexa::sLONG dx);
  // The drag ends (the button released).
  virtual void End() {}
  nexa::sLONG GetPending() const { return fPending; }
  const IE_ItemView* GetItem() const { return fItem; }

 protected:
  // The change the 25-pixel floor allows, the rest left pending.
  nexa::sLONG TakeChange(nexa::sLONG dx);

  IE_PlugIn* fPlugIn;
  IE_ItemView* fItem;
  nexa::sLONG fPending = 0;
};

// Fixed-length export: the item's own length follows the width; later items move.
class IE_ExportFxFrameDragger : public IE_SplitFrameDragger {
 public:
  using IE_SplitFrameDragger::IE_SplitFrameDragger;
  void Move(nexa::sLONG dx) override;
  void End() override;
};

// Fixed-length import: the boundary between the item and the next moves, their total kept; an
// item one character wide or less collapses and is removed at the end.
class IE_ImportFxFrameDragger : public IE_SplitFrameDragger {
 public:
  using IE_SplitFrameDragger::IE_SplitFrameDragger;
  void Move(nexa::sLONG dx) override;
  void End() override;
};
