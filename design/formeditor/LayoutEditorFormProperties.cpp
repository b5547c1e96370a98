// The form's own properties as the property list shows and changes them with nothing selected,
// the pop-up entries of the properties that map a stored value to an entry, and the way a
// changed value goes to the form or to the selection.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "design/FormEditorUtilities.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoCommands.h"
#include "design/VUndoLayout.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/PropertiesDelegate.h"
#include "forms/DesignNamingServices.h"
#include "forms/records/VFormList.h"
#include "platform/fundus/VString.h"
#include "platform/vuzorere/MacSystem.h"
#include "reports/VQzPrintManager.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

FormPropertyListing gFormPropertyListing = nullptr;

FormPageSetupRunner gFormPageSetup = nullptr;

bool RunFormPageSetup(FormPrintRecord& record) {
  return gFormPageSetup ? gFormPageSetup(record) : RunPageSetupOnRecordBytes(record.data());
}

bool FormIdIn(sLONG id, sLONG first, sLONG last) { return id >= first && id <= last; }

// A cell's number: its number, or its text read as a whole decimal number (spaces around it
// allowed); false for a text that is not one ("12x", "abc").
bool ParseCellNumber(const VString& text, sLONG& out) {
  const std::string s = text.ToUTF8();
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  const size_t last = s.find_last_not_of(' ') + 1;
  const char* from = s.data() + first;
  if (*from == '+') ++from;
  long long value = 0;
  const auto [stop, error] = std::from_chars(from, s.data() + last, value);
  if (error != std::errc() || stop != s.data() + last || value < INT32_MIN || value > INT32_MAX) return false;
  out = sLONG(value);
  return true;
}

bool CellNumber(const PropertyDisplayer& cell, sLONG& out) {
  if (cell.IsTextValue()) return ParseCellNumber(cell.GetText(), out);
  if (cell.IsNotApplicable() || cell.IsEmptyValue()) return false;
  out = cell.GetNumber();
  return true;
}

// The marker slot of a property id: 60 middle (2), 61 top (1), 62-71 the repeats (13-22), 72 the
// bottom (0), 73-83 the numbered markers (3-13).
sLONG MarkerSlot(sLONG id) {
  if (id == 60) return 2;
  if (id == 61) return 1;
  if (FormIdIn(id, 62, 71)) return id - 62 + 13;
  if (id == 72) return 0;
  if (FormIdIn(id, 73, 83)) return id - 73 + 3;
  return -1;
}

sLONG RepeatMarkers(const VFormProperties& p) { return p.headerCount < 0 ? 0 : p.headerCount; }
sLONG NumberedMarkers(const VFormProperties& p) { return p.breakCount < 1 ? 1 : p.breakCount; }

// Whether the slot holds a marker in use.
bool MarkerInUse(const VFormProperties& p, sLONG slot) {
  if (slot <= 2) return true;
  if (slot >= 13) return slot - 13 < RepeatMarkers(p);
  return slot - 3 < NumberedMarkers(p);
}

constexpr sLONG kMostMarkersOfAKind = 10;

// The markers in use from the top of the form down: the top marker, its repeats, the middle
// marker, the numbered markers, the bottom marker. Each lies between its neighbours.
std::vector<sLONG> MarkerOrder(const VFormProperties& p) {
  std::vector<sLONG> order{1};
  for (sLONG i = 0; i < RepeatMarkers(p); ++i) order.push_back(13 + i);
  order.push_back(2);
  for (sLONG i = 0; i < NumberedMarkers(p); ++i) order.push_back(3 + i);
  order.push_back(0);
  return order;
}

