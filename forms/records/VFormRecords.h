#pragma once
// The form definition the runtime shows: one form record (kind 17) with, per page, the first
// and last of a chain of object records, one record per form object. The records keep the
// members of the loaded records in their order as native fields; each owns what it points to,
// the form object built for it included.
#include <memory>
#include <vector>

#include "design/specs/VEntryAttributes.h"
#include "design/specs/VLayoutObjectDrawingSpec.h"
#include "design/specs/VLayoutObjectFontSpec.h"
#include "design/specs/VTipRef.h"
#include "legacy/compat/LegacyRect.h"
#include "legacy/compat/VDragDropSettings.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VValueBag.h"

// Object record kinds (the object type byte the factory reads).
enum : nexa::uBYTE {
  kRecordRect = 2,
  kRecordRoundRect = 3,
  kRecordOval = 4,
  kRecordStaticText = 5,
  kRecordLine = 6,
  kRecordActive = 9,
  kRecordPicture = 10,
  kRecordSubform = 11,
  kRecordForm = 17,
  kRecordGroup = 18,
  kRecordMatrix = 19,
  kRecordGroupBox = 20,
  kRecordLibraryPicture = 21,
  kRecordListBox = 22,
  kRecordWebArea = 23,
  kRecordComponentArea = 24,
};

// The default event masks of a new object's method: legacy events flag 0 or set.
constexpr nexa::uLONG8 kDefaultObjectEventMask = 0x9801F0;
constexpr nexa::uLONG8 kDefaultObjectEventMaskWithEvents = 0x9801FA;
// The event mask of a new form record (events 0 to 13, 16, 18 to 21, 23 and 25 to 28).
constexpr nexa::uLONG8 kDefaultFormRecordEventMask = 0x1EBD3FFF;

// An owned object that a copy of its holder copies too.
template <class T>
class OwnedCopy : public std::unique_ptr<T> {
 public:
  OwnedCopy() = default;
  OwnedCopy(std::unique_ptr<T>&& p) : std::unique_ptr<T>(std::move(p)) {}
  OwnedCopy(const OwnedCopy& o) : std::unique_ptr<T>(o ? new T(*o) : nullptr) {}
  OwnedCopy(OwnedCopy&&) noexcept = default;
  OwnedCopy& operator=(const OwnedCopy& o) {
    if (this != &o) this->reset(o ? new T(*o) : nullptr);
    return *this;
  }
  OwnedCopy& operator=(OwnedCopy&&) noexcept = default;
  OwnedCopy& operator=(std::unique_ptr<T>&& p) {
    std::unique_ptr<T>::operator=(std::move(p));
    return *this;
  }
};

// The common header. The object built for the record (the form objects' factory) is owned.
class VObjectRecord {
 public:
  explicit VObjectRecord(nexa::uBYTE kind) : kind(kind) {}
  virtual ~VObjectRecord();
  VObjectRecord& operator=(const VObjectRecord&) = delete;

  VObjectRecord* next = nullptr;
  nexa::VObject* object = nullptr;  // owned
  nexa::uBYTE kind;
  nexa::uBYTE resizeFlags = 0;      // how the object follows the form's resizing
  nexa::uBYTE option466 = 0;
  nexa::sWORD originTable = 0;      // set for objects merged from an inherited form
  nexa::sLONG originEntry = 0;
  nexa::uBYTE flags = 0;            // bit 1: flag180 (left out of the drawing passes)
  nexa::VString name;
  LegacyRect bounds;
  nexa::sWORD borderStyle = 0;     // 0 none; 1 to 7 the frame drawn around the object
  // The themed look: a painter is used when either is not 0.
  nexa::sWORD rendererKind = 0;
  nexa::sWORD styleVariant = 0;
  bool HasPainter() const { return rendererKind != 0 || styleVariant != 0; }

 protected:
  // Copies of records (duplicated objects) are chained and built apart: neither the chain
  // link nor the object is copied.
  VObjectRecord(const VObjectRecord& other);
};

// Rectangles, rounded rectangles, ovals, lines and matrices (kinds 2, 3, 4, 6, 19).
class VShapeRecord : public VObjectRecord {
 public:
  using VObjectRecord::VObjectRecord;
  VLayoutObjectDrawingSpec drawing;
  // Bit 0: the line rises from left to right; bit 1 swaps its left and right ends, bit 2 its
  // top and bottom ends (each swap turns the diagonal the other way).
  nexa::uBYTE lineDirection = 0;
  bool IsRisingLine() const { return ((lineDirection ^ (lineDirection >> 1) ^ (lineDirection >> 2)) & 1) != 0; }
  nexa::sWORD rowCount = 0;    // matrices
  nexa::sWORD columnCount = 0;
};

// Static texts (5) and group boxes (20).
class VStaticTextRecord : public VObjectRecord {
 public:
  using VObjectRecord::VObjectRecord;
  VLayoutObjectDrawingSpec drawing;
  VLayoutObjectFontSpec font;
  nexa::VString text;
  nexa::sWORD orientation = 0;
};

