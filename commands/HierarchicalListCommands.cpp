// The language's hierarchical list commands: each reads its parameters, designates the list by
// its number or through the form objects that show it (`*` and a name pattern), and calls one
// operation of the application's list registry.
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/FormObjectDesignation.h"
#include "commands/FormObjectProperties.h"
#include "database/VQzDatabase.h"
#include "forms/VFormContext.h"
#include "forms/objects/VFormObject.h"
#include "forms/objects/VFormObjectRef.h"
#include "language/interpreter/ExpressionEvaluation.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "language/values/VariableReference.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VPicture.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr nexa::VError kListRefused = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
constexpr nexa::sWORD kErrRefusedInComponent = -10511;

void RaiseListRefused(const CommandCall& call) {
  nexa::VTask::GetCurrent()->PushRetainedError(new nexa::VErrorBase(kListRefused));
  if (call.block) SetPendingLanguageErrorCode(call.block->CheckPushedError());
}

VQzDatabase* Database(const CommandCall& call) { return GetCallDatabase(call); }

VTreeCommands* Registry(const CommandCall& call) {
  // Every database of the application numbers its lists in the one registry.
  return Database(call) || call.block ? GetTreeCommands() : nullptr;
}

const nexa::VCollator* Collator(const CommandCall& call) {
  VDBLanguageContext* context = GetCallLanguageContext(call);
  return context ? context->GetCollator() : nullptr;
}

// Form objects that show lists: hierarchical lists, pop-up menus and drop-downs, tab controls.
bool ShowsList(const VFormObject& object) {
  switch (ObjectSubkind(object)) {
    case 5: case 16: case 21: case 23: case 24: case 26: return true;
    default: return false;
  }
}

sLONG ListNumberOfObject(VFormObject& object) {
  VDataSource* source = object.GetDataSource();
  sLONG number = 0;
  if (source) source->GetLong(&number);
  return number;
}

// The list a form object of exactly that name shows.
VTree* FindObjectList(const VString& name, VFormContext* form) {
  if (!form || name.IsEmpty()) return nullptr;
  auto reference = nexa::VRefPtr<VFormObjectRef>::Adopt(new VFormObjectRef(name));
  for (VFormObject* object : FindMatchingFormObjects(form, *reference)) {
    VString objectName;
    object->GetName(objectName);
    if (ShowsList(*object) && objectName.EqualToString(name, true))
      return GetTreeCommands()->FindList(ListNumberOfObject(*object));
  }
  return nullptr;
}

// The list and the objects a command designates: a number, or `*` and a pattern that walks the
// matching objects of the form (the first one, or each in form order).
class VTreeCommandsIterator {
 public:
  VTreeCommandsIterator(const CommandCall& call, bool allMatches) : fAll(allMatches) {
    VTreeCommands::SetObjectListFinder(&FindObjectList);
    if (!IsStarParameter(call, 1)) {
      fNumber = GetLongParameter(call, 1);
      fNext = 2;
      return;
    }
    VString pattern;
    GetTextParameter(call, 2, pattern);
    fNext = 3;
    fForm = GetCommandFormContext(call);
    if (pattern.IsEmpty() || !fForm) return;
    auto reference = nexa::VRefPtr<VFormObjectRef>::Adopt(new VFormObjectRef(pattern));
    for (VFormObject* object : FindMatchingFormObjects(fForm, *reference)) {
      if (!ShowsList(*object)) continue;
      VString name;
      object->GetName(name);
      fNames.push_back(name);
      if (!fAll) break;
    }
    fByName = true;
  }

  // The parameter after the designation.
  sLONG Next() const { return fNext; }
  sLONG Number() const { return fNumber; }
  VFormContext* Form() const { return fForm; }
  bool ByName() const { return fByName; }
  // Runs once per matching object (once with an empty name for a number); false when none ran.
  template <class F>
  bool ForEach(F apply) const {
    if (!fByName) {
      apply(VString());
      return true;
    }
    for (const VString& name : fNames) apply(name);
    return !fNames.empty();
  }

 private:
  bool fAll;
  bool fByName = false;
  sLONG fNumber = 0;
  sLONG fNext = 2;
  VFormContext* fForm = nullptr;
  std::vector<VString> fNames;
};

struct ItemDesignation {
  sLONG reference = 0;
  bool useSelection = false;
};