// A marker typed into its cell: an empty text takes a repeat or numbered marker away (the top,
// middle and bottom markers and the last numbered one stay); a number moves the marker within
// its neighbours, or adds the next repeat or numbered marker there. False, with the system beep,
// for anything refused: the table is left as it was.
bool SetMarkerFromText(VFormProperties& p, sLONG slot, const VString& text) {
  const sLONG repeats = RepeatMarkers(p), numbered = NumberedMarkers(p);
  const bool repeat = slot >= 13;
  auto refuse = [] {
    vuzorere::SysBeep(5);
    return false;
  };
  if (text.ToUTF8().find_first_not_of(' ') == std::string::npos) {
    if (slot <= 2 || !MarkerInUse(p, slot) || (repeat ? repeats < 1 : numbered < 2)) return refuse();
    // The markers after it in its block move one place up.
    const sLONG last = repeat ? 12 + repeats : 2 + numbered;
    for (sLONG i = slot; i < last; ++i) p.markers[i] = p.markers[i + 1];
    if (repeat)
      p.headerCount = repeats - 1;
    else
      p.breakCount = numbered - 1;
    return true;
  }
  sLONG value = 0;
  if (!ParseCellNumber(text, value)) return refuse();
  std::vector<sLONG> order = MarkerOrder(p);
  // One past the repeats or the numbered markers adds one (ten of a kind at most).
  const bool adding = !MarkerInUse(p, slot);
  if (adding) {
    if (repeat ? slot != 13 + repeats || repeats >= kMostMarkersOfAKind
               : slot != 3 + numbered || numbered >= kMostMarkersOfAKind)
      return refuse();
    const sLONG after = repeat ? (repeats > 0 ? 12 + repeats : 1) : 2 + numbered;
    order.insert(std::find(order.begin(), order.end(), after) + 1, slot);
  }
  const auto at = std::find(order.begin(), order.end(), slot);
  const sLONG low = at == order.begin() ? 0 : p.markers[*(at - 1)];
  const sLONG high = at + 1 == order.end() ? 32767 : p.markers[*(at + 1)];
  if (value < low || value > high) return refuse();
  if (!adding && value == p.markers[slot]) return false;
  p.markers[slot] = uWORD(value);
  if (adding && repeat) p.headerCount = repeats + 1;
  if (adding && !repeat) p.breakCount = numbered + 1;
  return true;
}

// The form's one-byte options as the property list numbers them.
uBYTE* FormOption(VFormProperties& p, sLONG id) {
  switch (id) {
    case 155: return &p.option[2];
    case 156: return &p.option[3];
    case 161: return &p.option[1];
    case 163: return &p.option[4];
    case 164: return &p.option[5];
    case 165: return &p.option[6];
    case 167: return &p.option[7];
    case 168: return &p.option[8];
    default: return nullptr;
  }
}

sLONG FormOptionValue(const VFormProperties& p, sLONG id) {
  return *FormOption(const_cast<VFormProperties&>(p), id);
}

VString FormName(const VLayoutDocument& document) {
  VString name;
  if (VFormInfo* info = document.GetFormInfo()) {
    name = info->GetName();
    info->Release();
  }
  return name;
}

// The value mapping of the pop-ups whose stored values run past their entries.
sLONG MapChoiceValue(sLONG value, sLONG limit, sLONG offset) {
  if (value > limit) {
    value -= offset;
    if (value > limit) value = 1;
  }
  if (value < 0) value += offset;
  return value;
}

// The form list's descriptor keeps the design access group (the owner) at 52 and the use access
// group at 56, big-endian.
constexpr size_t kUseGroupAt = 56, kDesignGroupAt = 52;

sLONG ReadGroup(const uBYTE* d, size_t at) {
  return sLONG(uLONG(d[at]) << 24 | uLONG(d[at + 1]) << 16 | uLONG(d[at + 2]) << 8 | d[at + 3]);
}

void WriteGroup(uBYTE* d, size_t at, sLONG value) {
  for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uBYTE(uLONG(value) >> (24 - 8 * i));
}

// What the form's entry of its form list holds of what the property list changes there: its
// name and its two access groups.
struct FormEntryState {
  VString name;
  sLONG useGroup = 0, designGroup = 0;
  bool known = false;
};

FormEntryState ReadFormEntry(const VLayoutDocument& document) {
  FormEntryState state;
  if (VFormInfo* info = document.GetFormInfo()) {
    state.name = info->GetName();
    state.useGroup = ReadGroup(info->GetDescriptor(), kUseGroupAt);
    state.designGroup = ReadGroup(info->GetDescriptor(), kDesignGroupAt);
    state.known = true;
    info->Release();
  }
  return state;
}

