#pragma once
// The look of a generated form. The sample knows what goes on the form (its table, field
// groups, options, buttons, style set and kind); its decorator, chosen by the sample's style
// number, decides how it looks and where things go: bands and frames, the title, fields and
// labels, group boxes, the button bar and the list form's row. Objects are made into the
// sample's layout document and handed back as chains (LayoutChains.h), which the sample's
// builders put onto pages.
#include <utility>
#include <vector>

#include "design/formwizard/VWordArray.h"
#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class AFormSample;
class FieldObject;
class GroupBoxObj;
class LayoutObject;
class TextObject;
class VarObject;

// Options of a sample (record word 3) that the decorators read.
enum : nexa::uWORD {
  kOptionLabelColon = 0x0001,
  kOptionTime = 0x0002,
  kOptionDate = 0x0004,
  kOptionBandPicture = 0x0008,
  kOptionLabelColumn = 0x0010,
  kOptionDynamicNames = 0x0020,
  kOptionPages = 0x0200,
  kOptionPageNumber = 0x0400,
  kOptionPicture = 0x0800,
  kOptionTitle = 0x1000,
  kOptionRecordNumber = 0x2000,
  kOptionLabelsAbove = 0x4000,
  kOptionLabelsLeft = 0x8000,
};

struct PageSpacing {
  nexa::sWORD row, label, column, hMargin, vMargin;
};
// Label row to field row, column gap, header line to field row, below the field row, left
// margin, above the label row.
struct ListSpacing {
  nexa::sWORD labelToField, column, headerToField, belowFields, margin, aboveLabels;
};

class AFormDecorator : public nexa::VObject {
 public:
  ~AFormDecorator() override = default;

  // --- what each style gives ---
  virtual nexa::sWORD GetStyleNumber() const = 0;
  // A field measured for a page form, of the width and height given (1000 each for 0).
  virtual FieldObject* MakeFieldObject(nexa::sWORD table, nexa::sWORD field, bool enterable, nexa::sWORD height,
                                       nexa::sWORD width, nexa::sWORD style);
  // One field group in a free rectangle of a page form, in a group box when it is named: true
  // when every field of it was placed (from ioNext on, which moves past the placed ones).
  virtual bool PlaceFieldGroup(const LegacyRect& r, nexa::sLONG group, nexa::sLONG& ioNext, LayoutObject*& outFirst,
                               LayoutObject*& outDecoration);
  // The field and label of one list column; true when the group has no further field.
  virtual bool PlaceListColumn(const LegacyRect& r, nexa::sLONG group, nexa::sLONG& ioField, LayoutObject*& outField,
                               LayoutObject*& outLabel);
  // The sample's own object in the rectangle (a page form's subform); outNone when it has none.
  virtual LayoutObject* MakeSampleObject(const LegacyRect& r, bool& outNone);
  // The page's frame objects (first object) and the rectangle left for the fields.
  virtual LayoutObject* BuildPageFrame(const LegacyRect& page, LegacyRect& outFree);
  // What a list form needs beside its columns.
  virtual nexa::sWORD GetListWidthSpacing(nexa::sLONG count);
  // The preferred, minimum and maximum widths of a column (field -1: a named group as one).
  virtual void GetColumnWidths(nexa::sLONG group, nexa::sLONG field, nexa::sWORD& outPreferred, nexa::sWORD& outMinimum,
                               nexa::sWORD& outMaximum);
  // The list form's objects for the row width and column widths; sets the sample's markers.
  virtual LayoutObject* BuildListForm(nexa::sLONG width, const VWordArray& widths) = 0;
  // The button bar in the rectangle (none for print forms, or without buttons); its placement.
  virtual LayoutObject* MakeButtonBar(const LegacyRect& r, bool storeFreeRoom, nexa::sWORD& outPlacement);
  virtual TextObject* MakeObjectCaption(LayoutObject* /*object*/, const nexa::VString& /*text*/) { return nullptr; }
  // Between a group box and its fields (top, left, bottom, right).
  virtual LegacyRect GetGroupMargins() const { return LegacyRect{20, 10, 10, 10}; }
  virtual nexa::sWORD GetButtonBarMinWidth();
  virtual void PlaceLabelAndField(LayoutObject* /*label*/, LayoutObject* /*field*/, const LegacyRect& /*r*/,
                                  nexa::sWORD /*gap*/, bool /*labels*/) {}
  // The document's window offsets for the form's kind.
  virtual void GetWindowOffsets(nexa::sWORD& outFirst, nexa::sWORD& outSecond);
  virtual LayoutObject* DecorateFieldGroup(const LegacyRect& /*r*/, LayoutObject* /*labels*/, LayoutObject* /*fields*/) {
    return nullptr;
  }
  virtual LayoutObject* DecorateList(nexa::sWORD /*innerTop*/, const VWordArray& /*edges*/, const LegacyRect& /*slot*/,
                                     LayoutObject* /*bar*/, LayoutObject* /*labels*/, LayoutObject* /*fields*/) {
    return nullptr;
  }
  virtual PageSpacing GetPageSpacing() const { return {10, 5, 10, 5, 5}; }
  virtual ListSpacing GetListSpacing() const { return {10, 9, 4, 4, 5, 5}; }