ItemDesignation GetItemParameter(const CommandCall& call, sLONG n) {
  ItemDesignation item;
  if (IsStarParameter(call, n))
    item.useSelection = true;
  else
    item.reference = GetLongParameter(call, n);
  return item;
}

bool Present(const CommandCall& call, sLONG n) { return call.parameterCount >= n; }

sLONG OptionalLong(const CommandCall& call, sLONG n, sLONG absent) {
  return Present(call, n) ? GetLongParameter(call, n) : absent;
}

bool OptionalBoolean(const CommandCall& call, sLONG n, bool absent) {
  return Present(call, n) ? GetBooleanParameter(call, n) : absent;
}

// The longints of an array parameter; none when the parameter is not an array. A read error
// drops what was gathered.
// Item, text, new reference, then the optional sub-list (0: none) and expanded state (false).
struct ItemChange {
  ItemDesignation item;
  VString text;
  sLONG newReference = 0;
  sLONG subList = 0;
  bool expanded = false;
};

ItemChange GetItemChangeParameters(const CommandCall& call, sLONG n) {
  ItemChange change;
  change.item = GetItemParameter(call, n);
  GetTextParameter(call, n + 1, change.text);
  change.newReference = GetLongParameter(call, n + 2);
  change.subList = OptionalLong(call, n + 3, 0);
  change.expanded = OptionalBoolean(call, n + 4, false);
  return change;
}

std::vector<sLONG> GatherLongArray(const CommandCall& call, sLONG n) {
  std::vector<sLONG> values;
  if (!Present(call, n) || IsStarParameter(call, n)) return values;
  ValueCell array{};
  if (!CopyParameterValue(call, n, &array)) return values;
  if (IsArrayValueType(array.type)) {
    if (IsNumericValueType(ElementTypeOfArray(array.type)))
      for (sLONG i = 1, count = GetArrayValueCount(&array); i <= count; ++i) values.push_back(GetLongElement(&array, i));
    else
      RaiseCallError(kCmdErrNotANumberArray, call);
  }
  ClearValueCell(&array);
  if (IsLanguageErrorPending()) values.clear();
  return values;
}

std::vector<VString> GatherTextArray(const CommandCall& call, sLONG n) {
  std::vector<VString> values;
  ValueCell array{};
  if (!CopyParameterValue(call, n, &array)) return values;
  if (IsArrayValueType(array.type)) {
    for (sLONG i = 1, count = GetArrayValueCount(&array); i <= count; ++i) {
      VString text;
      GetTextElement(&array, i, text);
      values.push_back(text);
    }
  } else {
    RaiseCallError(kCmdErrNotAnArray, call);
  }
  ClearValueCell(&array);
  return values;
}

bool SetLongArrayParameter(const CommandCall& call, sLONG n, const std::vector<sLONG>& values) {
  auto* array = new nexa::VJSONArray();
  for (sLONG v : values) array->Push(nexa::VJSONValue(double(v)));
  const bool done = SetArrayParameterFromJSON(call, n, VT_ARRAY_LONGINT, array);
  array->Release();
  return done;
}

bool RefusedInComponent(const CommandCall& call, const char* commandName) {
  VQzDatabase* database = Database(call);
  if (!database || !database->IsComponent()) return false;
  RaiseCallErrorWithText(kErrRefusedInComponent, call, VString(commandName));
  return true;
}

}  // namespace

// 375: a new list.
void Command_375(CommandCall& call, sLONG) {
  VTreeCommands* registry = Registry(call);
  SetLongResult(call, registry ? registry->NewList(Database(call)) : 0);
}

// 376: an item appended.
void Command_376(CommandCall& call, sLONG) {
  const sLONG number = GetLongParameter(call, 1);
  VString text;
  GetTextParameter(call, 2, text);
  const sLONG reference = GetLongParameter(call, 3);
  const sLONG subList = OptionalLong(call, 4, 0);
  const bool expanded = OptionalBoolean(call, 5, false);
  if (IsLanguageErrorPending()) return;
  VTreeCommands* registry = Registry(call);
  if (!registry || !registry->AppendItem(number, text, reference, subList, expanded)) RaiseListRefused(call);
}

// 377: a list deleted, with its sub-lists when `*` follows.
void Command_377(CommandCall& call, sLONG) {
  if (!IsNumericValueType(GetParameterType(call, 1))) return;
  const sLONG number = GetLongParameter(call, 1);
  if (IsLanguageErrorPending()) return;
  if (VTreeCommands* registry = Registry(call)) registry->DeleteList(number, IsStarParameter(call, 2), Database(call));
}