// Stores one access group in the form's entry (written at once, as every change of the list).
bool WriteFormEntryGroup(VLayoutDocument& document, size_t at, sLONG value) {
  VFormList* list = document.GetFormList();
  VFormInfo* info = list ? list->NewFormInfoByKey(document.formKey) : nullptr;
  if (!info) return false;
  uBYTE descriptor[kFormDescriptorBytes];
  std::copy(info->GetDescriptor(), info->GetDescriptor() + kFormDescriptorBytes, descriptor);
  const sWORD trailing = info->GetTrailingWord();
  info->Release();
  if (ReadGroup(descriptor, at) == value) return true;
  WriteGroup(descriptor, at, value);
  return list->UpdateDescriptor(document.formKey, descriptor, trailing);
}

// Undoes what a change of the form's name or access groups wrote into its form list: the
// document's own copy comes back with the form's properties, the list's entry with this.
class VUndoFormEntryCmd : public VUndoCmd {
 public:
  explicit VUndoFormEntryCmd(FormEntryState state) : fState(std::move(state)) {}
  VUndoCmd* Undo(VLayoutDocument& document, bool wantInverse) override {
    const FormEntryState now = ReadFormEntry(document);
    VUndoCmd* inverse = wantInverse && now.known ? new (std::nothrow) VUndoFormEntryCmd(now) : nullptr;
    if (!fState.known || !now.known) return inverse;
    // A name another form took since is refused by the list, with its alert.
    if (now.name != fState.name && document.database)
      RenameForm(*document.database, document.table, document.formKey, fState.name);
    WriteFormEntryGroup(document, kUseGroupAt, fState.useGroup);
    WriteFormEntryGroup(document, kDesignGroupAt, fState.designGroup);
    return inverse;
  }

 private:
  FormEntryState fState;
};

bool TouchesFormEntry(sLONG id) { return id == 100 || id == 103 || id == 104; }

// The access choice a cell names: its text, or its entry; null for none.
const std::pair<sLONG, VString>* AccessChoiceOf(const std::vector<std::pair<sLONG, VString>>& choices,
                                                const PropertyDisplayer& cell) {
  if (cell.IsTextValue()) {
    for (const auto& choice : choices)
      if (choice.second == cell.GetText()) return &choice;
    return nullptr;
  }
  if (cell.IsNotApplicable() || cell.IsEmptyValue()) return nullptr;
  const sLONG entry = cell.GetChoice();
  return entry >= 1 && size_t(entry) <= choices.size() ? &choices[size_t(entry) - 1] : nullptr;
}

}  // namespace

void SetFormPropertyListing(FormPropertyListing listing) { gFormPropertyListing = listing; }

void SetFormPageSetupRunner(FormPageSetupRunner runner) { gFormPageSetup = runner; }

sLONG MapPropertyChoice(sLONG id, sLONG value) {
  switch (id) {
    case 172: return MapChoiceValue(value, 8, 0);
    case 173: return MapChoiceValue(value, 11, 8);
    case 176: return MapChoiceValue(value, 8, 16);
    default: return value;
  }
}

void LayoutEditor::GetFormProperty(sLONG id, PropertyDisplayer& cell) {
  cell.SetNotApplicable();
  if (!document) return;
  const VFormProperties& p = document->GetProperties();
  if (FormIdIn(id, 60, 83)) {
    const sLONG slot = MarkerSlot(id);
    if (slot >= 0 && MarkerInUse(p, slot)) cell.SetNumber(p.markers[slot]);
    return;
  }
  if (FormIdIn(id, kFirstEventProperty, kLastEventProperty)) {
    GetEventProperty(p.eventMask, id, cell);
    return;
  }
  switch (id) {
    case 100: cell.SetText(FormName(*document)); break;
    case 103:
    case 104: {
      // The access group as the form list reads it; one no longer there shows no entry.
      const sLONG group = VFormInfo::AdjustGroupId(id == 103 ? p.codePass : p.modificationPass);
      for (const auto& choice : AccessChoices(document->database))
        if (choice.first == group) {
          cell.SetText(choice.second);
          break;
        }
      break;
    }
    case 110: {
      VString name;
      if (p.inheritedTable > 0) GetTableName(GetDatabaseTableProxy(document->database, p.inheritedTable), name);
      cell.SetText(name.IsEmpty() ? untitledName : name);
      break;
    }
    case 111: cell.SetText(p.inheritedName.IsEmpty() ? untitledName : p.inheritedName); break;
    case 106: cell.SetChoice(p.formKind < 0 || p.formKind > 6 ? 2 : p.formKind + 1); break;
    case 150: {
      VString text = p.sizeStringName;
      if (text.IsEmpty() && !LookupIndexedString(text, 803, p.formHorizontalSize > 0 ? 52 : 51))
        text = VString(p.formHorizontalSize > 0 ? "Fixed Size" : "Automatic Size");
      cell.SetText(text);
      break;
    }
    case 151:
    case 153: cell.SetNumber(std::abs(sLONG(p.formHorizontalSize))); break;
    case 152:
    case 154: cell.SetNumber(std::abs(sLONG(p.formVerticalSize))); break;
    case 157:
    case 158:
    case 159:
    case 160: cell.SetNumber(p.sizeLimits[id - 157]); break;
    case 155:
    case 156:
    case 161:
    case 163:
    case 164:
    case 165:
    case 167:
    case 168: cell.SetNumber(FormOptionValue(p, id)); break;
    default: break;
  }
}

