#pragma once
// The objects of a form layout as the design tools see them: drawing objects, static texts and
// group boxes, pictures, groups, subforms, fields, variables of every control kind, list boxes
// with their parts, and web areas. This is the data half of the model: what each object holds,
// its stored chunk and legacy record, the runtime record it gives the form runtime, and the
// property rows the property list edits, and how each draws itself as the form editor shows it
// (at 100 %, into any graphic context).
#include <vector>

#include "design/specs/VLayoutObjectDrawingSpec.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "legacy/compat/LegacyRect.h"
#include "legacy/toolbox/core/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/VRect.h"

namespace nexa {
class VGraphicContext;
class VFont;
class VView;
}  // namespace nexa
class GCVI_Handler;
class VEditInPlace;
class VIObj;
class VLayoutDocument;
class VLayoutReadContext;
class VLayoutWriteContext;
class LayoutChunkReader;
class LayoutChunkWriter;
class VObjectRecord;
class VStyleSheet;

// Object types (GetObjectType); variables answer by display type, plug-in areas 100 and above.
enum : nexa::sLONG {
  kObjectRect = 1,
  kObjectRoundRect = 2,
  kObjectOval = 3,
  kObjectLine = 4,
  kObjectPicture = 5,
  kObjectLibraryPicture = 6,
  kObjectText = 7,
  kObjectGroupBox = 8,
  kObjectMatrix = 9,
  kObjectGroup = 10,
  kObjectSubform = 11,
  kObjectField = 12,
  kObjectListBox = 37,
  kObjectWebArea = 41,
  kObjectPluginArea = 100,
};

// Record kinds of the legacy format, also the kinds of the default object names.
enum : nexa::sLONG {
  kKindField = 1,
  kKindRect = 2,
  kKindRoundRect = 3,
  kKindOval = 4,
  kKindText = 5,
  kKindLine = 6,
  kKindVariable = 9,
  kKindPicture = 10,
  kKindSubform = 11,
  kKindGroup = 18,
  kKindMatrix = 19,
  kKindGroupBox = 20,
  kKindListBox = 22,
  kKindWebArea = 23,
};

class PropertyList;
namespace oldbox {
class VFrame;
class VKeySwitch;
class VString;
}  // namespace oldbox

// The value the property list shows or gives for one property: a 1-based choice, a number or a
// text, or the mark that the property does not apply. It is also the root of the property list's
// rows (theme headers and property rows), which add their row number, shown and enabled flags and
// the operations the list calls; a plain holder answers them as a row that shows nothing.
class PropertyDisplayer : public oldbox::VObject {
 public:
  PropertyDisplayer() = default;
  // Values travel by copy; a row's place in a list does not.
  PropertyDisplayer(const PropertyDisplayer& other)
      : oldbox::VObject(), fKind(other.fKind), fNumber(other.fNumber), fText(other.fText) {}
  PropertyDisplayer& operator=(const PropertyDisplayer& other) {
    fKind = other.fKind;
    fNumber = other.fNumber;
    fText = other.fText;
    return *this;
  }
  ~PropertyDisplayer() override = default;

  void SetChoice(nexa::sLONG index) { Set(Kind::kChoice, index); }
  void SetNumber(nexa::sLONG value) { Set(Kind::kNumber, value); }
  void SetText(const nexa::VString& text) {
    Set(Kind::kText, 0);
    fText = text;
  }
  void SetNotApplicable() { Set(Kind::kNotApplicable, 0); }
  nexa::sLONG GetChoice() const { return fNumber; }
  nexa::sLONG GetNumber() const { return fNumber; }
  const nexa::VString& GetText() const { return fText; }
  bool IsNotApplicable() const { return fKind == Kind::kNotApplicable; }
  // Nothing was given (the holder was never set).
  bool IsEmptyValue() const { return fKind == Kind::kNone; }
  bool IsTextValue() const { return fKind == Kind::kText; }

