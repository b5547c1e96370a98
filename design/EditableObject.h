#pragma once
// The part of a layout object that takes data entry (fields, variables and every control made
// from a variable, list boxes and their parts, web areas): display format, font, entry
// attributes and filter, help tip, event mask, object method, and the flags of entry, scrolling,
// drag and drop. It writes and reads the prefix of its subclasses' chunks.
#include <memory>
#include <vector>

#include "design/LayoutObject.h"
#include "design/specs/VEntryAttributes.h"
#include "design/specs/VTipRef.h"

class VActiveObjectRecord;
class VQzDatabase;

// The property list's menus behind some rows: the ids of its choice lists and help tips and the
// values of property 283, in menu order (the entry at a 1-based menu index is the value).
struct EditablePropertyMenus {
  std::vector<nexa::sLONG> listIds;
  std::vector<nexa::sLONG> tipIds;
  std::vector<nexa::sLONG> values;
};
EditablePropertyMenus& GetEditablePropertyMenus();
// The choice list menus from the database's lists: none first, then each list in ascending id
// order (nothing but none without a database). The tips' and property 283's entries are the
// property list's own, which it gives when it shows them.
void FillEditablePropertyMenus(VQzDatabase* database);

class EditableObject : public LayoutObject {
 public:
  explicit EditableObject(VLayoutDocument* document);
  EditableObject(const EditableObject& source);  // the subclass duplicates the entry attributes
  ~EditableObject() override;

  bool IsEditable() const override { return true; }
  nexa::sLONG GetObjectMethodID() const override { return objectMethodId; }
  void SetObjectMethodID(nexa::sLONG id) override { objectMethodId = id; }
  void SetEventMask(nexa::uLONG8 mask) override { eventMask = mask; }
  nexa::uLONG8 GetEventMask() const override { return eventMask; }
  void DrawDesignDecorations(nexa::VGraphicContext& context, const LegacyRect& r, BadgePosition& position,
                             nexa::uLONG options) override;
  // The base's state, then the data kind and transparency.
  void PrepareRenderInfo(VIObj& info, nexa::sLONG kind, const nexa::VRect& rect, const nexa::VString* data,
                         const nexa::VString* text) const override;
  const VLayoutObjectFontSpec* GetFontSpec() const override { return &fontSpec; }
  VLayoutObjectFontSpec* GetFontSpec() override { return &fontSpec; }
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;

  // The kind of the data shown: fields their field's type, variables their data kind.
  virtual nexa::uBYTE GetDataKindByte() const = 0;

  // --- boolean properties (ids 183, 227, 238, 247-272, 436, 462, 515-560) ---
  virtual bool GetBooleanProperty(nexa::sLONG id) const;
  virtual void SetBooleanProperty(nexa::sLONG id, bool value);

  // --- applicability: 1 applicable, 0 not, -1 shown disabled ---
  nexa::sLONG IsPropertyApplicable(nexa::sLONG id) const override;
  // What the data kind decides of a property; decided: the answer is final for the caller.
  virtual nexa::sLONG GetPropertyStateForDataKind(nexa::sLONG id, nexa::sLONG kind, bool& decided) const;
  // IsPropertyApplicable, then, when applicable, the state for the object's own data kind.
  nexa::sLONG ApplicabilityForDataKind(nexa::sLONG id) const;
  // Whether the object takes data entry at all (fields: their field's definition).
  virtual bool CanTakeEntry() const { return true; }
  // Whether a font change also changes the stored line height and refits the height.
  virtual bool FitsHeightToFont() const { return false; }