sLONG LayoutEditor::GetFormPropertyState(sLONG id) const {
  if (!gFormPropertyListing || !gFormPropertyListing(id) || !document) return 0;
  const VFormProperties& p = document->GetProperties();
  const bool endUser = IsEndUserEditor();
  // An empty size mode means automatic; a positive width a fixed size.
  const bool onObject = !p.sizeStringName.IsEmpty();
  if (FormIdIn(id, 62, 71)) return id - 62 < RepeatMarkers(p) + (endUser ? 0 : 1) ? 1 : -1;
  if (FormIdIn(id, 74, 83)) return id - 74 < NumberedMarkers(p) - (endUser ? 1 : 0) ? 1 : -1;
  switch (id) {
    case 102:
    case 112:
    case 166: return 0;
    case 151: return !onObject && p.formHorizontalSize > 0 ? 1 : -1;
    case 152: return p.formKind == 2 || p.formKind == 4 || onObject || p.formVerticalSize <= 0 ? -1 : 1;
    case 153: return p.formHorizontalSize <= 0 ? 1 : -1;
    case 154: return p.formKind == 2 || p.formKind == 4 || p.formVerticalSize > 0 ? -1 : 1;
    case 155:
    case 156: return FormOptionValue(p, 163) ? 1 : -1;
    case 157:
    case 158: return !FormOptionValue(p, 155) && FormOptionValue(p, 163) ? 1 : -1;
    case 159:
    case 160: return !FormOptionValue(p, 156) && FormOptionValue(p, 163) ? 1 : -1;
    case 161: return p.formHorizontalSize > 0 || !FormOptionValue(p, 163) ? -1 : 1;
    default: return 1;
  }
}

uBYTE LayoutEditor::GetFormPropertyApplicability(sLONG id) const {
  // A disabled form property still shows (its row cannot be changed).
  return GetFormPropertyState(id) != 0 ? 1 : 0;
}

void LayoutEditor::FillFormPropertyChoices(sLONG id, PropertyDisplayer& cell) {
  if (id != 172 && id != 173 && id != 176) return;
  if (cell.IsNotApplicable() || cell.IsEmptyValue() || cell.IsTextValue()) return;
  cell.SetChoice(MapPropertyChoice(id, cell.GetNumber()));
}

void LayoutEditor::FillPropertyChoices(LayoutObject*, sLONG, PropertyDisplayer&) {}

bool LayoutEditor::SetFormEventProperty(sLONG id, PropertyDisplayer& cell, bool allEnabled, bool& refresh) {
  VFormProperties& p = document->GetProperties();
  const uLONG8 before = p.eventMask;
  const bool on = cell.GetNumber() == 1;
  if (allEnabled) {
    // Every event the form can have, or none.
    p.eventMask = 0;
    if (on)
      for (sLONG e = kFirstEventProperty; e <= kLastEventProperty; ++e)
        if (GetFormPropertyState(e) == 1) p.eventMask |= uLONG8(1) << (e - kFirstEventProperty);
    refresh = true;
  } else if (on) {
    p.eventMask |= uLONG8(1) << (id - kFirstEventProperty);
  } else {
    p.eventMask &= ~(uLONG8(1) << (id - kFirstEventProperty));
  }
  return p.eventMask != before;
}