  // --- the row ---
  // The rows the row takes for the selection's applicability bytes (indexed by property id).
  virtual nexa::sLONG Update(nexa::uBYTE* applicability, bool hide, nexa::sWORD mode);
  virtual void SetShown(bool flag) { fShown = flag; }
  virtual void SetEnabled(bool flag) { fEnabled = flag; }
  virtual void SetRow(PropertyList* list, nexa::sWORD row);
  virtual bool IsTheme() const { return false; }
  // 0 handled, 1 not.
  virtual nexa::sLONG HandleKey(PropertyList* list, oldbox::VKeySwitch& key);
  virtual void GetName(oldbox::VString& out) const;
  virtual oldbox::VFrame* GetEditor() const { return nullptr; }
  virtual nexa::sLONG GetPropertyId() const { return 0; }

  nexa::sWORD GetRow() const { return fRow; }
  bool IsShown() const { return fShown; }
  bool IsEnabled() const { return fEnabled; }

 protected:
  nexa::sWORD fRow = 0;
  bool fShown = false;
  bool fEnabled = false;

 private:
  enum class Kind { kNone, kChoice, kNumber, kText, kNotApplicable };
  void Set(Kind kind, nexa::sLONG number) {
    fKind = kind;
    fNumber = number;
    fText.Clear();
  }
  Kind fKind = Kind::kNone;
  nexa::sLONG fNumber = 0;
  nexa::VString fText;
};

// The property ids whose theme value the form's user may change (470 to 483).
class CThemesEditable {
 public:
  bool Contains(nexa::sLONG id) const;
  void Set(nexa::sLONG id, bool on);
  void CopyFrom(const CThemesEditable& other) { fIds = other.fIds; }
  const std::vector<nexa::sLONG>& GetIds() const { return fIds; }
  bool IsEmpty() const { return fIds.empty(); }
  // The chunk 'Thm#': a 32-bit count and the ids; nothing for an empty list.
  nexa::sLONG WriteToStream(VLayoutWriteContext& context) const;
  nexa::sLONG ReadFromStream(LayoutChunkReader& chunk);

 private:
  std::vector<nexa::sLONG> fIds;
};

// The stored forms of an object of its own kind (its chunk, the legacy record it reads and the one
// it makes), declared at once in its class.
#define QZ_LAYOUT_RECORD_OVERRIDES                                                            \
  nexa::sLONG ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) override; \
  nexa::sLONG WriteToStream(VLayoutWriteContext& context) override;                           \
  nexa::sLONG ReadLegacyRecord(const nexa::uBYTE* record, nexa::sLONG length) override;       \
  VObjectRecord* NewObjectRecord() override

class LayoutObject {
 public:
  explicit LayoutObject(VLayoutDocument* document);
  LayoutObject(const LayoutObject& source);
  LayoutObject& operator=(const LayoutObject&) = delete;
  // Children are the owner's to destroy (groups and list boxes destroy theirs).
  virtual ~LayoutObject();

  // --- kind ---
  virtual nexa::sLONG GetObjectType() const = 0;
  virtual nexa::sLONG GetEditorKind() const = 0;
  virtual LayoutObject* Clone() const = 0;
  // The object types it may be turned into, or null.
  virtual const nexa::sLONG* GetTypeGroup() const { return nullptr; }
  bool IsInTypeGroup(nexa::sLONG type) const;
  virtual bool IsGroup() const { return false; }
  virtual bool IsMatrix() const { return false; }
  virtual bool IsEditable() const { return false; }
  virtual bool IsField() const { return false; }
  virtual bool IsVariable() const { return false; }
  virtual bool IsListBox() const { return false; }
  virtual bool IsWebArea() const { return false; }
  virtual bool IsSubForm() const { return false; }
  virtual bool IsImage() const { return false; }
  virtual bool IsFrame() const { return false; }
  virtual bool IsPluginArea() const { return false; }
  virtual bool IsTextObject() const { return false; }
  virtual bool IsContainerOfParts() const { return false; }
  virtual bool IsGridSubObject() const { return false; }
  virtual nexa::sLONG GetGridPartKind() const { return -1; }