  // --- the decorator's state ---
  void SetOwner(AFormSample* sample, bool preview) {
    fSample = sample;
    fPreview = preview;
  }
  AFormSample* GetSample() const { return fSample; }
  bool IsPreview() const { return fPreview; }
  nexa::sWORD GetButtonsLeftOver() const { return fButtonsLeftOver; }
  bool IsSecondPass() const { return fSecondPass; }
  void SetSecondPass(bool on) { fSecondPass = on; }
  nexa::sWORD GetObjectCount() const { return fObjectCount; }
  // The room beside a button bar: rows leave height, columns width (32767: no limit; 0 when
  // buttons were left over).
  void StoreFreeRoom(const LegacyRect& r, LayoutObject* bar, nexa::sWORD placement);
  void GetFreeRoom(nexa::sLONG& outWidth, nexa::sLONG& outHeight) const {
    outWidth = fFreeWidth;
    outHeight = fFreeHeight;
  }
  // A screen sample with buttons: the set's placement (1-12).
  bool HasButtons(nexa::sWORD* outPlacement = nullptr) const;
  // The object's drawing completed, counted, and named by its kind with the count.
  void NameGeneratedObject(LayoutObject& object);

  // --- the sample's kind and options ---
  nexa::sLONG GetKind() const;
  bool IsPrintKind() const { return GetKind() == 3 || GetKind() == 4; }
  bool IsListKind() const { return GetKind() == 2 || GetKind() == 4; }
  bool HasOption(nexa::uWORD option) const;
  bool LabelsShown() const { return HasOption(kOptionLabelsAbove) || HasOption(kOptionLabelsLeft); }
  nexa::sWORD GetGroupStyleForKind() const;
  nexa::sWORD GetTitleStyleForKind() const;
  nexa::sWORD GetButtonStyleForKind() const;