bool LayoutEditor::ApplyFormProperty(sLONG id, PropertyDisplayer& cell, bool& refresh) {
  VFormProperties& p = document->GetProperties();
  // A text that is not a whole number changes nothing (it is not read as 0 or as its digits).
  sLONG typed = 0;
  const bool isNumber = CellNumber(cell, typed);
  auto number = [&] { return typed; };
  auto fit = [&] {
    ++document->changeCount;
    if (document->ComputeFormSize(0)) InvalidateAll(false);
  };
  if (FormIdIn(id, 60, 83)) {
    const sLONG slot = MarkerSlot(id);
    if (!cell.IsTextValue() && !isNumber) return false;
    const VString text = cell.IsTextValue() ? cell.GetText() : VString(std::to_string(typed).c_str());
    if (slot < 0 || !SetMarkerFromText(p, slot, text)) return false;
    InvalidateAll(false);
    UpdatePalettes(false, true);
    refresh = true;
    return true;
  }
  switch (id) {
    case 100: {
      // The form's name in its form list; a name another form has is refused there (with its
      // alert), and the cell shows the kept one.
      const VString name = cell.IsTextValue() ? cell.GetText() : VString();
      if (name.IsEmpty() || name == FormName(*document) || !document->database || document->formKey == 0) return false;
      if (!RenameForm(*document->database, document->table, document->formKey, name)) return false;
      refresh = true;
      UpdatePalettes(true, true);
      return true;
    }
    case 103:
    case 104: {
      // Everybody or a group: the form list keeps groups only (a user's id would read back as
      // another group's), so a user's entry is refused.
      const auto choices = AccessChoices(document->database);
      const auto* choice = AccessChoiceOf(choices, cell);
      // A user's id is not a group: the form list would read it back as another one.
      if (!choice || VFormInfo::AdjustGroupId(choice->first) != choice->first) {
        if (choice) vuzorere::SysBeep(5);
        return false;
      }
      sLONG& stored = id == 103 ? p.codePass : p.modificationPass;
      if (VFormInfo::AdjustGroupId(stored) == choice->first) return false;
      if (!WriteFormEntryGroup(*document, id == 103 ? kUseGroupAt : kDesignGroupAt, choice->first)) return false;
      stored = choice->first;
      return true;
    }
    case 110: {
      // The table named, the untitled text meaning none; a new table leaves the inherited form
      // without a name.
      if (!cell.IsTextValue()) return false;
      const VString text = cell.GetText();
      sLONG table = -1;
      if (text == untitledName) table = 0;
      for (sLONG n = GetDatabaseFirstTableNumber(document->database); n > 0 && table < 0;
           n = GetNextTableNumber(document->database, n)) {
        VString name;
        GetTableName(GetDatabaseTableProxy(document->database, n), name);
        if (name == text) table = n;
      }
      if (table < 0 || table == p.inheritedTable) return false;
      p.inheritedTable = sWORD(table);
      p.inheritedName = VString();
      refresh = true;
      InvalidateAll(false);
      return true;
    }
    case 111: {
      VString name = !cell.IsTextValue() ? VString() : cell.GetText() == untitledName ? VString() : cell.GetText();
      if (!cell.IsTextValue() && cell.GetChoice() != 1) return false;
      if (name.GetLength() > 31) name.Truncate(31);
      if (name == p.inheritedName) return false;
      p.inheritedName = name;
      InvalidateAll(false);
      return true;
    }
    case 150: {
      // Entry 1 automatic, 2 the size the form has now kept fixed, 3 and on sized on the object
      // named; a fixed size left for another mode becomes margins of 20.
      // A text names the object (the entries past the first two carry the objects' names).
      // The first two entries' texts are the two modes, not objects.
      VString automatic, fixed;
      if (!LookupIndexedString(automatic, 803, 51)) automatic = VString("Automatic Size");
      if (!LookupIndexedString(fixed, 803, 52)) fixed = VString("Fixed Size");
      const bool chosenMode = cell.IsTextValue() && (cell.GetText() == automatic || cell.GetText() == fixed);
      const bool onObject = cell.IsTextValue() && !chosenMode;
      const sLONG entry = chosenMode ? (cell.GetText() == automatic ? 1 : 2) : onObject ? 3 : cell.GetChoice();
      const VString name = onObject ? cell.GetText() : VString();
      if (entry < 1 || (onObject && (name.IsEmpty() || !document->FindObjectByName(name)))) return false;
      const VFormProperties before = p;
      if (entry == 2) {
        document->ComputeFormSize(0);
        p.sizeStringName = VString();
        p.formHorizontalSize = sWORD(std::clamp<sLONG>(document->formWidth, 1, 32767));
        p.formVerticalSize = sWORD(std::clamp<sLONG>(document->formHeight, 1, 32767));
      } else if (entry == 1 || onObject) {
        p.sizeStringName = onObject ? name : VString();
        if (p.formHorizontalSize > 0) p.formHorizontalSize = -20;
        if (p.formVerticalSize > 0) p.formVerticalSize = -20;
      } else {
        return false;
      }
      if (p.sizeStringName == before.sizeStringName && p.formHorizontalSize == before.formHorizontalSize &&
          p.formVerticalSize == before.formVerticalSize)
        return false;
      refresh = true;
      fit();
      return true;
    }
    case kFormPropertyPageSetup: {
      // The page set-up on the form's own print record, kept only when confirmed.
      FormPrintRecord record;
      std::copy(std::begin(p.printRecord), std::end(p.printRecord), record.begin());
      if (!RunFormPageSetup(record)) return false;
      std::copy(record.begin(), record.end(), std::begin(p.printRecord));
      InvalidateAll(false);
      refresh = true;
      return true;
    }
    case 106: {
      const sLONG entry = cell.GetChoice();
      if (entry < 1 || entry > 7 || p.formKind == entry - 1) return false;
      p.formKind = sWORD(entry - 1);
      refresh = true;
      return true;
    }
    case 151:
    case 152: {
      if (!isNumber) return false;
      sWORD& size = id == 151 ? p.formHorizontalSize : p.formVerticalSize;
      const sLONG value = std::abs(number());
      if (value > 32767 || value == size) return false;
      size = sWORD(value);
      fit();
      return true;
    }
    case 153:
    case 154: {
      if (!isNumber) return false;
      sWORD& size = id == 153 ? p.formHorizontalSize : p.formVerticalSize;
      const sLONG value = -std::abs(number());
      if (value < -32767 || value == size) return false;
      size = sWORD(value);
      fit();
      return true;
    }
    case 157:
    case 158:
    case 159:
    case 160: {
      if (!isNumber) return false;
      const sLONG value = std::abs(number());
      if (value > 32767 || value == p.sizeLimits[id - 157]) return false;
      p.sizeLimits[id - 157] = sWORD(value);
      ++document->changeCount;
      return true;
    }
    default: break;
  }
  if (uBYTE* option = FormOption(p, id)) {
    if (!isNumber) return false;
    const uBYTE value = number() != 0 ? 1 : 0;
    if (*option == value) return false;
    *option = value;
    ++document->changeCount;
    refresh = true;
    return true;
  }
  return false;
}