  // --- stored forms ---
  // Reads the object's chunk; the reader context holds what the chunks before it left.
  virtual nexa::sLONG ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) = 0;
  // Writes the object's chunks (descriptions before it when they changed, the chunk, what
  // follows it).
  virtual nexa::sLONG WriteToStream(VLayoutWriteContext& context) = 0;
  // WriteToStream, then the object method's code as a chunk 'CCQZ'.
  nexa::sLONG WriteWithMethod(VLayoutWriteContext& context);
  // Fills the object from a legacy object record; answers the length of the kind's record
  // (negative when it cannot be read).
  virtual nexa::sLONG ReadLegacyRecord(const nexa::uBYTE* record, nexa::sLONG length) = 0;
  // Adapts what an older format gave, after a successful read.
  virtual void UpgradeFromVersion(nexa::sLONG /*version*/) {}
  // The record through which the form runtime shows the object; null without memory.
  virtual VObjectRecord* NewObjectRecord() = 0;
  // Completes a new object with its kind's defaults.
  virtual void NormalizeDrawingSpec() {}

  // --- properties (ids 170 to 596) ---
  virtual void GetPropertyValue(nexa::sLONG id, PropertyDisplayer& value) const;
  virtual bool SetPropertyValue(nexa::sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw);
  // 1 applicable, 0 not, -1 shown disabled.
  virtual nexa::sLONG IsPropertyApplicable(nexa::sLONG id) const;
  bool IsThemePropertyEditable(nexa::sLONG id) const;
  void MarkAllThemesEditable();

  // --- method, events, data source ---
  virtual bool HasObjectMethod() const { return GetObjectMethodID() != 0; }
  virtual nexa::sLONG GetObjectMethodID() const { return 0; }
  virtual void SetObjectMethodID(nexa::sLONG /*id*/) {}
  virtual void SetEventMask(nexa::uLONG8 /*mask*/) {}
  virtual nexa::uLONG8 GetEventMask() const { return 0; }
  virtual bool GetDataSourceName(nexa::VString& out) const;
  virtual void SetDataSourceName(const nexa::VString& /*name*/) {}
  virtual const VLayoutObjectFontSpec* GetFontSpec() const { return nullptr; }
  virtual VLayoutObjectFontSpec* GetFontSpec() { return nullptr; }
  bool HasFontSpec() const { return GetFontSpec() != nullptr; }

  // --- chains ---
  LayoutObject* GetNext() const { return next; }
  LayoutObject* GetPrevious() const { return previous; }
  LayoutObject* GetOwner() const { return owner; }
  LayoutObject* GetFirstChild() const { return firstChild; }
  LayoutObject* GetLastChild() const { return lastChild; }
  void SetFirstChild(LayoutObject* object) { firstChild = object; }
  void SetLastChild(LayoutObject* object) { lastChild = object; }
  void AppendPart(LayoutObject* part);
  // Removes a direct child from the chain and destroys it.
  void RemoveChild(LayoutObject* child);
  // Takes the list box parts out of the child chain, in order; the caller owns them.
  std::vector<LayoutObject*> DetachGridParts();
  void DeleteGridParts();

  // --- geometry ---
  virtual void SetBounds(const LegacyRect& r);
  // The rectangle the object covers on the form (objects with scroll bars add them).
  virtual LegacyRect GetBounds() const { return bounds; }
  virtual void Offset(nexa::sWORD dh, nexa::sWORD dv);
  virtual void Scale(nexa::sLONG percent);
  virtual void SetLevel(nexa::uBYTE value);
  void GetSize(nexa::sWORD& width, nexa::sWORD& height) const;
  bool HitTest(nexa::sWORD h, nexa::sWORD v) const;
  bool IntersectsRect(const LegacyRect& r) const;

  // --- drawing (at 100 %: one unit a pixel) ---
  // Saves the context's state and sets its line, fill and text colours for the object;
  // DrawContent restores it at its end (RestoreDrawingContext).
  virtual void PrepareDrawing(nexa::VGraphicContext& context);
  // Draws the object at its bounds moved by (dh, dv). A preview draws what the object shows
  // rather than the names the editor's display mode asks for. Nothing in the base.
  virtual void DrawContent(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, bool preview = false);
  void RestoreDrawingContext(nexa::VGraphicContext& context);
  // The bounds moved by the offsets, as a drawing rectangle.
  nexa::VRect GetDrawingRect(nexa::sWORD dh, nexa::sWORD dv) const;
  // The themed painter: the object's renderer kind's, else the document's background look's,
  // else the screen painter.
  GCVI_Handler* GetRenderer() const;
  // A control drawing state of that draw kind from the object's colours, variant and font.
  virtual void PrepareRenderInfo(VIObj& info, nexa::sLONG kind, const nexa::VRect& rect, const nexa::VString* data,
                                 const nexa::VString* text) const;
  // Gives the drawing state the object's font (the standard control font when automatic).
  void ApplyFontToRenderInfo(VIObj& info) const;
  // What the editor cannot show in place: the placeholder naming it (the object's name when the
  // caption is empty).
  void DrawAsPlaceholder(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv, const nexa::VString& caption);
  // --- fonts and refitting ---
  // The style sheet of that id in the document's database; null without one.
  const VStyleSheet* FindStyleSheet(nexa::sLONG id) const;
  // What a font description draws with: a style sheet's name and size, its face added to the
  // description's style; the automatic font (no name: the painters' control font) at 12 points;
  // else the description's own.
  struct ResolvedFont {
    nexa::VString name;
    nexa::sWORD size = kAutomaticFontSize;
    nexa::uWORD style = 0;
  };
  ResolvedFont ResolveFont(const VLayoutObjectFontSpec& spec) const;
  // The font the object's text is drawn with (one reference): a style sheet's, with the
  // description's style added; the automatic control font; else the description's own. The
  // size times scale when scale is not 0. The standard control font without a description.
  nexa::VFont* RetainFontFor(nexa::GReal scale) const;
  // Line height (the font's whole-pixel height + 1) and ascent of a description's font; both
  // left as they are when no font can be made.
  void ComputeTextMetrics(const VLayoutObjectFontSpec& spec, nexa::sLONG& lineHeight, nexa::sLONG& ascent) const;
  // Whole lines kept through a change of line height: the rest below a line stays.
  static nexa::sWORD RescaleHeight(nexa::sWORD oldLine, nexa::sWORD newLine, nexa::sWORD height);
  // A width or height below 1 becomes 1 (text-bearing kinds also fit the height to lines).
  virtual void ConstrainSize(nexa::sWORD& width, nexa::sWORD& height, bool fitToLines) const;
  // The bounds refitted by ConstrainSize, keeping the top-left corner.
  void ResizeBy(bool fitToLines);
  // The rectangle two points (h, v) span, normalised; a line keeps them as given, which is its
  // direction.
  virtual LegacyRect RectFromPoints(nexa::sWORD h1, nexa::sWORD v1, nexa::sWORD h2, nexa::sWORD v2) const;

  // --- drags over the object ---
  bool DragEnter() {
    dragHighlight = 1;
    return true;
  }
  void DragLeave() { dragHighlight = 0; }
  // While a drag hovers: the rectangle framed 3 pixels wide in the highlight colour.
  void DrawDragHighlight(nexa::VGraphicContext& context, const nexa::VRect& rect) const;
  // The link mark at the rectangle's top-right corner, 2 pixels down; whether there was one.
  static bool DrawLinkMark(nexa::VGraphicContext& context, const nexa::VRect& rect);

  // --- text edited in place ---
  // Whether the object has a text the user edits on the form (static texts, buttons' titles).
  virtual bool HasEditableText() const { return false; }
  virtual nexa::VString GetEditableText() const { return nexa::VString(); }
  // Stores what was edited (a static text's text, a button's title as its format).
  virtual void SetEditedText(const nexa::VString& /*text*/) {}
  // Opens the editor over the object's bounds in the view (the document's frame when null); false
  // without an editable text or a view, or when one is open already.
  bool BeginInPlaceEdit(nexa::VView* view = nullptr);
  // Closes the editor; with commit its text is stored first.
  void EndInPlaceEdit(bool commit);
  VEditInPlace* GetInPlaceEditor() const { return inPlaceEditor; }
  void GetEditSelection(nexa::sLONG& start, nexa::sLONG& end) const;
  void SetEditSelection(nexa::sLONG start, nexa::sLONG end);
  void SetEditText(const nexa::VString& text);  // the whole text selected afterwards
  void EditSelectAll();
  bool EditCut();
  bool EditCopy();
  bool EditPaste();
  bool EditClear();
  bool EditCanUndo() const;
  bool EditCanRedo() const;
  bool EditUndo();
  bool EditRedo();

  // --- selection knobs and badges (the form editor's, at 100 %) ---
  // The knobs the object offers (a knob mask; 255 all eight).
  virtual nexa::uLONG GetAllowedKnobs() const { return 255; }
  // The resize knobs around a selected object (the building knobs while it is open for
  // building); nothing for an object that is not selected.
  void DrawResizeKnobs(nexa::VGraphicContext& context, nexa::sWORD dh, nexa::sWORD dv) const;
  // The knob's number (1 to 8) under the point, 0 for none.
  nexa::sLONG HitResizeKnob(nexa::sWORD h, nexa::sWORD v) const;
  // Where the next badge goes: badges stand one beside the other from the object's top-left
  // corner, each moving the horizontal position on by its width.
  struct BadgePosition {
    nexa::sLONG h = 0;
    nexa::sLONG v = 0;
  };
  // The badges the options ask for (0x8 resizing, 0x10 level, 0x100 localized text, 0x200
  // expression text here; 0x1 object method, 0x2 help tip, 0x4 entry order, 0x80 entry filter,
  // 0x40 style sheet after them for objects with data entry).
  virtual void DrawDesignDecorations(nexa::VGraphicContext& context, const LegacyRect& r, BadgePosition& position,
                                     nexa::uLONG options);
  // Draws badge picture number (428 to 447) at the position, with a number on it when given;
  // whether there was a picture.
  static bool DrawBadge(nexa::VGraphicContext& context, nexa::sLONG number, const LegacyRect& r,
                        BadgePosition& position, const nexa::VString* label = nullptr);
  // The object's place in the entry order on a badge, when it takes part in it.
  void DrawEntryOrderBadge(nexa::VGraphicContext& context, const LegacyRect& r, BadgePosition& position) const;
  // The badge of the resize flags (0 for none).
  nexa::sLONG GetResizingBadgeNumber() const;

  // A page of the document is shown or hidden (0 page 0, -1 the current page); objects with
  // views of their own attach or detach them. Nothing in the base; groups pass it on.
  virtual void AttachToView(nexa::sLONG /*page*/) {}
  virtual void DetachFromView(nexa::sLONG /*page*/) {}

  // --- name ---
  const nexa::VString& GetName() const { return name; }
  virtual void SetName(const nexa::VString& text);
  void SetNameFromPString(const nexa::uBYTE* pstring);
  void GetNameAsPString(nexa::uBYTE* buffer32) const;
  // The kind's default name (through the document), when the object has none.
  void AssignDefaultName(nexa::sLONG kind);

  // --- look ---
  void SetRendererKind(nexa::sWORD kind);
  // For the readers: 0, 6 and 7 are kept, anything else is 6; the style variant stays.
  void SetRendererKindChecked(nexa::sLONG kind);
  // For the readers of a record that starts with the object's rectangle, its name, its renderer
  // kind and its style variant: the name and the look taken, the rectangle read.
  LegacyRect ReadRectNameAndLook(LayoutChunkReader& chunk);
  void CopyDrawingSpec(const VLayoutObjectDrawingSpec& spec) { drawingSpec = spec; }
  void CopyAttributesFrom(const LayoutObject* source);
  // A new object takes the attributes of the given object (its kind's default object in the
  // editor); nothing without one.
  virtual void ApplyKindDefaults(const LayoutObject* source) { CopyAttributesFrom(source); }
  void NoteStructureEdit();

  VLayoutDocument* GetDocument() const { return document; }
  void SetDocument(VLayoutDocument* d) { document = d; }

  // Fields of every kind (the stored formats refer to them by these names).
  LayoutObject* next = nullptr;
  LayoutObject* previous = nullptr;
  LayoutObject* owner = nullptr;
  nexa::sWORD rendererKind = 0;   // 0 (the document's painter), 6 or 7
  nexa::sWORD styleVariant = 0;
  nexa::uBYTE resizeFlags = 0;    // 1 grow horizontally, 2 move horizontally, 4 grow vertically, 8 move vertically
  nexa::VString name;             // at most 31 characters, unique within the document
  VLayoutDocument* document = nullptr;
  nexa::uBYTE level = 0;          // 0..9
  nexa::uBYTE selected = 0;
  nexa::uBYTE createdInUserMode = 0;  // made by the end user in the user form editor
  nexa::uBYTE option466 = 0;
  nexa::uBYTE localizedTextMark = 0;
  nexa::uBYTE expressionTextMark = 0;
  nexa::uBYTE openForBuilding = 0;
  nexa::uBYTE flag180 = 0;
  nexa::uBYTE flag590 = 0;
  nexa::uBYTE allThemesEditable = 0;
  CThemesEditable themesEditable;
  LayoutObject* firstChild = nullptr;
  LayoutObject* lastChild = nullptr;
  LegacyRect bounds;
  VLayoutObjectDrawingSpec drawingSpec;
  VEditInPlace* inPlaceEditor = nullptr;  // retained while the object's text is edited in place
  nexa::sWORD dragHighlight = 0;          // 1 while a drag hovers over the object

 protected:
  // The members every runtime record takes from its object.
  void FillRecordCommon(VObjectRecord& record) const;
  // Bounds, name, renderer kind, style variant, then while bytes are left resize flags, level,
  // option466, flag180 and the last byte (allThemesEditable or flag590): drawing objects and
  // groups begin their chunk this way.
  void ReadBaseFields(LayoutChunkReader& chunk, nexa::uBYTE* lastByte);
  void WriteBaseFields(LayoutChunkWriter& chunk, nexa::uBYTE lastByte) const;
};

// The font rows every text-bearing object answers alike (230 style sheet or automatic, 231 name,
// 232 size, 233-235 bold, italic, underline, 237 justification menu); false for other ids.
bool GetFontPropertyValue(const VLayoutObjectFontSpec& spec, nexa::sLONG id, PropertyDisplayer& value);

// The property list's sets of the property ids that apply to each object type, read from the
// application's resources when the form editor starts; null for a type without a set.
const std::vector<nexa::sLONG>* GetPropertyApplicability(nexa::sLONG objectType);
void SetPropertyApplicability(nexa::sLONG objectType, std::vector<nexa::sLONG> ids);

// The defaults a new object takes and a layout stores: the form editor's current drawing and
// font descriptions.
const VLayoutObjectDrawingSpec& GetDefaultDrawingSpec();
const VLayoutObjectFontSpec& GetDefaultFontSpec();
// A look chosen with nothing selected: what objects made afterwards take.
void SetDefaultDrawingSpec(const VLayoutObjectDrawingSpec& spec);
void SetDefaultFontSpec(const VLayoutObjectFontSpec& spec);
