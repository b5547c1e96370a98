// How the objects of a method's form behave: attached lists, bounds, scroll bars and positions,
// resizing, drag and drop, spell checking, keyboard layout, shortcuts, the value they show, the
// forms of subforms and the enabled state of buttons.
#include <cmath>
#include <string>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/FormObjectDesignation.h"
#include "commands/ListBoxColumnDesignation.h"
#include "commands/FormObjectProperties.h"
#include "database/VQzDatabase.h"
#include "design/specs/VEntryAttributes.h"
#include "forms/VFormContext.h"
#include "forms/input/VFormObject_Subform.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/objects/controls/VFormObject_TextEdit.h"
#include "forms/objects/controls/VFormObject_ThermoRuler.h"
#include "forms/records/VFormRecords.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueConversions.h"
#include "legacy/compat/VDragDropSettings.h"
#include "listbox/VFormObject_ListBox.h"
#include "listbox/VGridColumn.h"
#include "lists/VEnumManager.h"
#include "platform/fundus/VIntlMgr.h"
#include "runtime/DateRecord.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::VString;

namespace {

constexpr sWORD kErrBoundNotConvertible = 18;

enum : sLONG { kChoiceList = 0, kRequiredList = 1, kExcludedList = 2 };

bool HasBehaviourController(const FormObjectDesignation& objects) {
  return objects.GetForm() && objects.GetForm()->GetInputController();
}

VEntryAttributes& EntryAttributesOf(VActiveObjectRecord& record) {
  if (!record.entryAttributes) record.entryAttributes = std::make_unique<VEntryAttributes>();
  return *record.entryAttributes;
}

bool IsNumericType(uint8_t type) {
  return type == VT_REAL || type == VT_INTEGER || type == VT_LONGINT || type == VT_LONG8;
}

bool IsGraduated(const VFormObject& object) {
  const sLONG kind = ObjectSubkind(object);
  return kind >= 12 && kind <= 14;
}

}  // namespace

// --- attached lists ------------------------------------------------------------------------------

namespace {

// The list number of a name in the database's lists: -1 for the empty name or an unknown one.
sLONG ListNumberOfName(VFormContext* form, const VString& name) {
  if (name.IsEmpty() || !form || !form->GetDatabase()) return -1;
  VEnumManager_resource* lists = GetDatabaseEnumManager(form->GetDatabase());
  sLONG id = 0;
  return lists && lists->FindIdByName(name, &id) ? id : -1;
}

}  // namespace

// 237: the list of a kind (0 choice, 1 required, 2 excluded) attached by its name.
void SetObjectListByNameCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  sLONG n = objects.Next(), kind = kChoiceList;
  if (call.parameterCount > n && !IsTextValueType(GetParameterType(call, n))) kind = GetLongParameter(call, n++);
  VString name;
  GetTextParameter(call, n, name);
  if (IsLanguageErrorPending() || kind < kChoiceList || kind > kExcludedList || !HasBehaviourController(objects)) return;
  const sLONG number = ListNumberOfName(objects.GetForm(), name);
  objects.ForEach([&](VFormObject& object) {
    VActiveObjectRecord* active = ActiveRecordOf(object);
    if (!active) return;
    if (kind == kChoiceList) {
      object.SetChoiceListRef(number, 0);
      return;
    }
    VEntryAttributes& attributes = EntryAttributesOf(*active);
    (kind == kRequiredList ? attributes.requiredListID : attributes.excludedListID) = sWORD(number);
  });
  ForEachDesignatedListBoxColumn(objects, [&](VFormObject_ListBox& list, VGridColumn& column) {
    column.SetListId(kind, sWORD(number), objects.GetForm()->GetDatabase());
    list.Invalidate(false, false);
  });
}

// 1072: the name of the list of a kind attached by name.
void GetObjectListNameCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG kind = call.parameterCount >= objects.Next() ? GetLongParameter(call, objects.Next()) : kChoiceList;
  VFormObject* object = objects.First();
  VActiveObjectRecord* active = object ? ActiveRecordOf(*object) : nullptr;
  VString name;
  if (active && active->entryAttributes && objects.GetForm()->GetDatabase()) {
    const VEntryAttributes& attributes = *active->entryAttributes;
    const sLONG number = kind == kChoiceList     ? attributes.choiceListID
                         : kind == kRequiredList ? attributes.requiredListID
                         : kind == kExcludedList ? attributes.excludedListID
                                                 : -1;
    if (number != -1) GetEnumNameOrEmpty(objects.GetForm()->GetDatabase(), number, name);
  }
  if (!object && objects.GetForm()) {
    bool first = true;
    ForEachDesignatedListBoxColumn(objects, [&](VFormObject_ListBox&, VGridColumn& column) {
      if (first && column.GetListId(kind) != -1)
        GetEnumNameOrEmpty(objects.GetForm()->GetDatabase(), column.GetListId(kind), name);
      first = false;
    });
  }
  SetTextResult(call, name);
}