bool LayoutEditor::SetFormProperty(sLONG id, PropertyDisplayer& cell, bool& refresh) {
  return SetFormProperty(id, cell, refresh, VString(), false);
}

bool LayoutEditor::SetFormProperty(sLONG id, PropertyDisplayer& cell, bool& refresh, const VString& label,
                                   bool allEvents) {
  refresh = false;
  if (!document || !CheckModifiable()) return false;
  const bool selection = !GetSelectedObjects(false).empty();
  if (id >= 170 && selection && !FormIdIn(id, kFirstEventProperty, kLastEventProperty)) {
    if (id == 201) return RenameSelectedObject(cell.GetText(), label);
    return SetSelectionProperty(id, cell, label);
  }
  if (FormIdIn(id, kFirstEventProperty, kLastEventProperty) && selection) return SetSelectionProperty(id, cell, label);
  if (id >= 170 && !FormIdIn(id, kFirstEventProperty, kLastEventProperty)) return false;
  // The form itself: one action that keeps the form's properties as they were. It is recorded
  // once the change is known to be taken, so that a refused one leaves the Redo history alone.
  VFormProperties& p = document->GetProperties();
  const VFormProperties before = p;
  const FormEntryState entryBefore = TouchesFormEntry(id) ? ReadFormEntry(*document) : FormEntryState();
  const bool changed = FormIdIn(id, kFirstEventProperty, kLastEventProperty) ? SetFormEventProperty(id, cell, allEvents, refresh)
                                                                       : ApplyFormProperty(id, cell, refresh);
  if (!changed) return false;
  const VFormProperties after = p;
  p = before;
  // What is undone is the form's properties, whatever is selected.
  if (!label.IsEmpty()) {
    document->OpenUndoGroupNamed(label);
    document->AddUndo(new (std::nothrow) VUndoFormPropCmd(*document));
    // The form list was written at once: its entry comes back with the form's properties.
    if (entryBefore.known) document->AddUndo(new (std::nothrow) VUndoFormEntryCmd(entryBefore));
    document->CloseUndoGroup();
  }
  p = after;
  ++document->changeCount;
  document->NoteModification();
  UpdateMenus();
  return true;
}

