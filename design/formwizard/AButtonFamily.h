#pragma once
// The buttons of generated screen forms. An action ('FGa#' 851 of the dialog database) says what
// a button does: its standard action, object name, title, tip, shortcut and the method code it
// may carry. A family ('FGb#', named) says how each action's button is drawn and with which font,
// look, border, colours and gap. A sample's button layout lists the actions of its bar.
#include <vector>

#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class LayoutObject;
class VLayoutDocument;

// --- actions --------------------------------------------------------------------------------------

struct AActionEntry {
  nexa::sWORD action = 0;
  nexa::sWORD code = 0;        // the standard action given to the button
  nexa::sWORD methodCode = 0;  // id of its method code in the dialog database; 0 none
  nexa::uWORD flags = 0;       // bit k - 1: offered for sample kind k; bit 15: for forms without a table
  nexa::uBYTE shortcut = 0;
  nexa::uBYTE keyCode = 0;
  nexa::uWORD modifiers = 0;
  nexa::VString source;  // the method's text, lines separated by CR
  nexa::VString objectName, title, tip;
  bool OfferedFor(nexa::sLONG kind, bool projectForm) const {
    return kind >= 1 && kind <= 4 && (flags & (1u << (kind - 1))) != 0 && (!projectForm || (flags & 0x8000) != 0);
  }
};

// The entries of an action list record (a 4-byte header, a 16-bit count, the entries); false
// when one runs past the end.
bool ParseActionList(const std::vector<nexa::uBYTE>& data, std::vector<AActionEntry>& out);

// The action list is read once and kept while it is acquired (counted).
void AcquireActionList();
void ReleaseActionList();
// The acquired list's entries in their order; empty when it is not acquired.
const std::vector<AActionEntry>& GetAcquiredActions();
// Null when the list is not acquired or has no such action.
const AActionEntry* FindAction(nexa::sWORD action);
// Empty when the action is missing.
nexa::VString GetActionTitle(nexa::sWORD action);

class AButtonAction : public nexa::VObject {
 public:
  explicit AButtonAction(nexa::sWORD action);
  ~AButtonAction() override;
  nexa::sWORD GetAction() const { return fAction; }
  const AActionEntry* GetEntry() const { return fEntry; }
  // The object's standard action and name (made unique in its document) become the action's;
  // unless preview, its shortcut and its method too. Nothing without an entry.
  void ApplyTo(LayoutObject& object, bool preview) const;
  // The action's method stored with the document's form: its id, 0 when it has none or it cannot
  // be stored (the button is then left without).
  nexa::sLONG InstallActionMethod(VLayoutDocument* document) const;

 private:
  nexa::sWORD fAction;
  const AActionEntry* fEntry;
};

// --- button layouts ---------------------------------------------------------------------------------

// A family id, a placement (1 to 3 and 7 to 9 rows, 4 to 6 and 10 to 12 columns), a count, then
// 68-byte entries: action, title flag, title.
constexpr size_t kButtonLayoutHeader = 6, kButtonLayoutEntrySize = 68;
struct AButtonLayoutEntry {
  nexa::sWORD action = 0;
  bool withTitle = false;
  nexa::VString title;
};
nexa::sWORD GetButtonLayoutFamily(const std::vector<nexa::uBYTE>& layout);
nexa::sWORD GetButtonLayoutPlacement(const std::vector<nexa::uBYTE>& layout);
// The entries the layout holds (a count past its end lists those present).
std::vector<AButtonLayoutEntry> GetButtonLayoutEntries(const std::vector<nexa::uBYTE>& layout);
// The source's family, placement and, in order, the entries whose action is offered for the
// kind (and for forms without a table when projectForm).
std::vector<nexa::uBYTE> BuildButtonLayout(nexa::sLONG kind, const std::vector<nexa::uBYTE>& source, bool projectForm);

// --- families ---------------------------------------------------------------------------------------

struct AFamilyButton {
  nexa::sWORD action = 0;
  nexa::sWORD kind = 0;  // 1 text, 2 and 3 picture under an invisible button, 4 picture button, 5 library picture, 6 highlight
  nexa::sLONG number = 0;
  nexa::VString title, format;
};

// The header words of a family record, in their order.
enum AFamilyWord : size_t {
  kFamilyGap, kFamilyID, kFamilyFontSource, kFamilyFontNumber, kFamilyFace, kFamilySize, kFamilyJustification,
  kFamilyLook, kFamilyBorder, kFamilyForeground, kFamilyBackground, kFamilyReserved, kFamilyWord12, kFamilyWord13,
  kFamilyCount, kFamilyReserved2, kFamilyHeaderWords
};