// 378: an item by position (or the selected one) read into variables.
void Command_378(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, false);
  const sLONG n = designation.Next();
  const bool useSelection = IsStarParameter(call, n);
  const sLONG position = useSelection ? 0 : GetLongParameter(call, n);
  if (IsLanguageErrorPending()) return;
  VTreeItemInfo info;
  designation.ForEach([&](const VString& name) {
    GetTreeCommands()->GetItem(designation.Number(), name, position, useSelection, designation.Form(), info);
  });
  SetLongParameter(call, n + 1, info.reference);
  SetTextParameter(call, n + 2, info.text);
  if (Present(call, n + 3)) SetLongParameter(call, n + 3, info.subList);
  if (Present(call, n + 4)) SetBooleanParameter(call, n + 4, info.expanded);
}

// 379: the selected items.
void Command_379(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, false);
  const sLONG n = designation.Next();
  const bool byReference = IsStarParameter(call, n) || IsStarParameter(call, n + 1);
  std::vector<sLONG> selected;
  designation.ForEach([&](const VString& name) {
    GetTreeCommands()->GetSelectedItems(designation.Number(), name, byReference, designation.Form(), selected);
  });
  if (Present(call, n) && !IsStarParameter(call, n)) SetLongArrayParameter(call, n, selected);
  SetLongResult(call, selected.empty() ? 0 : selected.front());
}

// 380: the number of items (every item with `*`, else the visible ones).
void Command_380(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, false);
  const bool all = IsStarParameter(call, designation.Next());
  sLONG count = 0;
  designation.ForEach([&](const VString& name) {
    count = GetTreeCommands()->CountItems(designation.Number(), name, all, designation.Form());
  });
  SetLongResult(call, count);
}

// 381: items selected by position.
void Command_381(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, true);
  const sLONG n = designation.Next();
  const sLONG position = GetLongParameter(call, n);
  std::vector<sLONG> positions = GatherLongArray(call, n + 1);
  if (IsLanguageErrorPending()) return;
  if (position > 0) positions.insert(positions.begin(), position);
  designation.ForEach([&](const VString& name) {
    GetTreeCommands()->SelectItemsByPosition(designation.Number(), name, positions, designation.Form());
  });
}

// 382: lists redraw themselves as they change.
void Command_382(CommandCall& call, sLONG) { GetTreeCommands()->IgnoreList(GetLongParameter(call, 1)); }

// 383: a choice list of the database as a new list.
void Command_383(CommandCall& call, sLONG) {
  VString name;
  GetTextParameter(call, 1, name);
  if (IsLanguageErrorPending()) return;
  VTreeCommands* registry = Registry(call);
  SetLongResult(call, registry ? registry->LoadChoiceList(name, Database(call)) : 0);
}

// 384: a list kept as a choice list of the database.
void Command_384(CommandCall& call, sLONG) {
  if (RefusedInComponent(call, "Save choice list")) return;
  const sLONG number = GetLongParameter(call, 1);
  VString name;
  GetTextParameter(call, 2, name);
  if (IsLanguageErrorPending() || name.IsEmpty()) return;
  if (VTreeCommands* registry = Registry(call)) registry->SaveChoiceList(number, name, Database(call));
}

// 385: an item changed.
void Command_385(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, true);
  const ItemChange change = GetItemChangeParameters(call, designation.Next());
  if (IsLanguageErrorPending()) return;
  bool accepted = false;
  const bool ran = designation.ForEach([&](const VString& name) {
    accepted = GetTreeCommands()->SetItem(designation.Number(), name, change.item.reference, change.item.useSelection,
                                          change.text, change.newReference, change.subList, change.expanded,
                                          designation.Form());
  });
  if (!ran || !accepted) RaiseListRefused(call);
}

// 386: an item's enterable flag, style, icon and colour.
void Command_386(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, true);
  const sLONG n = designation.Next();
  const ItemDesignation item = GetItemParameter(call, n);
  const bool enterable = GetBooleanParameter(call, n + 1);
  const sLONG style = GetLongParameter(call, n + 2);
  const sLONG icon = GetLongParameter(call, n + 3);
  VTreeGiven<sLONG> color;
  if (Present(call, n + 4)) color = {true, GetLongParameter(call, n + 4)};
  if (IsLanguageErrorPending()) return;
  designation.ForEach([&](const VString& name) {
    GetTreeCommands()->SetItemProperties(designation.Number(), name, item.reference, item.useSelection, enterable,
                                         style, icon, color, designation.Form());
  });
}

