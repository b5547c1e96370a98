#pragma once
// What the label editor does to the label document, apart from its dialog: the sheet's values
// and the label size that follows from them, the zoom of the editing area, new texts and field
// lists, the tools that align, centre, distribute, reorder and duplicate the selection, deleting,
// and the conversion of the older fixed-size label record. Measuring texts and naming fields
// need the program (fonts, the structure): the caller hands them in.
#include <functional>
#include <vector>

#include "reports/labels/LabelDocument.h"

struct LabelEditorServices {
  // The line height of the element's font: ascent + descent + leading + 2.
  std::function<nexa::sWORD(const LabelElement&)> lineHeight;
  // The width of a Mac-charset text in the element's font.
  std::function<nexa::sWORD(const LabelElement&, const std::vector<nexa::uBYTE>&)> textWidth;
  // The editor's text of a field list ("[Table]Field", "+" or a carriage return between them).
  std::function<std::vector<nexa::uBYTE>(const LabelElement&)> fieldListText;
  // The value type of a field; -1 when the field does not exist.
  std::function<nexa::sWORD(nexa::sWORD table, nexa::sWORD field)> fieldType;
};

// Modifier keys of the tools and of adding fields.
constexpr nexa::uLONG kLabelShift = 1, kLabelOption = 2, kLabelCommand = 4;

// --- the sheet ---
// Which value of the layout page changes.
enum class LabelLayoutValue {
  kRows, kColumns, kTopMargin, kLeftMargin, kBottomOrHeight, kRightOrWidth, kHorizontalGap, kVerticalGap
};
// Stores the value (rows and columns kept within 1 to 25), keeps the first label on the sheet,
// marks the preview for redrawing and the layout as changed; with autoResize the label size
// follows. False when rows or columns were asked outside 1 to 25 (nothing changed then).
bool SetLabelLayoutValue(LabelDocument& document, LabelLayoutValue which, nexa::sLONG value, bool autoResize);
// The label size from the paper, the margins, the gaps, rows and columns.
void RecomputeLabelSize(LabelDocument& document);
// The first label made the one of that number in fill order (1 to rows x columns); false when
// it is off the sheet or already that one.
bool ChooseFirstLabel(LabelDocument& document, nexa::sLONG number);

// --- the editing area ---
// The label frame fitted into the editing area: zoom 1 and centred when the label fits, else the
// zoom that shows it whole, centred along the other side. Without an area the frame is the label
// at (0, 0).
void FitLabelFrame(LabelDocument& document);
QzLabelRect ZoomRect(const LabelDocument& document, const QzLabelRect& rect);
QzLabelRect UnzoomRect(const LabelDocument& document, const QzLabelRect& rect);
// The topmost element whose zoomed bounds hold the point; 0 when none.
nexa::sWORD HitLabelElement(const LabelDocument& document, nexa::sWORD v, nexa::sWORD h);
void SelectAllLabelElements(LabelDocument& document, bool selected);
nexa::sWORD CountSelectedLabelElements(const LabelDocument& document);

// --- the mouse (points of the editing area, zoomed) ---
// A selected element's handle at the point, in element order: the element's number and its
// corner (0 top left, 1 top right, 2 bottom left, 3 bottom right); 0 when none.
constexpr nexa::sWORD kLabelHandleReach = 3;
nexa::sWORD HitLabelHandle(const LabelDocument& document, nexa::sWORD v, nexa::sWORD h, nexa::sWORD* outCorner);
// A shape of tool 2 (rectangle), 3 (rounded rectangle), 4 (oval) or 5 (line) dragged from the
// first point to the second, stored unzoomed with the attributes given; a line's direction
// follows the drag (0 down to the right, 1 up to the right, 2 vertical, 3 horizontal, a vertical
// or horizontal one at least 3 points across); with kLabelShift a shape is square and a line
// level. It becomes the only selection and the tool returns to 1. False, nothing added, for
// another tool, a drag of less than 2 points either way, or past 500 elements.
bool NewShapeElement(LabelDocument& document, nexa::sWORD tool, nexa::sWORD v0, nexa::sWORD h0, nexa::sWORD v1,
                     nexa::sWORD h1, const LabelElement& attributes, nexa::uLONG modifiers);
// The element's corner follows the point, the opposite one fixed, the rectangle stored unzoomed;
// a line's direction is taken again from its two ends.
void ResizeLabelElement(LabelDocument& document, nexa::sWORD element, nexa::sWORD corner, nexa::sWORD v, nexa::sWORD h);
// The bottom right handle with the Command key: a text or field list made as high as its lines,
// a picture its natural size (its frame); false for other elements (nothing changes).
bool FitLabelElement(LabelDocument& document, nexa::sWORD element, const LabelEditorServices& services);
// The elements the dragged rectangle touches (with kLabelOption: those wholly inside it) become
// the selection.
void SelectLabelElementsIn(LabelDocument& document, nexa::sWORD v0, nexa::sWORD h0, nexa::sWORD v1, nexa::sWORD h1,
                           nexa::uLONG modifiers);
// A picture (QuickDraw picture bytes) at its natural size, its bottom left 10 points in from the
// editing area's bottom left corner; the only selection. False past 500 elements or for no bytes.
bool NewPictureElement(LabelDocument& document, const std::vector<nexa::uBYTE>& picture, nexa::sWORD width,
                       nexa::sWORD height);