// 1266: a hierarchical list attached as the list of a kind; the kind is there only when two
// parameters follow the object.
void SetObjectListByReferenceCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  sLONG n = objects.Next(), kind = kChoiceList;
  if (call.parameterCount - n + 1 == 2) kind = GetLongParameter(call, n++);
  const sLONG reference = GetLongParameter(call, n);
  if (IsLanguageErrorPending() || kind < kChoiceList || kind > kExcludedList || !HasBehaviourController(objects)) return;
  objects.ForEach([&](VFormObject& object) {
    if (kind == kChoiceList)
      object.SetChoiceListName(reference, 0);
    else if (kind == kRequiredList)
      object.SetSecondListName(reference, 0);
    else
      object.SetThirdListName(reference, 0);
  });
  ForEachDesignatedListBoxColumn(objects, [&](VFormObject_ListBox& list, VGridColumn& column) {
    column.SetListRef(kind, reference);
    list.Invalidate(false, false);
  });
}

void GetObjectListReferenceCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG kind = call.parameterCount >= objects.Next() ? GetLongParameter(call, objects.Next()) : kChoiceList;
  VFormObject* object = objects.First();
  sLONG reference = 0;
  if (object)
    reference = kind == kChoiceList     ? object->GetChoiceList(0)
                : kind == kRequiredList ? object->GetSecondList(0)
                : kind == kExcludedList ? object->GetThirdList(0)
                                        : 0;
  bool first = !object;
  ForEachDesignatedListBoxColumn(objects, [&](VFormObject_ListBox&, VGridColumn& column) {
    if (first) reference = column.GetListRef(kind);
    first = false;
  });
  SetLongResult(call, reference);
}

// --- bounds --------------------------------------------------------------------------------------