// 387: the list's display properties.
void Command_387(CommandCall& call, sLONG) {
  const sLONG number = GetLongParameter(call, 1);
  const sLONG appearance = GetLongParameter(call, 2);
  VTreeGiven<sLONG> icon, lineHeight;
  VTreeGiven<bool> toggleOff, multiple, editable;
  if (Present(call, 3)) icon = {true, GetLongParameter(call, 3)};
  if (Present(call, 4)) lineHeight = {true, GetLongParameter(call, 4)};
  if (Present(call, 5)) toggleOff = {true, GetBooleanParameter(call, 5)};
  if (Present(call, 6)) multiple = {true, GetBooleanParameter(call, 6)};
  if (Present(call, 7)) editable = {true, GetBooleanParameter(call, 7)};
  if (IsLanguageErrorPending()) return;
  // The list keeps whether a double-click toggles; the command says whether it does not.
  VTreeGiven<bool> toggles{toggleOff.given, !toggleOff.value};
  GetTreeCommands()->SetListProperties(number, appearance, icon, lineHeight, toggles, multiple, editable);
}

// 391: a list sorted, descending with `<`.
void Command_391(CommandCall& call, sLONG) {
  const sLONG number = GetLongParameter(call, 1);
  if (IsLanguageErrorPending()) return;
  const bool descending = Present(call, 2) && IsOperatorParameter(call, 2, 4);
  GetTreeCommands()->SortList(number, !descending, Collator(call));
}

// 621: whether the number names a list the language may use.
void Command_621(CommandCall& call, sLONG) {
  const sLONG number = GetLongParameter(call, 1);
  // Lists of the internal dialogs are the program's own: the language of the application
  // sees them only from there.
  VQzDatabase* database = Database(call);
  SetBooleanResult(call, !IsLanguageErrorPending() && GetTreeCommands()->IsValidList(number, database));
}

// 624: an item deleted, with its sub-list when `*` follows.
void Command_624(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, true);
  const sLONG n = designation.Next();
  const ItemDesignation item = GetItemParameter(call, n);
  if (IsLanguageErrorPending()) return;
  const bool deep = IsStarParameter(call, n + 1);
  designation.ForEach([&](const VString& name) {
    GetTreeCommands()->DeleteItem(designation.Number(), name, item.reference, item.useSelection, deep,
                                  designation.Form());
  });
}

// 625: an item inserted before the designated one.
void Command_625(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, true);
  const ItemChange change = GetItemChangeParameters(call, designation.Next());
  if (IsLanguageErrorPending()) return;
  bool refused = false;
  const bool ran = designation.ForEach([&](const VString& name) {
    if (refused) return;
    refused = !GetTreeCommands()->InsertItemBefore(designation.Number(), name, change.item.reference,
                                                   change.item.useSelection, change.text, change.newReference,
                                                   change.subList, change.expanded, designation.Form());
  });
  if (!ran || refused) RaiseListRefused(call);
}

// 626: a copy of a list.
void Command_626(CommandCall& call, sLONG) {
  const sLONG number = GetLongParameter(call, 1);
  SetLongResult(call, IsLanguageErrorPending() ? 0 : GetTreeCommands()->CopyList(number, GetCommandFormContext(call)));
}

// 629: the position of an item (its ancestors expanded).
void Command_629(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, false);
  const sLONG reference = GetLongParameter(call, designation.Next());
  sLONG position = 0;
  if (!IsLanguageErrorPending())
    designation.ForEach([&](const VString& name) {
      position = GetTreeCommands()->GetItemPosition(designation.Number(), name, reference, designation.Form());
    });
  SetLongResult(call, position);
}

// 630: items selected by reference.
void Command_630(CommandCall& call, sLONG) {
  const sLONG number = GetLongParameter(call, 1);
  const sLONG reference = GetLongParameter(call, 2);
  std::vector<sLONG> refs = GatherLongArray(call, 3);
  if (IsLanguageErrorPending()) return;
  refs.push_back(reference);
  GetTreeCommands()->SelectItemsByReference(number, VString(), refs, GetCommandFormContext(call));
}