  // --- texts and data source ---
  void SetEntryFilter(const nexa::VString& text) { entryFilter = text; }
  bool GetEntryFilter(nexa::VString& out) const {
    out = entryFilter;
    return !out.IsEmpty();
  }
  void SetAlternateText(const nexa::VString& text) { text589 = text; }
  bool GetAlternateText(nexa::VString& out) const {
    out = text589;
    return !out.IsEmpty();
  }
  void SetAlternateFlag(bool flag) { flag596 = flag ? 1 : 0; }
  bool GetAlternateFlag() const { return flag596 != 0; }
  bool GetText274(nexa::VString& out) const {
    out = text274;
    return !out.IsEmpty();
  }
  void SetText274(const nexa::VString& text) { text274 = text; }
  void SetHelpTip(const VTipRef& tip) { helpTip = tip; }
  const VTipRef& GetHelpTip() const { return helpTip; }
  // Data source 0 the variable, 1 to 3 a list box's expressions; nothing in this class.
  virtual void SetDataSourceText(nexa::sLONG /*part*/, const nexa::VString& /*text*/) {}
  virtual void GetDataSourceText(nexa::sLONG /*part*/, nexa::VString& out) const { out.Clear(); }
  virtual nexa::sLONG GetTableNumber() const { return 0; }
  virtual nexa::sLONG GetDataSourcePropertyID(nexa::sLONG /*part*/) const { return -1; }

  // --- entry attributes (each setter makes the block when there is none) ---
  void SetChoiceListID(nexa::sLONG id);
  void SetRequiredListID(nexa::sLONG id);
  void SetExcludedListID(nexa::sLONG id);
  nexa::sLONG GetRequiredListID() const { return entryAttributes ? entryAttributes->requiredListID : -1; }
  nexa::sLONG GetExcludedListID() const { return entryAttributes ? entryAttributes->excludedListID : -1; }
  void SetDefaultValueKind(nexa::sLONG kind);
  // An empty text frees the stored one.
  void SetDefaultValueText(const nexa::VString& text);
  // Only a default of kind 3 is a text.
  void GetDefaultValueText(nexa::VString& out) const;
  void SetEntryOptionA(bool flag);
  void SetEntryOptionB(bool flag);
  bool GetEntryOptionA() const { return entryAttributes && entryAttributes->option587; }
  bool GetEntryOptionB() const { return entryAttributes && entryAttributes->option588; }
  void SetEnterable(bool flag);
  void SetEntryFlag271(bool flag);
  bool GetEntryFlag271() const { return entryAttributes && entryAttributes->flag271; }
  void SetEntryFlag272(bool flag);
  bool GetEntryFlag272() const { return entryAttributes && entryAttributes->flag272; }
  void SetEntryFlag462(bool flag);
  bool GetEntryFlag462() const { return entryAttributes && entryAttributes->flag462; }
  // The bounds as the user types them: empty for none, a date, a time (with the time
  // separator) or a number.
  void SetFirstBoundText(const nexa::VString& text);
  void SetSecondBoundText(const nexa::VString& text);
  nexa::VString GetFirstBoundText() const;
  nexa::VString GetSecondBoundText() const;
  // The name of the database's choice list of that id; false when there is none.
  bool GetListName(nexa::sLONG listID, nexa::VString& out) const;
  bool GetChoiceListName(nexa::VString& out) const;
  bool GetRequiredListName(nexa::VString& out) const;
  bool GetExcludedListName(nexa::VString& out) const;

  // --- built-in formats: a legacy one-character code becomes the record on first use ---
  // Whether the format is built-in, asked for a kind: a picture, date or time kind retargets it.
  bool NormalizeFormatForKind(nexa::sLONG kind);
  // The format as it would read for the kind (into out), without converting the stored one.
  bool PeekBuiltInFormat(nexa::sLONG kind, nexa::uBYTE out[256]) const;
  // A format that is not built-in becomes one with option flag 0, then takes the kind and index.
  void SetPictureFormatIndex(nexa::uBYTE index) { SetFormatIndex(3, index); }
  void SetTimeFormatIndex(nexa::uBYTE index) { SetFormatIndex(11, index); }
  void SetDateFormatIndex(nexa::uBYTE index) { SetFormatIndex(4, index); }
  // 1 for a format that is not built-in; else its index, the format becoming of that kind.
  nexa::sLONG GetPictureFormatIndex() { return GetFormatIndex(3); }
  nexa::sLONG GetTimeFormatIndex() { return GetFormatIndex(11); }
  nexa::sLONG GetDateFormatIndex() { return GetFormatIndex(4); }
  // A format that is not built-in becomes the data kind's with index 1.
  void SetFormatOption(bool flag);
  bool GetFormatOption();
  // The format as the user reads it: built-in formats by their localized names; false without
  // a format.
  virtual bool GetFormatText(nexa::VString& out) const;
  nexa::sLONG GetFormatPartCount() const;
  // Empty when n is not positive or the format has fewer parts.
  nexa::VString GetFormatPart(nexa::sLONG n) const;
  nexa::sLONG GetFormatPartNumber(nexa::sLONG n) const;