  // --- object makers (each names what it makes; none for an empty rectangle where noted) ---
  LayoutObject* MakeFrameRect(const LegacyRect& r, nexa::sWORD border);
  LayoutObject* MakeLine(nexa::sWORD top, nexa::sWORD left, nexa::sWORD width, nexa::sWORD height, nexa::sWORD colour);
  LayoutObject* MakeFilledRect(const LegacyRect& r, nexa::sWORD colour, bool framed);
  // A picture of the program's resources by path; none when it has no such picture.
  LayoutObject* MakeResourcePicture(const nexa::VString& path);
  // A picture of the dialog database (number >= 1) or of the host's library (<= 0, -number);
  // with library, an object referring to the library picture.
  LayoutObject* MakePicture(nexa::sLONG number, bool library);
  LayoutObject* MakeDecorPicture(nexa::sWORD top, nexa::sWORD left, nexa::sLONG number);
  // The sample's picture over the rectangle (page kinds with a picture only).
  LayoutObject* MakeSamplePicture(const LegacyRect& r);
  // A text in a style: its natural width when width < 0, its natural height.
  TextObject* MakeTextObject(const nexa::VString& text, nexa::sWORD style, nexa::sWORD width);
  TextObject* MakeStyledText(const nexa::VString& text, nexa::sWORD style, const LegacyRect& r);
  // Smaller fonts (12, then 9) and then a cut height until the text fits the rectangle's height,
  // centred in it vertically, as wide as it.
  void FitTextInRect(LayoutObject& text, const LegacyRect& r);
  LayoutObject* MakeFormTitle(const LegacyRect& r);
  GroupBoxObj* MakeGroupBox(const LegacyRect& r, const nexa::VString& title);
  nexa::VString GetLabelText(nexa::sWORD table, nexa::sWORD field) const;
  TextObject* MakeLabel(nexa::sWORD table, nexa::sWORD field, nexa::sWORD width, nexa::sWORD style);
  // height -1: measured.
  FieldObject* NewFieldObject(nexa::sWORD table, nexa::sWORD field, bool enterable, nexa::sWORD width, nexa::sWORD height,
                              nexa::sWORD style);
  nexa::sWORD GetFieldHeight(nexa::sWORD table, nexa::sWORD field, nexa::sWORD style);
  // Height and, when asked, the widths a field takes by its type (list: as a list column).
  void GetFieldSize(nexa::sWORD table, nexa::sWORD field, bool list, nexa::sWORD& outHeight, nexa::sWORD* outPreferred,
                    nexa::sWORD* outMinimum, nexa::sWORD* outMaximum, nexa::sWORD style);
  LayoutObject* MakeActionButton(const LegacyRect& r, nexa::sWORD action, bool rightAlign);
  LayoutObject* MakeRecordNumber(const LegacyRect& r, bool rightAlign);
  LayoutObject* MakePageNumber(const LegacyRect& r, bool rightAlign);
  LayoutObject* MakeDateTime(const LegacyRect& r, bool rightAlign);
  LayoutObject* MakeColumnDivider(const LegacyRect& r, nexa::sLONG column, bool active);

  // --- placing ---
  // The fields of a group in a free rectangle of a page form (Algorithms of the base).
  bool PlaceGroupFields(const LegacyRect& r, nexa::sLONG group, nexa::sLONG& ioNext, LayoutObject*& outFirst,
                        LayoutObject*& outDecoration);
  // The row of a list form from x on: the columns' right edges, the field and label chains.
  void BuildListColumns(const VWordArray& widths, VWordArray& outEdges, nexa::sWORD& ioX, LayoutObject*& outFields,
                        LayoutObject*& outLabels);
  // The groups (index) and fields (-1: a named group) of the list form's columns, in order;
  // without them BuildListColumns takes the groups' fields in their order.
  void SetListColumns(std::vector<std::pair<nexa::sLONG, nexa::sLONG>> columns) { fListColumns = std::move(columns); }
  // A built bar moved into the rectangle (aligned there), or built again inside it.
  void PlaceButtonBar(LayoutObject*& ioBar, const LegacyRect& r);

 protected:
  AFormDecorator() = default;
  // The group's title; false for a group without one (whose fields may be split).
  bool GetGroupTitle(nexa::sLONG group, nexa::VString& outTitle) const;
  LegacyRect InsideGroupMargins(const LegacyRect& r) const {
    const LegacyRect m = GetGroupMargins();
    return LegacyRect{nexa::sWORD(r.top + m.top), nexa::sWORD(r.left + m.left), nexa::sWORD(r.bottom - m.bottom),
                      nexa::sWORD(r.right - m.right)};
  }
  nexa::sLONG CountLayoutButtons() const;

  AFormSample* fSample = nullptr;
  bool fPreview = true;
  nexa::sWORD fButtonsLeftOver = 0;
  nexa::sWORD fFreeWidth = 0;
  nexa::sWORD fFreeHeight = 0;
  nexa::sWORD fObjectCount = 0;
  bool fSecondPass = false;
  bool fPairPlaced = false;
  std::vector<std::pair<nexa::sLONG, nexa::sLONG>> fListColumns;
};

// The decorator of a style number (1-8, 10, 11) for the sample; null for 9 and others.
AFormDecorator* CreateDecorator(nexa::sWORD style, AFormSample* sample, bool preview);

// A text of the program's string lists; the fallback when it has none.
nexa::VString WizardString(nexa::sLONG list, nexa::sLONG item, const char* fallback);