// Pictures held by the form (10) or taken from the picture library (21).
class VStaticPictureRecord : public VObjectRecord {
 public:
  using VObjectRecord::VObjectRecord;
  std::shared_ptr<const std::vector<nexa::uBYTE>> picture;  // the picture's stored bytes
  nexa::uBYTE transparent = 0;
  nexa::uBYTE displayFormat = 0;
  nexa::sWORD pictureNumber = 0;
  nexa::VString referenceText;
  nexa::sLONG uniqueNumber = 0;
  nexa::uBYTE pictureOption = 0;
};

class VSubformRecord : public VObjectRecord {
 public:
  using VObjectRecord::VObjectRecord;
  nexa::uWORD subformFlags = 0;
  nexa::sWORD tableReference = 0;  // -N table N; N the subtable of field N of the form's table
  nexa::uBYTE doubleClickAction = 0;
  nexa::uBYTE secondAction = 0;
  nexa::uBYTE selectionMode = 0;
  nexa::VString detailFormName;
  nexa::VString listFormName;
  nexa::sLONG methodID = 0;
  nexa::uLONG8 eventMask = 0;
  nexa::uBYTE valueType = 0;
  nexa::VString variableName;
  // A page subform shows a project form; a list subform lists the records of a table.
  bool IsPageSubform() const { return (subformFlags & 0x80) != 0; }
  nexa::sWORD GetSubtableField() const { return tableReference > 0 ? tableReference : 0; }
  const nexa::VString& GetFormName() const { return listFormName.IsEmpty() ? detailFormName : listFormName; }
};

class VObjectGroupRecord : public VObjectRecord {
 public:
  using VObjectRecord::VObjectRecord;
  ~VObjectGroupRecord() override;
  VObjectGroupRecord(const VObjectGroupRecord&) = delete;
  VObjectRecord* members = nullptr;  // a chain of its own (groups made at run time); owned
};

// Active objects (9): variables and every control kind, and fields.
class VActiveObjectRecord : public VObjectRecord {
 public:
  using VObjectRecord::VObjectRecord;
  VLayoutObjectFontSpec font;
  VLayoutObjectDrawingSpec drawing;
  OwnedCopy<VDragDropSettings> dragDrop;
  VTipRef helpTip;
  nexa::VString entryFilter;
  nexa::VString text274;
  nexa::uLONG8 eventMask = 0;
  nexa::sLONG methodID = 0;
  nexa::uBYTE justification = 0;
  nexa::uBYTE flag247 = 0, flag255 = 0, flag248 = 0;
  nexa::uBYTE notEnterableByte = 0;  // the byte of property 260, or not a text variable
  nexa::uBYTE flag515 = 0, flag516 = 0, flag522 = 0, flag559 = 0, flag558 = 0, flag560 = 0, flag523 = 0;
  nexa::uBYTE value542 = 0, value543 = 0, value562 = 0;
  nexa::uBYTE transparent = 0;
  nexa::uBYTE option527 = 0;
  nexa::sLONG value283 = 0;
  OwnedCopy<VEntryAttributes> entryAttributes;
  nexa::VString variableName;
  nexa::uBYTE dataKind = 0;
  nexa::uBYTE controlKind = 0;  // the display type
  nexa::uBYTE actionCode = 0;
  nexa::VString shortcutText;
  nexa::uLONG shortcutKeyCode = 0;
  nexa::uWORD shortcutModifiers = 0;
  nexa::uBYTE reservedFlag = 0;
  nexa::uBYTE listOption = 0;  // byte 137
  nexa::uBYTE splitterOption = 0;
  nexa::uBYTE checkBoxOption = 0;
  nexa::VString defaultValuesText;
  std::vector<nexa::uBYTE> defaultValuesData;  // a plug-in area's own data
  nexa::sWORD rotation = 0;
  nexa::VString text589;
  nexa::uBYTE flag596 = 0;
  nexa::uBYTE multiStyle = 0;  // the text is styled (multi-style) text
  nexa::uBYTE variablePrintFrame = 0;  // printed, the height follows the text
  nexa::uBYTE format[256] = {0};  // Pascal string, legacy character set
  VObjectRecord* groupRecord = nullptr;  // radio button groups; not owned
  std::vector<nexa::uBYTE> calculationTokens;  // the expression of a variable that is not a single variable
  // Fields: the table (0 the form's own) and the field, and the reference text [Table]Field.
  nexa::sWORD tableNumber = 0;
  nexa::sWORD fieldNumber = 0;
  nexa::VString fieldReference;
  nexa::uBYTE pictureOption = 0;
  bool IsField() const { return fieldNumber > 0; }
};