  // --- fonts: explicit fonts keep the number of lines, style sheets and the automatic font
  // their own line height when the kind fits its height to the font ---
  void SetFontName(const nexa::VString& name);
  void SetFontSize(nexa::sWORD size);
  void SetJustification(nexa::sWORD code) { fontSpec.justification = code; }
  void SetStyleSheet(nexa::sLONG id);
  void SetAutomaticFont(bool automatic);
  void SetFont(const nexa::VString& name, nexa::sWORD justification, nexa::sWORD size, nexa::uWORD style);
  void ChangeFontStyle(nexa::uWORD bits, nexa::uWORD mask) { fontSpec.ChangeStyle(bits, mask); }
  // The description's line height measured and stored.
  void RefreshLineHeight();
  // A new object's font and colours: the editor's defaults in an editor, else the automatic font;
  // a style sheet's name, size and style when the font names one; the line height measured.
  void NormalizeDrawingSpec() override;
  // A fitting kind also rounds the height to whole lines, at least one.
  void ConstrainSize(nexa::sWORD& width, nexa::sWORD& height, bool fitToLines) const override;

  // Frees the block when every field holds its default.
  void SetEntryAttributes(std::unique_ptr<VEntryAttributes> block);
  const VEntryAttributes* GetEntryAttributes() const { return entryAttributes.get(); }
  VEntryAttributes& MakeEntryAttributes();
  // After a change through MakeEntryAttributes: no block again when every field holds its default.
  void NormalizeEntryAttributes() { SetEntryAttributes(std::move(entryAttributes)); }
  bool IsEnterable() const { return !entryAttributes || entryAttributes->enterable; }

  // The format as text (legacy character set) and from text.
  nexa::VString GetFormatString() const;
  void SetFormatString(const nexa::VString& text);
  // A built-in format: 0, the option flag, the index and the kind (3 picture, 4 date, 11 time).
  bool IsBuiltInFormat() const { return format[0] == 4 && format[1] == 0; }
  void SetBuiltInFormat(nexa::uBYTE kind, nexa::uBYTE index, nexa::uBYTE option);

  // The base's attributes, then from an editable source its font, entry flags, scroll bars, event
  // mask, format and transparency (not its entry attributes, filter, tip, method or rotation).
  void ApplyKindDefaults(const LayoutObject* source) override;

  // --- format parts, rotation, entry ---
  // The choice list's id; -1 without one.
  nexa::sLONG GetChoiceListID() const {
    return entryAttributes && entryAttributes->hasChoiceList ? entryAttributes->choiceListID : -1;
  }
  nexa::sLONG GetDefaultValueKind() const { return entryAttributes ? entryAttributes->defaultValueKind : 1; }
  // The bounds with the scroll bars' thickness on the right and at the bottom when set.
  LegacyRect GetBounds() const override;
  // Part n (from 1) of the format, parts separated by ";"; the others keep their text, empty
  // ones take the filler, up to the larger of n and the smaller of total and the part count.
  void SetFormatPart(const nexa::VString& text, nexa::sLONG n, nexa::sLONG total, const nexa::VString& filler);
  void SetFormatPartNumber(nexa::sLONG value, nexa::sLONG n, nexa::sLONG total, bool useDefaultFiller);
  // A quarter turn of a text exchanges width and height, keeping the left and bottom edges (the
  // top at least 0); whether the turn is one that refits the bounds.
  bool SetRotation(nexa::sWORD degrees);
  // The format that fits a new data kind; whether it changed.
  bool AdaptFormatToDataKind(nexa::sLONG oldKind, nexa::sLONG newKind);