// 631: an item's enterable flag, style, icon and colour read.
void Command_631(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, false);
  const sLONG n = designation.Next();
  const ItemDesignation item = GetItemParameter(call, n);
  if (IsLanguageErrorPending()) return;
  bool enterable = false;
  sLONG style = 0, icon = 0, color = 0;
  designation.ForEach([&](const VString& name) {
    GetTreeCommands()->GetItemProperties(designation.Number(), name, item.reference, item.useSelection,
                                         designation.Form(), &enterable, &style, &icon, &color);
  });
  SetBooleanParameter(call, n + 1, enterable);
  if (Present(call, n + 2)) SetLongParameter(call, n + 2, style);
  if (Present(call, n + 3)) SetLongParameter(call, n + 3, icon);
  if (Present(call, n + 4)) SetLongParameter(call, n + 4, color);
}

// 632: the list's display properties read.
void Command_632(CommandCall& call, sLONG) {
  const sLONG number = GetLongParameter(call, 1);
  if (IsLanguageErrorPending()) return;
  VTreeListProperties properties;
  const bool found = GetTreeCommands()->GetListProperties(number, properties);
  const sLONG values[] = {properties.appearance,
                          properties.icon,
                          properties.lineHeight,
                          found ? !properties.doubleClickToggles : 1,
                          properties.multipleSelection,
                          properties.editableByUser};
  for (sLONG i = 0; i < 6; ++i)
    if (Present(call, i + 2)) SetLongParameter(call, i + 2, values[i]);
}

// 633: the reference of the item an item shows under.
void Command_633(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, false);
  const ItemDesignation item = GetItemParameter(call, designation.Next());
  sLONG parent = 0;
  if (!IsLanguageErrorPending())
    designation.ForEach([&](const VString& name) {
      parent = GetTreeCommands()->GetParentItemRef(designation.Number(), name, item.reference, item.useSelection,
                                                   designation.Form());
    });
  SetLongResult(call, parent);
}

// 950: an item's icon given as a picture.
void Command_950(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, true);
  const sLONG n = designation.Next();
  const ItemDesignation item = GetItemParameter(call, n);
  if (IsLanguageErrorPending()) return;
  nexa::VPicture picture;
  VDataSource* bound = nullptr;
  if (GetParameterType(call, n + 1) == VT_POINTER) {
    // A pointer gives the variable or the field that holds the picture.
    VariableReference pointer;
    if (!ReadPointerParameter(call, n + 1, &pointer)) return;
    bound = NewFieldOrVariableDataSource(GetCallLanguageContext(call), &pointer);
    if (!bound) {
      RaiseCallError(kCmdErrNotAVariable, call);
      return;
    }
  } else {
    bound = GetParameterDataSource(call, n + 1, true);
  }
  DataSourceRef source(bound);
  if (!source || !RaiseCommandError(call.block, source->GetPicture(picture), VT_PICTURE)) return;
  designation.ForEach([&](const VString& name) {
    GetTreeCommands()->SetItemIconPicture(designation.Number(), name, item.reference, item.useSelection, picture,
                                          designation.Form());
  });
}

// 951: an item's icon read into a picture variable.
void Command_951(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, false);
  const sLONG n = designation.Next();
  const ItemDesignation item = GetItemParameter(call, n);
  if (IsLanguageErrorPending()) return;
  nexa::VPicture picture;
  bool found = false;
  designation.ForEach([&](const VString& name) {
    found = GetTreeCommands()->GetItemIconPicture(designation.Number(), name, item.reference, item.useSelection,
                                                  picture, designation.Form());
  });
  if (!found) return;
  DataSourceRef source(GetParameterDataSource(call, n + 1, false));
  if (!source) {
    RaiseCallError(kCmdErrNotAssignable, call);
    return;
  }
  RaiseCommandError(call.block, source->SetPicture(picture), VT_PICTURE, true);
}

// 952: the items whose text is like the value.
void Command_952(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, false);
  const sLONG n = designation.Next();
  VString pattern;
  GetTextParameter(call, n, pattern);
  const sLONG scope = GetLongParameter(call, n + 1);
  if (IsLanguageErrorPending()) return;
  const bool byReference = IsStarParameter(call, n + 2) || IsStarParameter(call, n + 3);
  const bool withArray = Present(call, n + 2) && !IsStarParameter(call, n + 2);
  std::vector<sLONG> found;
  sLONG first = 0;
  designation.ForEach([&](const VString& name) {
    GetTreeCommands()->FindInList(designation.Number(), name, pattern, scope, withArray ? &found : nullptr, byReference,
                                  &first, Collator(call), designation.Form());
  });
  if (withArray) SetLongArrayParameter(call, n + 2, found);
  SetLongResult(call, first);
}