// The buttons of a family record; false when one runs past the end.
bool ParseButtonFamily(const std::vector<nexa::uBYTE>& data, std::vector<AFamilyButton>& out);

class AButtonFamily : public nexa::VObject {
 public:
  // The record and the buttons ParseButtonFamily read from it.
  AButtonFamily(std::vector<nexa::uBYTE> record, const nexa::VString& name, std::vector<AFamilyButton> buttons);
  ~AButtonFamily() override = default;

  nexa::sWORD GetWord(AFamilyWord word) const;
  nexa::sWORD GetID() const { return GetWord(kFamilyID); }
  const nexa::VString& GetName() const { return fName; }
  const std::vector<AFamilyButton>& GetButtons() const { return fButtons; }
  const AFamilyButton* FindButton(nexa::sWORD action) const;

  // The action of the next entry; the same at the last or for an action not in the family.
  nexa::sWORD NextAction(nexa::sWORD action) const;
  // The action of the entry before; the same at the first; the last for one not in the family.
  nexa::sWORD PreviousAction(nexa::sWORD action) const;
  // An action not in the family becomes the largest of its actions below it (0 when none is).
  void ValidateAction(nexa::sWORD& action) const;
  // The family's title of an action; empty when the family has not the action.
  nexa::VString GetActionTitle(nexa::sWORD action) const;
  // Entries asking for a title they do not have lose the flag where the family draws a text
  // button (which always shows the family's title).
  void DropEmptyTitleFlags(std::vector<nexa::uBYTE>& layout) const;

  // One button of the action at (top, left) as a chain (a picture button with its title below
  // it): the family's way of drawing it, or a text button titled from the action list for an
  // action the family has not. title: null for the family's; width below 1: natural.
  LayoutObject* MakeButton(VLayoutDocument* document, nexa::sWORD action, nexa::sWORD top, nexa::sWORD left,
                           const nexa::VString* title, nexa::sWORD width, bool preview, nexa::sWORD placement) const;
  LayoutObject* BuildButton(VLayoutDocument* document, nexa::sWORD action, nexa::sWORD top, nexa::sWORD left,
                            nexa::sWORD kind, nexa::sLONG number, const nexa::VString& format,
                            const nexa::VString& title, nexa::sWORD width, bool preview, nexa::sWORD placement) const;
  // The layout's buttons in the area, in a row or a column by its placement, as far as they fit:
  // count ends at the number that found no place. Options: kBarPreview, kBarWithoutPages (no
  // actions 8 and 9), kBarAlign (aligned in the area by the placement). resizeH and resizeV let
  // the bar follow the window's resizing. The bar's first object, null when none was made.
  LayoutObject* BuildButtonBar(VLayoutDocument* document, const std::vector<nexa::uBYTE>& layout,
                               const LegacyRect& area, bool resizeH, bool resizeV, nexa::uLONG options,
                               nexa::sWORD& count) const;
  // The two buttons beside a subform (add and delete a subrecord) in a column.
  LayoutObject* BuildSubformButtons(VLayoutDocument* document, const LegacyRect& area, nexa::uLONG options) const;
  // The family's font, justification, look, border and colours on an object of a button.
  void ApplyStyleTo(LayoutObject& object) const;

 private:
  std::vector<nexa::uBYTE> fRecord;
  nexa::VString fName;
  std::vector<AFamilyButton> fButtons;
};

enum : nexa::uLONG { kBarPreview = 1, kBarWithoutPages = 2, kBarAlign = 4 };

// Rows (placements 1-3, 7-9): 2 and 8 centred, 3 and 7 to the right; columns (4-6, 10-12): 5
// and 11 centred, 6 and 10 to the bottom. Only moves right or down are made.
void AlignButtonBar(LayoutObject* chain, const LegacyRect& area, nexa::sWORD placement);
inline bool IsColumnPlacement(nexa::sWORD placement) {
  return (placement >= 4 && placement <= 6) || (placement >= 10 && placement <= 12);
}

// The family of that id; null when there is none (or its record is damaged).
AButtonFamily* NewButtonFamily(nexa::sWORD id);
// The families' ids in the order they are offered.
std::vector<nexa::sWORD> ListButtonFamilies();
// The id of the family of that name; the resource error (-192) when there is none.
nexa::sLONG FindFamilyResourceId(const nexa::VString& name);
// The samples' family when theirs is missing.
constexpr nexa::sWORD kFallbackButtonFamily = 865;