namespace {

// Field `index` of a "minimum;maximum;;step" format replaced by the number.
VString WithScaleField(const VString& format, size_t index, double value) {
  std::string text = format.ToUTF8();
  std::vector<std::string> fields;
  size_t at = 0;
  while (true) {
    const size_t end = text.find(';', at);
    fields.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  if (fields.size() <= index) fields.resize(index + 1);
  VString number;
  number.AppendReal(value);
  fields[index] = number.ToUTF8();
  std::string joined;
  for (size_t i = 0; i < fields.size(); ++i) joined += (i ? ";" : "") + fields[i];
  return VString(std::string_view(joined));
}

bool ToReal(const ValueCell& value, double* out) {
  if (value.type == VT_BOOLEAN || value.type == VT_UNDEFINED || IsTextValueType(value.type)) return false;
  return ValueCellToReal(&value, out, false);
}

// Entry areas keep their bounds by their value's type: numbers and times as reals, dates as
// dates; false (error 18) when the value does not convert.
bool SetEntryBound(VFormObject& object, const ValueCell& value, bool maximum) {
  VActiveObjectRecord* active = ActiveRecordOf(object);
  const uint8_t type = ObjectValueType(object);
  VEntryBound bound;
  double number = 0;
  if (IsNumericType(type) || type == VT_TIME) {
    if (!ToReal(value, &number)) return false;
    bound.kind = uBYTE(type == VT_TIME ? VT_TIME : VT_REAL);
    bound.number = number;
  } else if (type == VT_DATE) {
    if (value.type != VT_DATE) return false;
    bound.kind = VT_DATE;
    bound.date[0] = value.u.date.day;
    bound.date[1] = value.u.date.month;
    bound.date[2] = value.u.date.year;
  } else {
    return true;
  }
  (maximum ? EntryAttributesOf(*active).firstBound : EntryAttributesOf(*active).secondBound) = bound;
  return true;
}

}  // namespace

// 1242, 1244: the minimum (selector 0) or maximum (1) of entry areas and graduated objects.
void SetObjectBoundCommand(CommandCall& call, sLONG maximum) {
  FormObjectDesignation objects(call);
  ValueCell value;
  if (!CopyParameterValue(call, objects.Next(), &value) || IsLanguageErrorPending()) return;
  bool refused = false;
  if (HasBehaviourController(objects)) {
    objects.ForEach([&](VFormObject& object) {
      if (refused) return;
      if (IsEntryArea(object)) {
        refused = !SetEntryBound(object, value, maximum != 0);
      } else if (IsGraduated(object)) {
        double number = 0;
        if (!ToReal(value, &number)) {
          refused = true;
          return;
        }
        VString format;
        object.GetFormat(format, 0);
        object.SetFormat(WithScaleField(format, maximum ? 1 : 0, number), 0);
        RedrawObject(object);
      }
    });
  }
  ClearValueCell(&value);
  if (refused) RaiseCallError(kErrBoundNotConvertible, call);
}

// 1243, 1245: the minimum (selector 0) or maximum (1) in the object's type.
void GetObjectBoundCommand(CommandCall& call, sLONG maximum) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject* object = objects.First();
  const uint8_t type = object ? ObjectValueType(*object) : uint8_t(VT_UNDEFINED);
  if (object && IsGraduated(*object)) {
    auto* graduated = dynamic_cast<VFormObject_ThermoRuler*>(object);
    const double bound = graduated ? (maximum ? graduated->GetMaximum() : graduated->GetMinimum()) : 0;
    if (type == VT_REAL || type == VT_UNDEFINED)
      SetRealParameter(call, n, bound);
    else
      SetLongParameter(call, n, sLONG(std::lround(bound)));
    return;
  }
  VActiveObjectRecord* active = object && IsEntryArea(*object) ? ActiveRecordOf(*object) : nullptr;
  const VEntryBound* bound = nullptr;
  if (active && active->entryAttributes)
    bound = maximum ? &active->entryAttributes->firstBound : &active->entryAttributes->secondBound;
  if (!bound || bound->kind == 5) {
    SetLongParameter(call, n, 0);
    return;
  }
  if (type == VT_DATE && bound->kind == VT_DATE) {
    DateRecord date{};
    date.day = bound->date[0];
    date.month = bound->date[1];
    date.year = bound->date[2];
    SetDateParameter(call, n, date);
  } else if (type == VT_REAL) {
    SetRealParameter(call, n, bound->number);
  } else if (type == VT_TIME) {
    ValueCell cell;
    InitValueCell(VT_TIME, 0, &cell)->u.time = sLONG(std::lround(bound->number));
    SetParameterValue(call, n, &cell, VT_TIME);
  } else {
    SetLongParameter(call, n, sLONG(std::lround(bound->number)));
  }
}

// 1246, 1247: the mode of a thermometer shown as a progress indicator.
void SetIndicatorModeCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG mode = GetLongParameter(call, objects.Next());
  if (IsLanguageErrorPending() || !HasBehaviourController(objects)) return;
  objects.ForEach([&](VFormObject& object) {
    if (ObjectSubkind(object) != 12) return;
    if (mode >= 1 && mode <= 3) object.GetOptions().indicatorMode = mode;
    RedrawObject(object);
  });
}

void GetIndicatorModeCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetLongResult(call, object && ObjectSubkind(*object) == 12 ? object->GetOptions().indicatorMode : 0);
}

// --- entry options -------------------------------------------------------------------------------

// 1240: the entry option of entry areas; for subforms, the boolean and the long's two bits.
void SetObjectAuxOptionCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const bool flag = GetBooleanParameter(call, n);
  const bool hasLong = call.parameterCount > n;
  const sLONG mode = hasLong ? GetLongParameter(call, n + 1) : 0;
  if (IsLanguageErrorPending() || !HasBehaviourController(objects)) return;
  objects.ForEachRecord([&](VObjectRecord& record, VFormObject* object) {
    if (auto* subform = dynamic_cast<VSubformRecord*>(&record)) {
      subform->subformFlags = nexa::uWORD(flag ? subform->subformFlags | 0x4000 : subform->subformFlags & ~0x4000);
      if (mode == 1) subform->subformFlags |= 0x8000;
      if (mode == 2) subform->subformFlags &= nexa::uWORD(~0x8000);
    } else if (object && IsEntryArea(*object)) {
      object->GetOptions().entryOptionOff = !flag;
    }
  });
}

void GetObjectAuxOptionCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  bool flag = false;
  sLONG mode = 0;
  objects.ForEachRecord([&, done = false](VObjectRecord& record, VFormObject* object) mutable {
    if (done) return;
    if (auto* subform = dynamic_cast<VSubformRecord*>(&record)) {
      flag = (subform->subformFlags & 0x4000) != 0;
      mode = flag ? 0 : (subform->subformFlags & 0x8000) ? 1 : 2;
    } else if (object && IsEntryArea(*object)) {
      flag = !object->GetOptions().entryOptionOff;
    }
    done = true;
  });
  SetBooleanParameter(call, n, flag);
  if (call.parameterCount > n) SetLongParameter(call, n + 1, mode);
}

// 1253, 1254: several lines in entry areas: 0 automatic, 1 yes, 2 no.
void SetObjectMultilineCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG mode = GetLongParameter(call, objects.Next());
  if (IsLanguageErrorPending() || mode < 0 || mode > 2 || !HasBehaviourController(objects)) return;
  objects.ForEach([&](VFormObject& object) {
    if (!IsEntryArea(object)) return;
    object.GetOptions().multiline = uBYTE(mode);
    RedrawObject(object);
  });
}

void GetObjectMultilineCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetLongResult(call, object && IsEntryArea(*object) ? object->GetOptions().multiline : 0);
}

// --- scrolling -----------------------------------------------------------------------------------

namespace {

// Objects that scroll: list boxes, subforms, hierarchical lists and pictures.
bool HasScrollBars(const VFormObject& object) {
  const uBYTE kind = object.GetRecord() ? object.GetRecord()->kind : 0;
  if (kind == kRecordListBox || kind == kRecordSubform || kind == kRecordPicture) return true;
  if (const VActiveObjectRecord* active = ActiveRecordOf(object); active && active->controlKind == 23) return true;
  return ActiveRecordOf(object) && ObjectValueType(object) == VT_PICTURE;
}

}  // namespace

// 843: both booleans (shown or not) or both the objects' own codes.
void SetObjectScrollbarsCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  sLONG horizontal, vertical;
  if (GetParameterType(call, n) == VT_BOOLEAN) {
    horizontal = GetBooleanParameter(call, n) ? 1 : 0;
    vertical = GetBooleanParameter(call, n + 1) ? 1 : 0;
  } else {
    horizontal = GetLongParameter(call, n);
    vertical = GetLongParameter(call, n + 1);
  }
  if (IsLanguageErrorPending() || !HasBehaviourController(objects)) return;
  objects.ForEach([&](VFormObject& object) {
    if (!HasScrollBars(object)) return;
    object.GetOptions().horizontalScrollBar = horizontal;
    object.GetOptions().verticalScrollBar = vertical;
    RedrawObject(object);
  });
}

void GetObjectScrollbarsCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject* object = objects.First();
  const sLONG horizontal = object ? object->GetOptions().horizontalScrollBar : 0;
  const sLONG vertical = object ? object->GetOptions().verticalScrollBar : 0;
  if (GetParameterType(call, n) == VT_BOOLEAN) {
    SetBooleanParameter(call, n, horizontal != 0);
    if (call.parameterCount > n) SetBooleanParameter(call, n + 1, vertical != 0);
  } else {
    SetLongParameter(call, n, horizontal);
    if (call.parameterCount > n) SetLongParameter(call, n + 1, vertical);
  }
}

// 906: an optional position and second position, each before an optional trailing `*`.
void SetObjectScrollPositionCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  sLONG n = objects.Next();
  sLONG positions[2] = {-1, -1};
  for (sLONG& position : positions) {
    if (n > call.parameterCount || IsStarParameter(call, n)) break;
    position = GetLongParameter(call, n++);
  }
  if (IsLanguageErrorPending() || !HasBehaviourController(objects)) return;
  objects.ForEach([&](VFormObject& object) {
    object.GetOptions().scrollPosition = positions[0];
    object.GetOptions().secondScrollPosition = positions[1];
    RedrawObject(object);
  });
}

void GetObjectScrollPositionCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject* object = objects.First();
  SetLongParameter(call, n, object ? object->GetOptions().scrollPosition : 0);
  if (call.parameterCount > n) SetLongParameter(call, n + 1, object ? object->GetOptions().secondScrollPosition : 0);
}