class VListBoxRecord : public VObjectRecord {
 public:
  using VObjectRecord::VObjectRecord;
  nexa::VString dataSourceName;
  nexa::uBYTE dataSourceKind = 0;
  nexa::sLONG methodID = 0;
  nexa::uLONG8 eventMask = 0;
  nexa::sLONG value283 = 0;
  nexa::uBYTE flag255 = 0;
  OwnedCopy<VDragDropSettings> dragDrop;
  nexa::VRefPtr<nexa::VValueBag> bag;  // the list box and its grid view
  nexa::uBYTE listKind = 34;           // 34 array list box, 35 selection list box
  nexa::sLONG groupNumber = -1;
  VListBoxRecord* scrollLink = nullptr;  // not owned
  bool scrollBar = true;
  bool grouped = false;
  nexa::uBYTE byte85 = 0;
  nexa::sLONG long86 = 0;
};

// Areas of a component of the program or of a plug-in (24), web areas among them.
class VComponentAreaRecord : public VObjectRecord {
 public:
  using VObjectRecord::VObjectRecord;
  nexa::VString variableName;
  nexa::VString kindName;  // "!webv", "!webk" or a plug-in area kind
  nexa::VRefPtr<nexa::VValueBag> settings;
  VLayoutObjectDrawingSpec drawing;
  nexa::uLONG8 eventMask = 0;
  nexa::sLONG methodID = 0;
  nexa::sLONG value283 = 0;
  nexa::uBYTE flag523 = 0;
};

// The form record.
class VFormRecord : public VObjectRecord {
 public:
  VFormRecord();
  VFormRecord(const VFormRecord&) = delete;
  struct Page {
    VObjectRecord* first = nullptr;
    VObjectRecord* last = nullptr;
  };
  std::vector<Page> pages;  // 0 .. last page index
  nexa::sWORD GetLastPageIndex() const { return nexa::sWORD(pages.size()) - 1; }

  nexa::uLONG8 eventMask = kDefaultFormRecordEventMask;
  nexa::uBYTE options[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};  // option1 .. option9 (0 or 1)
  nexa::sLONG modificationCount = 0;
  nexa::sWORD widthProperty = -1;   // positive: the width; else a margin around the objects
  nexa::sWORD heightProperty = -1;
  nexa::VString sizeAnchorName;     // the object whose corner sets the size
  nexa::VString secondText;
  nexa::sWORD minWidth = 0, maxWidth = 32767, minHeight = 0, maxHeight = 32767;
  // The user may resize the form's window; when not, the limits above are not applied. The
  // fixed bytes keep one direction at the form's size.
  nexa::uBYTE resizable = 0;
  nexa::uBYTE fixedWidth = 0, fixedHeight = 0;
  // Changes with the form's layout: a window geometry saved for another layout is not applied.
  nexa::uLONG geometryStamp = 0;
  nexa::uBYTE saveObjectGeometry = 0;  // the saved geometry keeps the objects' state too
  nexa::sWORD styleIndex = 0;       // the background painter
  nexa::sWORD inheritedTable = 0;
  nexa::VString inheritedName;      // at most 31 characters
  // The menu bar number the form shows in front; 0 none, negative: a bar that is not the form's
  // own (its items run as the process's).
  nexa::sLONG menuBar = 0;
};

// The size a form is shown at in one direction: a positive property is the size, otherwise its
// negation is a margin past the objects' extent.
inline nexa::sLONG FormSizeFromProperty(nexa::sWORD property, nexa::sLONG extent) {
  return property > 0 ? property : extent - property;
}
// A form's window is never smaller than this.
constexpr nexa::sLONG kFormWindowMinWidth = 120, kFormWindowMinHeight = 40;

// Creators (Part of the form runtime); the caller chains the record into a page.
VShapeRecord* NewShapeRecord(nexa::uBYTE kind);
VStaticTextRecord* NewStaticTextRecord(nexa::uBYTE kind = kRecordStaticText);
VActiveObjectRecord* NewActiveObjectRecord();
VStaticPictureRecord* NewStaticPictureRecord(nexa::uBYTE kind = kRecordPicture);
VSubformRecord* NewSubformRecord();
VFormRecord* NewFormRecord();
VObjectGroupRecord* NewObjectGroupRecord();
VListBoxRecord* NewListBoxRecord();
VComponentAreaRecord* NewComponentAreaRecord();

// A copy of an object record and what it owns (an object group's members and a form record are
// not copied: null). Neither the chain link nor the object is copied.
VObjectRecord* CopyObjectRecord(const VObjectRecord& record);
// Disposes a record with what it owns; null is accepted.
void DisposeObjectRecord(VObjectRecord* record);
// Page 0's chain ends at its own last record, or, for another page, continues with that page's
// chain; the first record of page 0 (or of the page when page 0 is empty) is answered.
VObjectRecord* GetPageObjects(VFormRecord* definition, nexa::sLONG page);
// Disposes every record of every page once (page 0 unchained first when asked) and the form
// record; the variable is cleared.
void DisposeFormDefinition(VFormRecord*& definition, bool unchainPageZero);
// Appends a record to a page's chain.
void AppendRecordToPage(VFormRecord& definition, nexa::sLONG page, VObjectRecord* record);
