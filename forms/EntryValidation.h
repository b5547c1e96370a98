#pragma once
// The check of a typed text against the value kind of the object it was typed into and the
// object's rules (required and excluded lists, maximum and minimum, length limit), and its
// conversion to the value. A refusal is told in one alert in front of the entry's window.
#include <vector>

#include "language/values/ValueCell.h"
#include "platform/fundus/VString.h"

class VObjectRecord;
class VTree;

namespace nexa {
class VIntlMgr;
}

struct EntryRequest {
  const nexa::VString* text = nullptr;
  uint8_t kind = VT_UNITEXT;           // the value cell type wanted
  ValueCell* out = nullptr;            // written only when the entry is accepted
  uint8_t noCheck = 0;                 // silences the parse alerts and skips the rules it may skip
  const ValueCell* maximum = nullptr;  // the control's entry bounds; each applies only when its
  const ValueCell* minimum = nullptr;  // type is the kind's bound type (real, date or time)
  const VTree* required = nullptr;     // the lists, resolved by the caller; null for none
  const VTree* excluded = nullptr;
  nexa::sLONG lengthLimit = 0;         // a limit only when positive
  nexa::sLONG window = 0;              // in front of which alerts are shown
  const nexa::VIntlMgr* collator = nullptr;  // null: the current task's
  bool silent = false;                 // no alert at all (checks made for the program itself)
  nexa::VString* reason = nullptr;     // the refusal's text, when asked
};

// True when the text is accepted; the out cell then holds the value (texts as Unicode text). An
// empty text is the empty value of its kind, checked against no rule.
bool ConvertEnteredValue(const EntryRequest& request);

// The checks, each telling its refusal in one alert.
bool CheckTextAgainstLists(const EntryRequest& request, const nexa::VString& text);
bool CheckRealAgainstRules(const EntryRequest& request, double value);
bool CheckDateAgainstRules(const EntryRequest& request, const DateRecord& date);
bool CheckTimeAgainstRules(const EntryRequest& request, nexa::sLONG seconds);

// Searches of a list, depth first through the sublists; items "low..high" are ranges (numbers,
// dates and times; both ends included). False without a list.
bool IsTextInList(const VTree* list, const nexa::VString& text, const nexa::VIntlMgr* collator);
bool IsRealInList(const VTree* list, double value);
bool IsDateInList(const VTree* list, const DateRecord& date);
bool IsTimeInList(const VTree* list, nexa::sLONG seconds);

// Range tests of the number kinds.
bool IsFiniteEntry(double value);
bool IsInInteger16Range(double value);
bool IsInLongintRange(double value);

// The text's lines, CR LF, LF and CR alike; empty lines kept.
void SplitTextIntoLines(const nexa::VString& text, std::vector<nexa::VString>& out);

// True for the record of a plug-in area (an active object of control kind 10 or 11); false for
// null.
bool IsPluginArea(const VObjectRecord* record);

// ConvertEnteredValue without alerts, the lists given: for entries the program makes itself.
bool ValidateEntry(const nexa::VString& text, uint8_t valueType, ValueCell* outCell, const VTree* required,
                   const VTree* excluded, nexa::VString* outReason = nullptr);