// --- resizing ------------------------------------------------------------------------------------

namespace {

// The language says 0 none, 1 move, 2 grow; the record keeps grow in the low bit of a direction's
// two, move in the high one.
uBYTE ResizeBitsOfLanguage(sLONG code) { return code == 1 ? 2 : code == 2 ? 1 : 0; }
sLONG LanguageOfResizeBits(uBYTE bits) { return bits & 1 ? 2 : bits & 2 ? 1 : 0; }

}  // namespace

// 1175: how the objects follow the window's resizing, across and down; other values leave a
// direction as it is.
void SetObjectResizingCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  const sLONG horizontal = GetLongParameter(call, n), vertical = GetLongParameter(call, n + 1);
  if (IsLanguageErrorPending() || !HasBehaviourController(objects)) return;
  objects.ForEachRecord([&](VObjectRecord& record, VFormObject*) {
    uBYTE flags = record.resizeFlags;
    if (horizontal >= 0 && horizontal <= 2) flags = uBYTE((flags & ~0x03) | ResizeBitsOfLanguage(horizontal));
    if (vertical >= 0 && vertical <= 2) flags = uBYTE((flags & ~0x0C) | ResizeBitsOfLanguage(vertical) << 2);
    record.resizeFlags = flags;
  });
}

void GetObjectResizingCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VObjectRecord* record = objects.FirstRecord();
  const uBYTE flags = record ? record->resizeFlags : 0;
  SetLongParameter(call, n, LanguageOfResizeBits(flags & 0x03));
  SetLongParameter(call, n + 1, LanguageOfResizeBits(uBYTE((flags >> 2) & 0x03)));
}

// --- drag and drop -------------------------------------------------------------------------------

// 1183: draggable, automatic drag, droppable, automatic drop.
void SetObjectDragOptionsCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  bool flags[4];
  for (sLONG i = 0; i < 4; ++i) flags[i] = GetBooleanParameter(call, n + i);
  if (IsLanguageErrorPending() || !HasBehaviourController(objects)) return;
  objects.ForEach([&](VFormObject& object) {
    VDragDropSettings* settings = object.GetDragDropSettingsForEdit(true);
    if (!settings) return;
    settings->draggable = flags[0];
    settings->automaticDrag = flags[1];
    settings->droppable = flags[2];
    settings->automaticDrop = flags[3];
  });
}

// 1184: droppable and automatic drop as the object applies them, then draggable and automatic
// drag.
void GetObjectDragOptionsCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject* object = objects.First();
  VDragDropSettings* settings = object ? object->GetDragDropSettings() : nullptr;
  bool automaticDrop = object && object->IsAutomaticDrop();
  if (automaticDrop && IsEntryArea(*object)) automaticDrop = IsObjectEnterable(*object);
  SetBooleanParameter(call, n, object && object->IsDroppable());
  SetBooleanParameter(call, n + 1, automaticDrop);
  SetBooleanParameter(call, n + 2, settings && settings->draggable);
  SetBooleanParameter(call, n + 3, settings && settings->automaticDrag);
}

// --- text entry: spell checking and keyboard layout ----------------------------------------------

void SetObjectSpellcheckCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const bool flag = GetBooleanParameter(call, objects.Next());
  if (IsLanguageErrorPending() || !HasBehaviourController(objects)) return;
  objects.ForEach([&](VFormObject& object) {
    if (!dynamic_cast<VFormObject_TextEdit*>(&object) || object.GetOptions().spellcheck == flag) return;
    object.GetOptions().spellcheck = flag;
    RedrawObject(object);
  });
}

void GetObjectSpellcheckCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  SetBooleanResult(call, object && dynamic_cast<VFormObject_TextEdit*>(object) && object->GetOptions().spellcheck);
}

// 1179: an RFC 3066 language code the system knows ("fr-CA"), or the empty text for none.
void SetObjectKeyboardLayoutCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VString code;
  GetTextParameter(call, objects.Next(), code);
  if (IsLanguageErrorPending() || !HasBehaviourController(objects)) return;
  nexa::DialectCode dialect = nexa::DC_NONE;
  if (!code.IsEmpty() && !nexa::VIntlMgr::GetDialectCodeWithRFC3066BisLanguageCode(code, dialect)) return;
  objects.ForEach([&](VFormObject& object) {
    if (dynamic_cast<VFormObject_TextEdit*>(&object)) object.SetKeyboardDialect(dialect);
  });
}

void GetObjectKeyboardLayoutCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VFormObject* object = objects.First();
  const nexa::DialectCode dialect =
      object && dynamic_cast<VFormObject_TextEdit*>(object) ? object->GetKeyboardDialect() : nexa::DC_NONE;
  VString code;
  if (dialect != nexa::DC_NONE && !nexa::VIntlMgr::GetBCP47LanguageCode(dialect, code)) code.Clear();
  SetTextResult(call, code);
}

// --- shortcuts -----------------------------------------------------------------------------------

namespace {

struct KeyName {
  const char* name;
  nexa::uLONG code;
};

const KeyName kKeyNames[] = {
    {"[F1]", 112},         {"[F2]", 113},          {"[F3]", 114},        {"[F4]", 115},
    {"[F5]", 116},         {"[F6]", 117},          {"[F7]", 118},        {"[F8]", 119},
    {"[F9]", 120},         {"[F10]", 121},         {"[F11]", 122},       {"[F12]", 123},
    {"[F13]", 124},        {"[F14]", 125},         {"[F15]", 126},       {"[Return]", 13},
    {"[Enter]", 43},       {"[Backspace]", 8},     {"[Tab]", 9},         {"[Esc]", 27},
    {"[Del]", 46},         {"[Home]", 36},         {"[End]", 35},        {"[Help]", 47},
    {"[Page up]", 33},     {"[Page down]", 34},    {"[left arrow]", 37}, {"[right arrow]", 39},
    {"[up arrow]", 38},    {"[down arrow]", 40},
};

// The language's modifier bits (0x100 command, 0x200 shift, 0x400 caps lock, 0x800 option,
// 0x1000 control) and the object's (0x02 shift, 0x08 option, 0x10 command or control).
nexa::uWORD ObjectModifiers(sLONG language) {
  nexa::uWORD bits = 0;
  if (language & 0x100) bits |= 0x10;
  if (language & 0x200) bits |= 0x02;
  if (language & 0x800) bits |= 0x08;
  if (language & 0x1000) bits |= 0x10;
  return bits;
}

sLONG LanguageModifiers(nexa::uWORD bits) {
  sLONG language = 0;
  if (bits & 0x10) language |= 0x100 | 0x1000;
  if (bits & 0x02) language |= 0x200;
  if (bits & 0x08) language |= 0x800;
  return language;
}

}  // namespace

// 1185: a key name ("[F5]") or a character, and the modifiers.
void SetObjectShortcutCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VString key;
  GetTextParameter(call, n, key);
  const sLONG modifiers = GetLongParameter(call, n + 1);
  if (IsLanguageErrorPending()) return;
  nexa::uLONG code = 0;
  for (const KeyName& name : kKeyNames)
    if (key.EqualToString(VString(name.name), false)) code = name.code;
  if (code != 0) {
    key.Clear();
  } else {
    for (sLONG i = 0; i < key.GetLength(); ++i)
      if (key[i] < 32) return;  // control characters make no shortcut
  }
  objects.ForEach([&](VFormObject& object) {
    VActiveObjectRecord* active = ActiveRecordOf(object);
    if (!active) return;
    active->shortcutText = key;
    active->shortcutKeyCode = code;
    active->shortcutModifiers = ObjectModifiers(modifiers);
  });
}

void GetObjectShortcutCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VFormObject* object = objects.First();
  VActiveObjectRecord* active = object ? ActiveRecordOf(*object) : nullptr;
  VString key;
  sLONG modifiers = 0;
  if (active) {
    key = active->shortcutText;
    for (const KeyName& name : kKeyNames)
      if (active->shortcutKeyCode != 0 && name.code == active->shortcutKeyCode) key = VString(name.name);
    modifiers = LanguageModifiers(active->shortcutModifiers);
  }
  SetTextParameter(call, n, key);
  SetLongParameter(call, n + 1, modifiers);
}

// --- the value shown -----------------------------------------------------------------------------

