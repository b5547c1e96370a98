// The form's own properties as the property list shows and changes them with nothing selected,
// the pop-up entries of the properties that map a stored value to an entry, and the way a
// changed value goes to the form or to the selection.
#include <algorithm>
#include <cstdlib>

#include "design/FormEditorUtilities.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoCommands.h"
#include "design/formeditor/LayoutEditor.h"
#include "forms/records/VFormList.h"
#include "platform/fundus/VString.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

FormPropertyListing gFormPropertyListing = nullptr;

bool FormIdIn(sLONG id, sLONG first, sLONG last) { return id >= first && id <= last; }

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

}  // namespace

void SetFormPropertyListing(FormPropertyListing listing) { gFormPropertyListing = listing; }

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
  auto number = [&] { return cell.IsTextValue() ? sLONG(std::atol(cell.GetText().ToUTF8().c_str())) : cell.GetNumber(); };
  auto fit = [&] {
    ++document->changeCount;
    if (document->ComputeFormSize(0)) InvalidateAll(false);
  };
  if (FormIdIn(id, 60, 83)) {
    const sLONG slot = MarkerSlot(id);
    if (slot < 0 || !MarkerInUse(p, slot)) return false;
    const sLONG value = number();
    if (value < 0 || value > 32767 || value == p.markers[slot]) return false;
    p.markers[slot] = uWORD(value);
    InvalidateAll(false);
    UpdatePalettes(false, true);
    return true;
  }
  switch (id) {
    case 150: {
      // Entry 1 automatic, 2 the size the form has now kept fixed, 3 and on sized on the object
      // named; a fixed size left for another mode becomes margins of 20.
      // A text names the object (the entries past the first two carry the objects' names).
      const bool onObject = cell.IsTextValue();
      const sLONG entry = onObject ? 3 : cell.GetChoice();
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
    case 106: {
      const sLONG entry = cell.GetChoice();
      if (entry < 1 || entry > 7 || p.formKind == entry - 1) return false;
      p.formKind = sWORD(entry - 1);
      refresh = true;
      return true;
    }
    case 151:
    case 152: {
      sWORD& size = id == 151 ? p.formHorizontalSize : p.formVerticalSize;
      const sLONG value = std::abs(number());
      if (value > 32767 || value == size) return false;
      size = sWORD(value);
      fit();
      return true;
    }
    case 153:
    case 154: {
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
      const sLONG value = std::abs(number());
      if (value > 32767 || value == p.sizeLimits[id - 157]) return false;
      p.sizeLimits[id - 157] = sWORD(value);
      ++document->changeCount;
      return true;
    }
    default: break;
  }
  if (uBYTE* option = FormOption(p, id)) {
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
  // The form itself: one action that keeps the form's properties as they were.
  const bool recording = SavePropertyUndo(id, label);
  const bool changed = FormIdIn(id, kFirstEventProperty, kLastEventProperty) ? SetFormEventProperty(id, cell, allEvents, refresh)
                                                                       : ApplyFormProperty(id, cell, refresh);
  if (recording) {
    document->CloseUndoGroup();
    // Nothing changed: Undo must not name a change that did nothing.
    if (!changed) document->GetUndo().Undo(*document, false);
  }
  if (!changed) return false;
  ++document->changeCount;
  document->NoteModification();
  UpdateMenus();
  return true;
}