// --- new elements (false, nothing added, past 500 elements) ---
// The attributes a new element takes from the editor's controls.
LabelElement LabelElementFromAttributes(const LabelElement& attributes);
// A text one line high and as wide as its text, at the point (top, left), or 10 points in from
// the editing area's bottom-left corner when the point is (-1, -1). Becomes the only selection.
bool NewTextElement(LabelDocument& document, const std::vector<nexa::uBYTE>& text, const LabelElement& attributes,
                    nexa::sWORD top, nexa::sWORD left, const LabelEditorServices& services);
// A field appended to element target (0: a new field list at the point, as for a text). With
// kLabelShift the field starts a new line of an existing list. widthFactor: 1.2 in the editor,
// 3 when converting older records.
bool AddFieldToElement(LabelDocument& document, nexa::sWORD target, nexa::sWORD top, nexa::sWORD left,
                       nexa::sWORD table, nexa::sWORD field, nexa::sWORD fieldType, const LabelElement& attributes,
                       nexa::uLONG modifiers, const LabelEditorServices& services, double widthFactor = 1.2);
// Whether a field of that type may be dropped at all, and whether it joins the field list it is
// dropped on (else a new list is made).
bool CanDropLabelField(nexa::sWORD fieldType);
bool JoinsLabelFieldList(const LabelElement& target);

// --- the selection ---
// Backspace: every selected element goes, except that a field list of several fields loses its
// last one. The last deleted element's attributes are kept in the scratch entry.
void DeleteSelectedLabelElements(LabelDocument& document, bool backspace, const LabelEditorServices& services);
// Tools 6 to 16 of the tool bar on the selection; false when the tool changed nothing.
bool ApplyLabelTool(LabelDocument& document, nexa::sWORD tool, nexa::uLONG modifiers);
// An attribute of the editor's controls given to every selected element: 1 foreground colour,
// 2 background colour (with kLabelShift only the frame's), 3 line width, 4 frame pattern, 5 fill
// pattern (patternNone: the "none" pattern, which makes its colour negative), and on texts and
// field lists only 6 size, 7 font, 8 justification, 9 style, 10 format. A new size, font or style
// makes the element as high as its lines. False when no element changed.
bool ApplyLabelAttribute(LabelDocument& document, nexa::sWORD attribute, const LabelElement& values, bool patternNone,
                         nexa::uLONG modifiers, const LabelEditorServices& services);
// Moves the selection (in label points).
void MoveSelectedLabelElements(LabelDocument& document, nexa::sWORD dv, nexa::sWORD dh);

// --- the keyboard of the editing area ---
// Keys as the area takes them: characters as themselves, and these.
constexpr nexa::uWORD kLabelKeyBackspace = 8, kLabelKeyTab = 9, kLabelKeyReturn = 13, kLabelKeyLeft = 28,
                      kLabelKeyRight = 29, kLabelKeyUp = 30, kLabelKeyDown = 31, kLabelKeyDelete = 127;
enum class LabelKeyResult {
  kChanged,    // the document changed (an undo copy was taken first): draw it again
  kUnchanged,  // nothing to do (no selection, a character)
  kToDialog,   // Tab, Return, Command-X: the dialog handles the key
  kPaste,      // Command-V: the caller pastes the clipboard (the undo copy is taken)
  kRefused,    // a control key the area does not take
  kBeep        // the change would make an element less than 2 points across: nothing changed
};
// A key in the editing area. Backspace deletes the selection (a field list of several fields
// loses its last one), Delete deletes it; arrows move it by 1 point (10 with kLabelCommand), with
// kLabelOption they move its right or bottom edge instead; Command-0 to Command-9 put a rectangle
// of the attributes given, enclosing the selection outset by the digit, behind its first element;
// Command-A selects everything, Command-D duplicates. undo receives the copy taken before a change.
LabelKeyResult LabelAreaKey(LabelDocument& document, nexa::uWORD key, nexa::uLONG modifiers,
                            const LabelElement& attributes, const LabelEditorServices& services,
                            std::vector<nexa::uBYTE>& undo);

// --- the older label record (exactly 978 or 986 bytes, big-endian) ---
constexpr size_t kLegacyLabelShortSize = 978, kLegacyLabelSize = 986;
struct LegacyLabelRecord {
  nexa::sWORD lines = 0, printSettingsFlag = 0, reservedValue = 0;
  std::vector<nexa::uBYTE> printRecord;  // 120 bytes as stored
  nexa::sWORD leftMargin = 0, rightMargin = 0, bottomMargin = 0, topMargin = 0, rows = 7, columns = 3;
  // Per line its (table, field) pairs.
  std::vector<std::vector<std::pair<nexa::sWORD, nexa::sWORD>>> fields;
  nexa::sWORD font = 1, size = 9, labelsPerRecord = 1;
  nexa::uBYTE style = 0;
};
// False for any other size. Counts past the record's room (lines above 20, fields above 10) are
// cut to it; nothing is read past the record.
bool ParseLegacyLabelRecord(const std::vector<nexa::uBYTE>& bytes, LegacyLabelRecord& out);
// The document's layout and elements replaced by the record's. printRecord: the record's print
// settings in the machine's order (already validated); empty keeps the document's.
void ImportLegacyLabelRecord(LabelDocument& document, const LegacyLabelRecord& record,
                             const std::vector<nexa::uBYTE>& printRecord, const LabelEditorServices& services);