// 1264: the variable or field the objects show; a nil pointer gives each a new variable of its
// own.
void SetObjectDataSourceCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VariableReference pointer;
  GetPointerParameter(call, objects.Next(), &pointer);
  if (IsLanguageErrorPending() || !HasBehaviourController(objects)) return;
  const bool nil = IsNilVariableReference(&pointer);
  VFormContext* form = objects.GetForm();
  objects.ForEach([&](VFormObject& object) {
    VDataSource* source = nil ? VFormObject::NewDynamicVariableSource(form, object.GetValueType(), false)
                              : NewFieldOrVariableDataSource(form->GetLanguageContext(), &pointer);
    if (!source) return;
    object.SetDataSource(source, 0);
    source->Release();
    RedrawObject(object);
  });
}

void GetObjectDataSourceCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  VariableReference reference;
  ClearVariableReference(&reference);
  if (VFormObject* object = objects.First())
    if (!object->GetVariableReference(&reference)) ClearVariableReference(&reference);
  SetPointerResult(call, reference);
}

// --- subforms ------------------------------------------------------------------------------------

// 1138: the detail form (and list form) a subform shows, of a table given after the object.
void SetSubformCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  sLONG n = objects.Next(), table = 0;
  if (ReadTableReferenceParameter(call, n, &table, false)) ++n;
  VString detail, list;
  GetTextParameter(call, n, detail);
  if (call.parameterCount > n) GetTextParameter(call, n + 1, list);
  if (IsLanguageErrorPending()) return;
  objects.ForEachRecord([&, done = false](VObjectRecord& record, VFormObject* object) mutable {
    auto* subform = dynamic_cast<VSubformRecord*>(&record);
    if (done || !subform) return;
    // A subform that shows its forms changes at the form's next update, once the forms are found.
    if (auto* shown = dynamic_cast<VFormObject_Subform*>(object)) {
      done = true;
      const sLONG current = subform->tableReference < 0 ? -subform->tableReference : 0;
      if (sLONG error = shown->SetPendingSubform(table > 0 ? table : current, detail, list); error != 0) {
        VString text("The subform cannot show the form \"");
        text += detail.IsEmpty() ? list : detail;
        text += VString(error == VFormObject_Subform::kErrorBadTable     ? "\": there is no such table."
                         : error == VFormObject_Subform::kErrorNoForm    ? "\": there is no such form."
                                                                        : "\": it shows the subform itself.");
        RaiseCallErrorWithText(sWORD(error), call, text);
      }
      return;
    }
    if (table > 0) subform->tableReference = sWORD(-table);
    subform->detailFormName = detail;
    subform->listFormName = list;
    done = true;
  });
  ShowFormChanges(objects.GetForm());
}

// 1139: the subform's table (a pointer), detail form and list form, each while the call has it.
void GetSubformCommand(CommandCall& call, sLONG) {
  FormObjectDesignation objects(call);
  const sLONG n = objects.Next();
  VSubformRecord* subform = nullptr;
  objects.ForEachRecord([&](VObjectRecord& record, VFormObject*) {
    if (!subform) subform = dynamic_cast<VSubformRecord*>(&record);
  });
  VariableReference table;
  ClearVariableReference(&table);
  if (subform && subform->tableReference < 0) table.u.field.table = sWORD(-subform->tableReference);
  ValueCell cell;
  if (MakePointerCell(table, &cell)) {
    SetParameterValue(call, n, &cell, VT_POINTER);
    ClearValueCell(&cell);
  }
  if (call.parameterCount > n) SetTextParameter(call, n + 1, subform ? subform->detailFormName : VString());
  if (call.parameterCount > n + 1) SetTextParameter(call, n + 2, subform ? subform->listFormName : VString());
}

// --- buttons -------------------------------------------------------------------------------------

// 192, 193: the enabled flag of a button's variable: set (192) or cleared (193). By name, the
// variables of the matching controls of style 0 to 2.
void SetButtonVariableEnabledCommand(CommandCall& call, sLONG disable) {
  if (call.parameterCount >= 1 && !IsStarParameter(call, 1)) {
    if (DataSourceRef source{GetParameterDataSource(call, 1, false)}) source->SetVariableFlag(disable != 0);
    FormObjectDesignation(call).ForEach([](VFormObject& object) { RedrawObject(object); });
    return;
  }
  FormObjectDesignation objects(call);
  objects.ForEach([&](VFormObject& object) {
    if (!ActiveRecordOf(object) || object.GetButtonStyle() > 2) return;
    if (VDataSource* source = object.GetDataSource()) source->SetVariableFlag(disable != 0);
    RedrawObject(object);
  });
}
