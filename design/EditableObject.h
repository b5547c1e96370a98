#pragma once
// The part of a layout object that takes data entry (fields, variables and every control made
// from a variable, list boxes and their parts, web areas): display format, font, entry
// attributes and filter, help tip, event mask, object method, and the flags of entry, scrolling,
// drag and drop. It writes and reads the prefix of its subclasses' chunks.
#include <memory>

#include "design/LayoutObject.h"
#include "design/specs/VEntryAttributes.h"
#include "design/specs/VTipRef.h"

class VActiveObjectRecord;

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
  const VLayoutObjectFontSpec* GetFontSpec() const override { return &fontSpec; }
  VLayoutObjectFontSpec* GetFontSpec() override { return &fontSpec; }
  void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const override;
  bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) override;

  // The kind of the data shown: fields their field's type, variables their data kind.
  virtual nexa::uBYTE GetDataKindByte() const = 0;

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
  // What the active object records of fields and variables share.
  void FillActiveRecord(VActiveObjectRecord& record) const;
};