  // The chunks before the object's own chunk and the start of that chunk; the subclass writes
  // the rest and closes it.
  nexa::sLONG WriteEditablePrefix(VLayoutWriteContext& context, LayoutChunkWriter& chunk, nexa::sLONG tag);
  nexa::sLONG ReadEditablePrefix(VLayoutReadContext& context, LayoutChunkReader& chunk, bool alternateDrawing = true);
  // Bit 0 flag247, 1 flag248, 2 draggable, 3 droppable, 4 flag255.
  void ReadPackedFlags(LayoutChunkReader& chunk);
  void WritePackedFlags(LayoutChunkWriter& chunk) const;
  nexa::uBYTE GetPackedFlags() const;
  void SetPackedFlags(nexa::uBYTE flags);
  // What fields and variables store alike after their own head: the renderer kind, the style
  // variant, the name, the event mask's low word, the packed flags, the resizing, the vertical
  // scroll bar, a zero, the transparency and value 283.
  void WriteCommonHead(LayoutChunkWriter& chunk) const;
  // Its first four, each when the chunk still holds it (with none, the kind and the variant are
  // 0): whether the mask was read.
  bool ReadKindNameAndMask(LayoutChunkReader& chunk);
  // The method's id, flags 522, 523, the automatic drag and drop, the help tip, then the entry
  // part: 542, 543, the copy of flag 247, the entry filter, text 274, 559, 558, 560 and 562.
  void WriteMethodAndEntryPart(LayoutChunkWriter& chunk) const;
  // The entry part, each when the chunk still holds it.
  void ReadEntryPart(LayoutChunkReader& chunk);
  static void WriteTip(LayoutChunkWriter& chunk, const VTipRef& tip);
  static void ReadTip(LayoutChunkReader& chunk, VTipRef& tip);

  nexa::sWORD value562 = 0;
  nexa::uBYTE entryFlag272Copy = 0;
  nexa::uBYTE flag247 = 1;
  nexa::uBYTE flag248 = 1;
  nexa::uBYTE flag255 = 0;
  nexa::uBYTE draggable = 0;
  nexa::uBYTE droppable = 0;
  nexa::uBYTE notFlag260 = 1;
  nexa::uBYTE flag515 = 0, flag516 = 0, flag522 = 0, flag523 = 0;
  nexa::uBYTE flag559 = 0, flag558 = 0, flag560 = 0;
  nexa::uBYTE automaticDrag = 0;
  nexa::uBYTE automaticDrop = 0;
  nexa::uBYTE verticalScrollBar = 0;    // 0..2
  nexa::uBYTE horizontalScrollBar = 0;  // 0..2
  nexa::uBYTE value542 = 0;
  nexa::uBYTE flag247Copy = 0;
  nexa::uBYTE value543 = 0;
  nexa::sLONG objectMethodId = 0;
  nexa::sWORD reservedWord = 0;
  nexa::sLONG reservedLong = 0;
  std::unique_ptr<VEntryAttributes> entryAttributes;
  nexa::uLONG8 eventMask = 0;
  nexa::sLONG value283 = 0;
  nexa::uBYTE transparent = 0;
  VTipRef helpTip;
  nexa::uBYTE format[256] = {0};  // Pascal string, legacy character set
  nexa::VString entryFilter;
  nexa::VString text274;
  VLayoutObjectFontSpec fontSpec;
  nexa::sWORD rotation = 0;
  nexa::VString text589;
  nexa::uBYTE flag596 = 0;

 protected:
  void SetFormatIndex(nexa::uBYTE kind, nexa::uBYTE index);
  nexa::sLONG GetFormatIndex(nexa::uBYTE kind);
  // The index a built-in format of that kind has, without converting it; 1 when not built-in.
  nexa::sLONG PeekFormatIndex() const;

  // What the active object records of fields and variables share.
  void FillActiveRecord(VActiveObjectRecord& record) const;
  // What follows the display format in the legacy records of fields and variables, from `at`: the
  // help tip reference, then, unless its last word is 0, the entry attributes and the entry filter.
  // The position after them, or -1 when they run past the record.
  nexa::sLONG ReadLegacyTipAndEntry(const nexa::uBYTE* data, nexa::sLONG length, nexa::sLONG at);

 private:
  // Name, size and style of the database's style sheet of that id into the description; false
  // when there is none. The automatic font's (no name, kAutomaticFontSize, plain).
  bool TakeStyleSheetFont(nexa::sLONG id);
  static void TakeAutomaticFont(VLayoutObjectFontSpec& spec);
};