// 953: an item's font, by number or by name.
void Command_953(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, true);
  const sLONG n = designation.Next();
  const ItemDesignation item = GetItemParameter(call, n);
  const bool byNumber = IsNumericValueType(GetParameterType(call, n + 1));
  sLONG number = 0;
  VString fontName;
  if (byNumber)
    number = GetLongParameter(call, n + 1);
  else
    GetTextParameter(call, n + 1, fontName);
  if (IsLanguageErrorPending()) return;
  designation.ForEach([&](const VString& name) {
    GetTreeCommands()->SetItemFont(designation.Number(), name, item.reference, item.useSelection, number,
                                   byNumber ? nullptr : &fontName, designation.Form());
  });
}

// 954: the name of an item's font.
void Command_954(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, false);
  const ItemDesignation item = GetItemParameter(call, designation.Next());
  VString font;
  if (!IsLanguageErrorPending())
    designation.ForEach([&](const VString& name) {
      font = GetTreeCommands()->GetItemFontName(designation.Number(), name, item.reference, item.useSelection,
                                                designation.Form());
    });
  SetTextResult(call, font);
}

// 957: the database's choice lists.
void Command_957(CommandCall& call, sLONG) {
  std::vector<sLONG> numbers;
  std::vector<VString> names;
  VEnumIterator lists(Database(call));
  while (VEnumInfo* info = lists.Next()) {
    numbers.push_back(info->GetID());
    VString name;
    info->GetName(name);
    names.push_back(name);
  }
  SetOKVariable(call, SetLongArrayParameter(call, 1, numbers) && SetTextArrayParameter(call, 2, names));
}

namespace {

// The property name (at most 255 characters); empty, or the synchronisation key outside an input
// form, designates nothing.
bool GetPropertyName(const CommandCall& call, sLONG n, VFormContext* form, VString& out) {
  GetTextParameter(call, n, out);
  if (out.GetLength() > 255) out.Truncate(255);
  if (IsLanguageErrorPending() || out.IsEmpty()) return false;
  if (out.EqualToString(VString("DistantChildrenID"), true)) return form && form->GetInputController() && !form->IsDialog();
  return true;
}

}  // namespace

// 985: a property of an item, read by the kind of the variable.
void Command_985(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, false);
  const sLONG n = designation.Next();
  const ItemDesignation item = GetItemParameter(call, n);
  VString property;
  if (!GetPropertyName(call, n + 1, GetCommandFormContext(call), property)) return;
  const uint8_t kind = GetParameterType(call, n + 2);
  designation.ForEach([&](const VString& name) {
    VTreeCommands* lists = GetTreeCommands();
    const sLONG number = designation.Number();
    if (kind == VT_REAL) {
      SetRealParameter(call, n + 2,
                       lists->GetItemPropertyReal(number, name, item.reference, item.useSelection, property,
                                                  designation.Form()));
    } else if (kind == VT_BOOLEAN) {
      SetBooleanParameter(call, n + 2,
                          lists->GetItemPropertyLong(number, name, item.reference, item.useSelection, property,
                                                     designation.Form()) != 0);
    } else if (IsNumericValueType(kind)) {
      SetLongParameter(call, n + 2,
                       lists->GetItemPropertyLong(number, name, item.reference, item.useSelection, property,
                                                  designation.Form()));
    } else {
      SetTextParameter(call, n + 2,
                       lists->GetItemPropertyText(number, name, item.reference, item.useSelection, property,
                                                  designation.Form()));
    }
  });
}

