#pragma once
// The buttons of generated screen forms. An action ('FGa#' 851 of the dialog database) says what
// a button does: its standard action, object name, title, tip, shortcut and the method code it
// may carry. A family ('FGb#', named) says how each action's button is drawn and with which font,
// look, border, colours and gap. A sample's button layout lists the actions of its bar.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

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

 private:
  std::vector<nexa::uBYTE> fRecord;
  nexa::VString fName;
  std::vector<AFamilyButton> fButtons;
};

// The family of that id; null when there is none (or its record is damaged).
AButtonFamily* NewButtonFamily(nexa::sWORD id);
// The families' ids in the order they are offered.
std::vector<nexa::sWORD> ListButtonFamilies();
// The id of the family of that name; the resource error (-192) when there is none.
nexa::sLONG FindFamilyResourceId(const nexa::VString& name);
// The samples' family when theirs is missing.
constexpr nexa::sWORD kFallbackButtonFamily = 865;