// --- the form's information ------------------------------------------------------------------------

namespace {

// A look the information dialog offers; any other is a new form's.
sLONG KnownLook(sLONG look) { return look == 0 || look == -1 || (look >= 5 && look <= 7) ? look : 0; }

// The id that lets end users edit a form: 30 random bits, never 0.
sLONG NewEndUserEditId() {
  std::random_device random;
  uLONG id = 0;
  while (id == 0) id = uLONG(random()) & 0x3FFFFFFF;
  return sLONG(id);
}

}  // namespace

FormInformation LayoutEditor::GetFormInformation() const {
  FormInformation info;
  if (!document) return info;
  const VFormProperties& p = document->GetProperties();
  info.name = FormName(*document);
  info.windowTitle = p.secondText;
  info.useGroup = VFormInfo::AdjustGroupId(p.codePass);
  info.designGroup = VFormInfo::AdjustGroupId(p.modificationPass);
  info.look = KnownLook(p.look);
  info.menuBar = p.menuBarId;
  info.formKind = p.formKind;
  info.helpId = p.helpId;
  info.endUserEditable = p.endUserEditId != 0;
  info.rightToLeft = p.rightToLeft != 0;
  info.published = p.published != 0;
  return info;
}

bool LayoutEditor::SetFormInformation(const FormInformation& info) {
  if (!CheckModifiable()) return false;
  VFormProperties& p = document->GetProperties();
  // The list refuses a name another form has (with its alert): the rest is still taken.
  if (!info.name.IsEmpty() && info.name != FormName(*document) && document->database && document->formKey != 0)
    RenameForm(*document->database, document->table, document->formKey, info.name);
  // Groups only: the list would read a user's id back as another group's.
  const std::pair<sLONG, sLONG*> groups[] = {{info.useGroup, &p.codePass}, {info.designGroup, &p.modificationPass}};
  for (const auto& [group, stored] : groups) {
    if (VFormInfo::AdjustGroupId(group) != group || VFormInfo::AdjustGroupId(*stored) == group) continue;
    if (WriteFormEntryGroup(*document, stored == &p.codePass ? kUseGroupAt : kDesignGroupAt, group)) *stored = group;
  }
  const bool lookChanged = KnownLook(info.look) != p.look;
  p.look = KnownLook(info.look);
  p.secondText = info.windowTitle;
  p.menuBarId = info.menuBar;
  if (info.formKind >= 0 && info.formKind <= 6) p.formKind = sWORD(info.formKind);
  p.helpId = info.helpId;
  // An id the form had is kept: the end users' copies go on with it.
  p.endUserEditId = !info.endUserEditable ? 0 : p.endUserEditId != 0 ? p.endUserEditId : NewEndUserEditId();
  p.rightToLeft = info.rightToLeft ? 1 : 0;
  p.published = info.published ? 1 : 0;
  ++document->changeCount;
  if (lookChanged) InvalidateAll(false);
  if (!document->SaveToStore()) return false;
  document->SetSavedMark();
  document->changeCount = 0;
  UpdateMenus();
  return true;
}