// 986: a property of an item, written by the kind of the value.
void Command_986(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, true);
  const sLONG n = designation.Next();
  const ItemDesignation item = GetItemParameter(call, n);
  VString property;
  if (!GetPropertyName(call, n + 1, GetCommandFormContext(call), property)) return;
  const uint8_t kind = GetParameterType(call, n + 2);
  double real = 0;
  sLONG number = 0;
  VString text;
  if (kind == VT_REAL)
    real = GetRealParameter(call, n + 2);
  else if (kind == VT_BOOLEAN)
    number = GetBooleanParameter(call, n + 2) ? 1 : 0;
  else if (IsNumericValueType(kind))
    number = GetLongParameter(call, n + 2);
  else
    GetTextParameter(call, n + 2, text);
  if (IsLanguageErrorPending()) return;
  designation.ForEach([&](const VString& name) {
    VTreeCommands* lists = GetTreeCommands();
    if (kind == VT_REAL)
      lists->SetItemPropertyReal(designation.Number(), name, item.reference, item.useSelection, property, real,
                                 designation.Form());
    else if (kind == VT_BOOLEAN || IsNumericValueType(kind))
      lists->SetItemPropertyLong(designation.Number(), name, item.reference, item.useSelection, property, number,
                                 designation.Form());
    else
      lists->SetItemPropertyText(designation.Number(), name, item.reference, item.useSelection, property, text,
                                 designation.Form());
  });
}

// 1195: the names (and values as texts) of an item's properties.
void Command_1195(CommandCall& call, sLONG) {
  VTreeCommandsIterator designation(call, false);
  const sLONG n = designation.Next();
  const ItemDesignation item = GetItemParameter(call, n);
  const bool withValues = Present(call, n + 2);
  if (IsLanguageErrorPending() || !SetTextArrayParameter(call, n + 1, {}) || (withValues && !SetTextArrayParameter(call, n + 2, {})))
    return;
  std::vector<VString> names, values;
  designation.ForEach([&](const VString& name) {
    GetTreeCommands()->GetItemPropertyNames(designation.Number(), name, item.reference, item.useSelection, names,
                                            withValues ? &values : nullptr, designation.Form());
  });
  SetTextArrayParameter(call, n + 1, names);
  if (withValues) SetTextArrayParameter(call, n + 2, values);
}

// 287: a text array (and references) into a list or a choice list.
void Command_287(CommandCall& call, sLONG) {
  if (RefusedInComponent(call, "Array to list")) return;
  const std::vector<VString> texts = GatherTextArray(call, 1);
  std::vector<sLONG> refs = GatherLongArray(call, 3);
  if (IsLanguageErrorPending()) return;
  const std::vector<sLONG>* references = Present(call, 3) ? &refs : nullptr;
  if (IsNumericValueType(GetParameterType(call, 2))) {
    const sLONG number = GetLongParameter(call, 2);
    if (number != 0 && !IsLanguageErrorPending()) GetTreeCommands()->ArrayToList(texts, number, references);
    return;
  }
  VString name;
  GetTextParameter(call, 2, name);
  if (!IsLanguageErrorPending() && !name.IsEmpty()) GetTreeCommands()->ArrayToChoiceList(texts, name, references, Database(call));
}

// 288: a list or a choice list into a text array (and references).
void Command_288(CommandCall& call, sLONG) {
  if (!SetTextArrayParameter(call, 2, {})) return;
  const bool withRefs = Present(call, 3);
  if (withRefs && !SetLongArrayParameter(call, 3, {})) return;
  std::vector<VString> texts;
  std::vector<sLONG> refs;
  if (IsNumericValueType(GetParameterType(call, 1))) {
    const sLONG number = GetLongParameter(call, 1);
    if (IsLanguageErrorPending()) return;
    GetTreeCommands()->ListToArray(number, texts, withRefs ? &refs : nullptr);
  } else {
    VString name;
    GetTextParameter(call, 1, name);
    if (IsLanguageErrorPending()) return;
    GetTreeCommands()->ChoiceListToArray(name, texts, withRefs ? &refs : nullptr, Database(call));
  }
  SetTextArrayParameter(call, 2, texts);
  if (withRefs) SetLongArrayParameter(call, 3, refs);
}

namespace {

// "C_LOAD_LIST"(name) -> the number of a new list holding the host database's choice list of
// that name, 0 when it has none.
void LoadChoiceListNativeMethod(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  VString name;
  GetTextParameter(call, 1, name);
  if (IsLanguageErrorPending()) return;
  SetLongResult(call, GetTreeCommands()->LoadChoiceListNative(name, Database(call)));
}

}  // namespace

void RegisterListNativeMethods(VQzDatabase& database) {
  database.RegisterNativeMethod(VString("C_LOAD_LIST"), &LoadChoiceListNativeMethod);
}
