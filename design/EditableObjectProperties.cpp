// What an object with data entry answers the property list: its values by property id, which
// properties apply to it for its data kind, its built-in formats, entry attributes and bounds
// as texts, and the font setters that refit its height.
#include <algorithm>
#include <cmath>
#include <vector>

#include "design/EditableObject.h"
#include "design/FieldObject.h"
#include "design/FormEditorUtilities.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "database/VQzDatabase.h"
#include "forms/render/VIObj.h"
#include "lists/VEnumManager.h"
#include "platform/fundus/VIntlMgr.h"
#include "resources/VStyleSheet.h"
#include "resources/VStyleSheetManager_resource.h"
#include "runtime/DateRecord.h"
#include "runtime/DateTimeText.h"
#include "runtime/DisplayFormats.h"
#include "runtime/QzStringLists.h"

using namespace nexa;

namespace {

bool EOPropIn(sLONG v, std::initializer_list<sLONG> set) { return std::find(set.begin(), set.end(), v) != set.end(); }

// Format parts are numbers in several control kinds' settings.
bool EOPropBit(sLONG part, sLONG bit) { return (part >> bit) & 1; }

EditablePropertyMenus& EOPropMenus() {
  static EditablePropertyMenus menus;
  return menus;
}

// Entry index (from 1) of the list: the menu's value; -1 outside it.
sLONG EOPropMenuEntry(const std::vector<sLONG>& list, sLONG index) {
  return index >= 1 && size_t(index) <= list.size() ? list[size_t(index - 1)] : -1;
}

sLONG EOPropMenuIndex(const std::vector<sLONG>& list, sLONG value) {
  auto it = std::find(list.begin(), list.end(), value);
  return it == list.end() ? 0 : sLONG(it - list.begin()) + 1;
}

VString EOPropBoundText(const VEntryBound& b) {
  VString out;
  switch (b.kind) {
    case 1:
      if (std::isfinite(b.number)) out.FromReal(b.number);
      break;
    case 11:
      if (b.number != 0) FormatTimeSeconds(sLONG(b.number), 0, out);
      break;
    case 4:
      if (b.date[2] != 0) FormatDate(DateRecord{b.date[0], b.date[1], b.date[2]}, 0, 0, out);
      break;
    default: break;
  }
  return out;
}

void EOPropSetBound(VEntryBound& b, const VString& text) {
  b = VEntryBound{};
  if (text.IsEmpty()) return;
  VString separator(":");
  if (VIntlMgr* intl = VIntlMgr::GetCurrentMgr()) intl->GetTimeSeparator(separator);
  if (separator.IsEmpty() || text.Find(separator) == 0) {
    DateRecord date{0, 0, 0};
    if (ParseDateString(text, date) && date.day != 0 && date.month != 0 && date.year != 0 && IsValidDate(date)) {
      b.kind = 4;
      b.date[0] = date.day, b.date[1] = date.month, b.date[2] = date.year;
      return;
    }
    const double n = text.GetReal();
    if (std::isfinite(n)) {
      b.kind = 1;
      b.number = n;
    }
    return;
  }
  sLONG seconds = 0;
  ParseTimeString(text, seconds);
  b.kind = 11;
  b.number = seconds;
}

}  // namespace

EditablePropertyMenus& GetEditablePropertyMenus() { return EOPropMenus(); }

void FillEditablePropertyMenus(VQzDatabase* database) {
  std::vector<sLONG>& lists = EOPropMenus().listIds;
  lists.assign(1, -1);
  if (!database) return;
  VEnumIterator each(database);
  while (VEnumInfo* info = each.Next()) lists.push_back(info->GetID());
}

// --- entry attributes --------------------------------------------------------------------------------

void EditableObject::SetChoiceListID(sLONG id) {
  VEntryAttributes& a = MakeEntryAttributes();
  a.hasChoiceList = id != -1;
  a.choiceListID = sWORD(id);
}

void EditableObject::SetRequiredListID(sLONG id) { MakeEntryAttributes().requiredListID = sWORD(id); }
void EditableObject::SetExcludedListID(sLONG id) { MakeEntryAttributes().excludedListID = sWORD(id); }
void EditableObject::SetDefaultValueKind(sLONG kind) { MakeEntryAttributes().defaultValueKind = kind; }
void EditableObject::SetDefaultValueText(const VString& text) { MakeEntryAttributes().defaultValueText = text; }
void EditableObject::SetEntryOptionA(bool flag) { MakeEntryAttributes().option587 = flag; }
void EditableObject::SetEntryOptionB(bool flag) { MakeEntryAttributes().option588 = flag; }
void EditableObject::SetEnterable(bool flag) { MakeEntryAttributes().enterable = flag; }
void EditableObject::SetEntryFlag271(bool flag) { MakeEntryAttributes().flag271 = flag; }
void EditableObject::SetEntryFlag272(bool flag) { MakeEntryAttributes().flag272 = flag; }
void EditableObject::SetEntryFlag462(bool flag) { MakeEntryAttributes().flag462 = flag; }

void EditableObject::GetDefaultValueText(VString& out) const {
  out.Clear();
  if (entryAttributes && entryAttributes->defaultValueKind == 3) out = entryAttributes->defaultValueText;
}

void EditableObject::SetFirstBoundText(const VString& text) { EOPropSetBound(MakeEntryAttributes().firstBound, text); }
void EditableObject::SetSecondBoundText(const VString& text) {
  EOPropSetBound(MakeEntryAttributes().secondBound, text);
}
VString EditableObject::GetFirstBoundText() const {
  return entryAttributes ? EOPropBoundText(entryAttributes->firstBound) : VString();
}
VString EditableObject::GetSecondBoundText() const {
  return entryAttributes ? EOPropBoundText(entryAttributes->secondBound) : VString();
}

bool EditableObject::GetListName(sLONG listID, VString& out) const {
  out.Clear();
  if (listID == -1 || !document || !document->database) return false;
  GetEnumNameOrEmpty(document->database, listID, out);
  return !out.IsEmpty();
}

bool EditableObject::GetChoiceListName(VString& out) const {
  if (!entryAttributes || !entryAttributes->hasChoiceList) return false;
  return GetListName(entryAttributes->choiceListID, out);
}
bool EditableObject::GetRequiredListName(VString& out) const {
  return entryAttributes && GetListName(entryAttributes->requiredListID, out);
}
bool EditableObject::GetExcludedListName(VString& out) const {
  return entryAttributes && GetListName(entryAttributes->excludedListID, out);
}

// --- built-in formats --------------------------------------------------------------------------------

namespace {

// A legacy picture or time code keeps the kind it is converted to, whatever kind is asked.
bool EOPropNormalize(uBYTE* format, sLONG kind) {
  const bool keepsKind = format[0] == 1 && format[1] < 32 && format[1] >= 9;
  return NormalizeBuiltInFormat(format, keepsKind ? 0 : kind);
}

}  // namespace

bool EditableObject::NormalizeFormatForKind(sLONG kind) { return EOPropNormalize(format, kind); }

bool EditableObject::PeekBuiltInFormat(sLONG kind, uBYTE out[256]) const {
  std::copy(format, format + sizeof format, out);
  return EOPropNormalize(out, kind);
}

void EditableObject::SetFormatIndex(uBYTE kind, uBYTE index) {
  if (!NormalizeFormatForKind(kind)) SetBuiltInFormat(kind, index, 0);
  format[3] = index;
  format[4] = kind;
}

sLONG EditableObject::GetFormatIndex(uBYTE kind) {
  if (!NormalizeFormatForKind(GetDataKindByte())) return 1;
  if (format[4] != kind) {
    format[4] = kind;
    if (kind == 11 && format[3] == 6) format[3] = 8;
  }
  return format[3];
}

sLONG EditableObject::PeekFormatIndex() const {
  uBYTE copy[256];
  return PeekBuiltInFormat(0, copy) ? copy[3] : 1;
}

void EditableObject::SetFormatOption(bool flag) {
  const sLONG kind = GetDataKindByte();
  if (!NormalizeFormatForKind(kind)) SetBuiltInFormat(uBYTE(kind), 1, 0);
  format[2] = flag ? 1 : 0;
}

bool EditableObject::GetFormatOption() { return NormalizeFormatForKind(GetDataKindByte()) && format[2] != 0; }

bool EditableObject::GetFormatText(VString& out) const {
  out.Clear();
  if (format[0] == 0) return false;
  uBYTE copy[256];
  if (PeekBuiltInFormat(GetDataKindByte(), copy)) {
    const sLONG list = copy[4] == 3 ? 75 : copy[4] == 4 ? 73 : copy[4] == 11 ? 148 : 0;
    if (list != 0) LookupIndexedString(out, list, copy[3]);
    return true;
  }
  out = GetFormatString();
  return true;
}

sLONG EditableObject::GetFormatPartCount() const {
  const VString text = GetFormatString();
  sLONG count = 1;
  for (sLONG i = 0; i < text.GetLength(); ++i) count += text[i] == u';';
  return count;
}

VString EditableObject::GetFormatPart(sLONG n) const {
  if (n <= 0 || format[0] == 0) return VString();
  std::vector<VString> parts;
  GetFormatString().GetSubStrings(u';', parts, true);
  return size_t(n) <= parts.size() ? parts[size_t(n - 1)] : VString();
}

sLONG EditableObject::GetFormatPartNumber(sLONG n) const { return GetFormatPart(n).GetLong(); }

// --- fonts -------------------------------------------------------------------------------------------

void EditableObject::RefreshLineHeight() {
  sLONG line = fontSpec.lineHeight, ascent = 0;
  ComputeTextMetrics(fontSpec, line, ascent);
  fontSpec.lineHeight = sWORD(line);
}

bool EditableObject::TakeStyleSheetFont(sLONG id) {
  const VStyleSheet* sheet = FindStyleSheet(id);
  if (!sheet) return false;
  sheet->GetCurrentFontName(fontSpec.fontName);
  fontSpec.size = sheet->GetCurrentSize();
  fontSpec.style = sheet->GetCurrentFace();
  return true;
}

void EditableObject::TakeAutomaticFont(VLayoutObjectFontSpec& spec) {
  spec.fontName.Clear();
  spec.size = kAutomaticFontSize;
  spec.style = 0;
}

void EditableObject::NormalizeDrawingSpec() {
  const bool inEditor = document && document->GetEditor();
  if (inEditor) {
    fontSpec = GetDefaultFontSpec();
  } else {
    fontSpec.styleSheet = -1;
    fontSpec.automatic = true;
    TakeAutomaticFont(fontSpec);
  }
  TakeStyleSheetFont(fontSpec.styleSheet);
  RefreshLineHeight();
  if (inEditor) {
    drawingSpec.lineColor = GetDefaultDrawingSpec().lineColor;
    drawingSpec.fillColor = GetDefaultDrawingSpec().fillColor;
  }
}

void EditableObject::PrepareRenderInfo(VIObj& info, sLONG kind, const VRect& rect, const VString* data,
                                       const VString* text) const {
  LayoutObject::PrepareRenderInfo(info, kind, rect, data, text);
  info.valueType = GetDataKindByte();
  info.transparent = transparent != 0;
  info.fontSet = true;
  info.layoutFlags = 0;
}

void EditableObject::ConstrainSize(sWORD& width, sWORD& height, bool fitToLines) const {
  LayoutObject::ConstrainSize(width, height, fitToLines);
  const sWORD line = fontSpec.lineHeight;
  if (!fitToLines || line <= 0) return;
  height = sWORD(std::max<sLONG>(1, (height + line / 2) / line) * line);
}

void EditableObject::SetFontName(const VString& name) {
  fontSpec.fontName = name;
  fontSpec.styleSheet = -1;
  fontSpec.automatic = false;
  ResizeBy(false);
}

void EditableObject::SetFontSize(sWORD size) {
  sLONG before = fontSpec.lineHeight, ascent = 0;
  ComputeTextMetrics(fontSpec, before, ascent);
  fontSpec.size = size;
  fontSpec.styleSheet = -1;
  fontSpec.automatic = false;
  sLONG after = before;
  ComputeTextMetrics(fontSpec, after, ascent);
  fontSpec.lineHeight = sWORD(after);
  bounds.bottom = sWORD(bounds.top + RescaleHeight(sWORD(before), sWORD(after), sWORD(bounds.bottom - bounds.top)));
  ResizeBy(false);
}

void EditableObject::SetStyleSheet(sLONG id) {
  if (fontSpec.IsExplicitFont()) RefreshLineHeight();
  TakeStyleSheetFont(id);
  VLayoutObjectFontSpec taken = fontSpec;
  taken.styleSheet = id;
  sLONG line = fontSpec.lineHeight, ascent = 0;
  ComputeTextMetrics(taken, line, ascent);
  if (line != fontSpec.lineHeight && FitsHeightToFont()) fontSpec.lineHeight = sWORD(line);
  fontSpec.styleSheet = id;
  ResizeBy(FitsHeightToFont());
}

void EditableObject::SetAutomaticFont(bool automatic) {
  if (fontSpec.IsExplicitFont()) RefreshLineHeight();
  TakeAutomaticFont(fontSpec);
  VLayoutObjectFontSpec taken = fontSpec;
  taken.styleSheet = -1;
  taken.automatic = true;
  sLONG line = fontSpec.lineHeight, ascent = 0;
  ComputeTextMetrics(taken, line, ascent);
  if (line != fontSpec.lineHeight && FitsHeightToFont()) fontSpec.lineHeight = sWORD(line);
  fontSpec.styleSheet = -1;
  fontSpec.automatic = automatic;
  ResizeBy(FitsHeightToFont());
}

void EditableObject::SetFont(const VString& name, sWORD justification, sWORD size, uWORD style) {
  fontSpec.fontName = name;
  fontSpec.justification = justification;
  fontSpec.size = size;
  fontSpec.style = style;
  fontSpec.styleSheet = -1;
  fontSpec.automatic = false;
  ResizeBy(false);
}

// --- boolean properties ------------------------------------------------------------------------------

bool EditableObject::GetBooleanProperty(sLONG id) const {
  const sLONG type = GetObjectType();
  switch (id) {
    case 183: {
      uBYTE copy[256];
      return PeekBuiltInFormat(GetDataKindByte(), copy) && copy[2] != 0;
    }
    case 227:
      if (type == 18) return EOPropBit(GetFormatPartNumber(4), 6);
      if (type == 29) return EOPropBit(GetFormatPartNumber(6), 6);
      return transparent;
    case 238: return verticalScrollBar > 0;
    case 436: return horizontalScrollBar > 0;
    case 247: return flag247;
    case 248: return flag248;
    case 249: return draggable;
    case 250: return droppable;
    case 255: return flag255;
    case 260: return !notFlag260;
    case 270: return IsEnterable();
    case 271: return GetEntryFlag271();
    case 272: return entryAttributes ? entryAttributes->flag272 != 0 : entryFlag272Copy != 0;
    case 462: return GetEntryFlag462();
    case 515: return flag515;
    case 516: return flag516;
    case 522: return flag522;
    case 523: return flag523;
    case 534: return automaticDrag;
    case 536: return automaticDrop;
    case 542: return value542;
    case 543: return value543;
    case 558: return flag558;
    case 559: return flag559;
    case 560: return flag560;
    default: return false;
  }
}

void EditableObject::SetBooleanProperty(sLONG id, bool value) {
  const sLONG type = GetObjectType();
  const uBYTE b = value ? 1 : 0;
  switch (id) {
    case 183:
      if (NormalizeFormatForKind(GetDataKindByte())) format[2] = b;
      return;
    case 227:
      if (type == 18) {
        SetFormatPartNumber((GetFormatPartNumber(4) & 0xB3) + (value ? 64 : 0), 4, 5, false);
      } else if (type == 29) {
        const sLONG part = GetFormatPartNumber(6);
        SetFormatPartNumber(value ? part | 64 : part & ~64, 6, 6, false);
      } else {
        transparent = b;
      }
      return;
    case 238: verticalScrollBar = b; return;
    case 436: horizontalScrollBar = b; return;
    case 247: flag247 = b; return;
    case 248: flag248 = b; return;
    case 249: draggable = b; return;
    case 250: droppable = b; return;
    case 255: flag255 = b; return;
    case 260: notFlag260 = value ? 0 : 1; return;
    case 270:
      SetEnterable(value);
      if (IsPropertyApplicable(247) == 0) flag247 = b;
      return;
    case 271: SetEntryFlag271(value); return;
    case 272:
      SetEntryFlag272(value);
      entryFlag272Copy = b;
      return;
    case 462: SetEntryFlag462(value); return;
    case 515: flag515 = b; return;
    case 516: flag516 = b; return;
    case 522: flag522 = b; return;
    case 523: flag523 = b; return;
    case 534: automaticDrag = b; return;
    case 536: automaticDrop = b; return;
    case 542: value542 = b; return;
    case 543: value543 = b; return;
    case 558: flag558 = b; return;
    case 559: flag559 = b; return;
    case 560: flag560 = b; return;
    default: return;
  }
}

// --- applicability -----------------------------------------------------------------------------------

sLONG EditableObject::IsPropertyApplicable(sLONG id) const {
  const sLONG base = LayoutObject::IsPropertyApplicable(id);
  if (base != 1) return base;
  if (id >= 256) {
    if (id == 536) {
      const sLONG kind = GetDataKindByte();
      return kind == 3 || kind == 10 ? -1 : 1;
    }
    return 1;
  }
  switch (id) {
    case 255: return flag247 ? 1 : -1;
    case 221: return 0;
    case 222: return transparent ? -1 : 1;
    case 248:
      // Asking makes the block, as the property list's entry rows expect one.
      const_cast<EditableObject*>(this)->MakeEntryAttributes();
      if (IsPropertyApplicable(270) == 1) return IsEnterable() ? 1 : -1;
      return flag247 && CanTakeEntry() ? 1 : -1;
    default: return 1;
  }
}

sLONG EditableObject::ApplicabilityForDataKind(sLONG id) const {
  const sLONG answer = EditableObject::IsPropertyApplicable(id);
  if (answer != 1) return answer;
  bool decided = false;
  return GetPropertyStateForDataKind(id, GetDataKindByte(), decided);
}

sLONG EditableObject::GetPropertyStateForDataKind(sLONG id, sLONG kind, bool& decided) const {
  const sLONG t = GetObjectType();
  const bool threeD = EOPropIn(t, {15, 21, 23});
  const bool textKind = kind == 0 || kind == 2 || kind == 33;
  const bool pictureKind = kind == 3 || kind == 10;
  decided = true;
  // The last step of the entry rows: what the data kind lets the user type.
  const auto finalStep = [&]() -> sLONG {
    decided = true;
    if (textKind) return id == 275 || id == 276 ? -1 : 1;
    if (kind == 3 || kind == 5 || kind == 6) return 0;
    return 1;
  };
  const auto entryRow = [&]() -> sLONG {
    if (!entryAttributes) {
      if (!IsField()) return -1;
      return CanTakeEntry() ? finalStep() : -1;
    }
    return CanTakeEntry() && IsEnterable() ? finalStep() : -1;
  };
  switch (id) {
    case 170: return kind == 0 ? 1 : -1;
    case 171: {
      const sLONG part5 = GetFormatPartNumber(5);
      if (t == 33) return !EOPropBit(part5, 7) ? 0 : EOPropBit(part5, 1) ? 1 : -1;
      if (t == 32 || (t == 34 && GetFormatPartNumber(7) == 0)) return EOPropBit(part5, 1) ? 1 : -1;
      if (t == 34) return 0;
      return EOPropIn(kind, {1, 8, 9, 25, 35}) ? 1 : 0;
    }
    case 172: return kind == 4 ? 1 : -1;
    case 173: return kind == 11 ? 1 : -1;
    case 176: return kind == 3 ? 1 : -1;
    case 183: return kind == 4 || kind == 11 ? 1 : -1;
    case 227:
      return (t == 12 || t == 13) && (kind == 2 || kind == 33) && (verticalScrollBar || horizontalScrollBar) ? -1
                                                                                                            : 1;
    case 230: case 231: case 232: case 233: case 234: case 235: case 236: case 237: case 560: {
      sLONG answer;
      if (t >= 32 && t <= 34)
        answer = EOPropBit(GetFormatPartNumber(5), 1) ? 1 : -1;
      else
        answer = EOPropIn(kind, {0, 1, 2, 4, 6, 8, 9, 11, 24, 25, 33, 35}) ? 1 : 0;
      if (id == 236 && t == 28) answer = rendererKind == 4 ? -1 : 1;
      return answer;
    }
    case 238: case 436: return kind == 2 || t == 26 ? 1 : -1;
    case 242:
      decided = false;
      return threeD && GetFormatPartNumber(7) == 1 ? -1 : 1;
    case 260:
      if (kind == 3) return EOPropIn(PeekFormatIndex(), {1, 3, 4}) ? 1 : -1;
      return kind == 2 || kind == 33 ? 1 : 0;
    case 272:
      if (textKind) return IsEnterable() ? 1 : -1;
      return 0;
    case 277:
      if (EOPropIn(t, {25, 27, 28, 30, 31})) return 1;
      return entryRow();
    case 271: case 273: case 275: case 276: case 278: case 279: return entryRow();
    case 274: return finalStep();
    case 283:
      if (pictureKind) return 0;
      decided = false;
      return 1;
    case 408:
      decided = threeD;
      return threeD ? (GetFormatPartNumber(11) != 0 ? 1 : -1) : -1;
    case 409:
      decided = threeD;
      return threeD ? 1 : -1;
    case 429: return pictureKind && PeekFormatIndex() == 4 ? 1 : 0;
    case 499: case 501: case 502: case 503: case 504: case 505: case 506: case 507: case 508: case 509: case 556: {
      if (!threeD) return -1;
      const sLONG part7 = GetFormatPartNumber(7);
      if (part7 == 1) return -1;
      if (EOPropIn(part7, {4, 1966, 1967})) return 1;
      if (EOPropIn(part7, {6, 10, 11})) return 0;
      return EOPropIn(id, {503, 504, 507, 508, 509}) ? -1 : 1;
    }
    case 500:
      decided = false;
      return threeD ? 1 : -1;
    case 513: {
      if (!threeD) return -1;
      const sLONG part7 = GetFormatPartNumber(7);
      if (EOPropIn(part7, {1, 6, 10, 11})) return 0;
      if (EOPropIn(part7, {2, 4, 5})) return -1;
      return 1;
    }
    case 515: case 516: case 562: return 0;
    case 522: return EOPropIn(kind, {0, 2, 24, 33}) ? 1 : 0;
    case 523: return EOPropIn(kind, {0, 2, 3, 10, 24, 33}) ? 1 : 0;
    case 527:
      decided = kind == 3;
      return 1;
    case 537: case 538:
      if (pictureKind) return PeekFormatIndex() == 4 ? 1 : 0;
      return t == 26 ? 1 : 0;
    case 558: return pictureKind ? 0 : 1;
    case 559:
      if (EOPropIn(kind, {0, 2, 24, 33})) return flag522 ? 1 : -1;
      return 0;
    case 585: return EOPropIn(t, {25, 27, 31}) ? -1 : 1;
    case 587: case 588: return t == 27 ? 1 : -1;
    case 592:
      decided = false;
      if (EOPropIn(kind, {3, 6, 10, 12})) return 0;
      return t == 12 || t == 13 ? 1 : 0;
    case 596:
      decided = false;
      return t == 12 || t == 13 || t == 27 ? 1 : 0;
    default:
      decided = false;
      return 1;
  }
}

// --- property values ---------------------------------------------------------------------------------

void EditableObject::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  const sLONG type = GetObjectType();
  auto* self = const_cast<EditableObject*>(this);  // the index getters retarget the format
  switch (id) {
    case 171:
      // The gauges keep their number format in part 6; the others as the format row.
      if (type >= 32 && type <= 34) {
        value.SetText(GetFormatPart(6));
        return;
      }
      [[fallthrough]];
    case 170:
    case 202:
    case 242: {
      VString text;
      GetFormatText(text);
      value.SetText(text);
      return;
    }
    case 172: value.SetNumber(self->GetDateFormatIndex()); return;
    case 173: value.SetNumber(self->GetTimeFormatIndex()); return;
    case 174: value.SetText(GetFormatPart(1)); return;
    case 175: value.SetText(GetFormatPart(2)); return;
    case 176: value.SetNumber(self->GetPictureFormatIndex()); return;
    case 183: value.SetNumber(GetBooleanProperty(183)); return;
    case 227: value.SetNumber(GetBooleanProperty(227)); return;
    case 230: case 231: case 232: case 233: case 234: case 235: case 237:
      GetFontPropertyValue(fontSpec, id, value);
      return;
    case 238: value.SetNumber(verticalScrollBar > 0); return;
    case 246:
      if (helpTip.id == -1 && helpTip.firstReference == 0 && helpTip.secondReference == 0) {
        value.SetText(helpTip.text);
      } else if (helpTip.id == -1) {
        VString text(":");
        text.AppendLong(helpTip.firstReference);
        text.AppendCString(",");
        text.AppendLong(helpTip.secondReference);
        value.SetText(text);
      } else {
        value.SetChoice(EOPropMenuIndex(EOPropMenus().tipIds, helpTip.id));
      }
      return;
    case 247: case 248: case 249: case 250: case 255: case 260: case 271: case 272: case 462:
    case 515: case 516: case 523: case 534: case 536: case 558: case 559: case 560: case 522:
      value.SetNumber(GetBooleanProperty(id));
      return;
    case 270:
      if (type == 13)
        value.SetNumber(static_cast<const VarObject*>(this)->displayType == 0 && IsEnterable());
      else
        value.SetNumber(IsEnterable());
      return;
    case 273: value.SetText(entryFilter); return;
    case 274: value.SetText(text274); return;
    case 275: value.SetText(GetSecondBoundText()); return;
    case 276: value.SetText(GetFirstBoundText()); return;
    case 277: value.SetNumber(GetChoiceListID()); return;
    case 278: value.SetNumber(GetRequiredListID()); return;
    case 279: value.SetNumber(GetExcludedListID()); return;
    case 283: value.SetChoice(EOPropMenuIndex(EOPropMenus().values, value283)); return;
    case 436: value.SetNumber(horizontalScrollBar > 0); return;
    case 455: {
      VString text;
      GetDataSourceText(0, text);
      value.SetText(text);
      return;
    }
    case 537: value.SetChoice(3 - horizontalScrollBar); return;
    case 538: value.SetChoice(3 - verticalScrollBar); return;
    case 542: value.SetChoice(value542 + 1); return;
    case 543: value.SetChoice(value543 + 1); return;
    case 544: value.SetChoice(fontSpec.justification == 9 ? 2 : 1); return;
    case 562: value.SetChoice(value562 + 1); return;
    case 585: value.SetChoice(GetDefaultValueKind()); return;
    case 587: value.SetNumber(GetEntryOptionA()); return;
    case 588: value.SetNumber(GetEntryOptionB()); return;
    case 589: value.SetText(text589); return;
    case 592: value.SetChoice(rotation == 90 ? 2 : rotation == 180 ? 3 : rotation == 270 ? 4 : 1); return;
    case 596: value.SetNumber(flag596); return;
    default:
      if (GetEventProperty(eventMask, id, value)) return;
      LayoutObject::GetPropertyValue(id, value);
  }
}

bool EditableObject::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  if (SetEventProperty(*this, eventMask, id, value, false, changed)) return true;
  const sLONG type = GetObjectType();
  const bool threeD = type == 15 || type == 21 || type == 23;
  const sLONG n = value.GetNumber();
  const uBYTE flag = n != 0 ? 1 : 0;
  const bool derivedFont = !fontSpec.IsExplicitFont();
  const auto setFlag = [&](uBYTE& field, bool markChanged) {
    field = flag;
    if (markChanged) changed = true;
    return true;
  };
  switch (id) {
    case 171:
      if (type >= 32 && type <= 34) {
        SetFormatPart(value.GetText(), 6, 6, VString("0"));
        changed = redraw = true;
        return true;
      }
      [[fallthrough]];
    case 170:
    case 202:
    case 242:
      // 3D buttons keep their title in the first of their thirteen settings.
      if (threeD)
        SetFormatPart(value.GetText(), 1, 13, VString());
      else
        SetFormatString(value.GetText());
      if (id == 202) changed = true;
      redraw = true;
      return true;
    case 172: SetDateFormatIndex(uBYTE(n)); redraw = true; return true;
    case 173: SetTimeFormatIndex(uBYTE(n)); redraw = true; return true;
    case 174: SetFormatPart(value.GetText(), 1, 2, VString("0")); redraw = true; return true;
    case 175: SetFormatPart(value.GetText(), 2, 2, VString("0")); redraw = true; return true;
    case 176: SetPictureFormatIndex(uBYTE(n)); changed = true; return true;
    case 183: SetFormatOption(flag); return true;
    case 222:
      // Entry areas with scroll bars take the automatic fill of their look.
      if ((type == 12 || type == 13) && (verticalScrollBar || horizontalScrollBar) && uLONG(n) > 0xFFFFFF &&
          (uLONG(n) & 0xFFFFFF) == 2) {
        drawingSpec.fillColor = VQzColor(sWORD(-2));
        changed = redraw = true;
        return true;
      }
      return LayoutObject::SetPropertyValue(id, value, changed, redraw);
    case 227: SetBooleanProperty(227, flag); changed = redraw = true; return true;
    case 230: {
      const VString& text = value.GetText();
      sLONG sheetId = -1;
      const VStyleSheetManager* sheets =
          document && document->database ? document->database->GetStyleSheetManager() : nullptr;
      if (!text.IsEmpty() && sheets && sheets->FindStyleSheet(text, sheetId)) {
        SetStyleSheet(sheetId);
      } else if ((!text.IsEmpty() && text == GetAutomaticFontLabel()) || (text.IsEmpty() && n == 1)) {
        SetAutomaticFont(true);
      } else {
        return false;
      }
      changed = redraw = true;
      return true;
    }
    case 231:
      if (derivedFont) changed = true;
      SetFontName(value.GetText());
      redraw = true;
      return true;
    case 232:
      if (derivedFont) changed = true;
      if (n < 1) {
        value.SetNumber(fontSpec.size);
        changed = true;
      } else {
        SetFontSize(sWORD(n));
      }
      redraw = true;
      return true;
    case 233:
    case 234:
    case 235: {
      const uWORD bit = uWORD(1 << (id - 233));
      ChangeFontStyle(flag ? bit : 0, bit);
      redraw = true;
      return true;
    }
    case 237: {
      if (n < 1 || n > 4) return true;
      static const sWORD codes[] = {0, 8, 11, 9};
      SetJustification(codes[n - 1]);
      redraw = true;
      return true;
    }
    case 238:
    case 436:
      (id == 238 ? verticalScrollBar : horizontalScrollBar) = n > 0 ? 1 : 0;
      if (n > 0 && (type == 12 || type == 13)) transparent = 0;
      changed = redraw = true;
      return true;
    case 246: {
      // No text, or a menu entry the list does not have: the shared empty tip, not a literal one.
      VTipRef tip;
      if (n != 0 && value.GetText().IsEmpty()) {
        const sLONG id = EOPropMenuEntry(EOPropMenus().tipIds, n);
        if (id > 0) tip.id = sWORD(id);
      } else if (!value.GetText().IsEmpty()) {
        tip.id = -1;
        tip.text = value.GetText();
      }
      SetHelpTip(tip);
      changed = true;
      return true;
    }
    case 247:
      // Without the first flag the second means nothing: it goes too.
      if (!flag) flag248 = 0;
      return setFlag(flag247, true);
    case 248: return setFlag(flag248, false);
    case 249: return setFlag(draggable, true);
    case 250: return setFlag(droppable, true);
    case 255: return setFlag(flag255, false);
    case 260: notFlag260 = flag ? 0 : 1; return true;
    case 270:
      SetEnterable(flag);
      NormalizeEntryAttributes();
      if (IsPropertyApplicable(247) == 0) flag247 = flag247Copy = flag;
      if (SetRotation(0)) redraw = true;
      changed = true;
      return true;
    case 271: SetEntryFlag271(flag); return true;
    case 272: SetBooleanProperty(272, flag); return true;
    case 273: SetEntryFilter(value.GetText()); return true;
    case 274: SetText274(value.GetText()); return true;
    case 275: SetSecondBoundText(value.GetText()); changed = true; return true;
    case 276: SetFirstBoundText(value.GetText()); changed = true; return true;
    case 277:
    case 278:
    case 279: {
      const sLONG list = n > 1 ? EOPropMenuEntry(EOPropMenus().listIds, n) : -1;
      if (id == 277) SetChoiceListID(list);
      if (id == 278) SetRequiredListID(list);
      if (id == 279) SetExcludedListID(list);
      return true;
    }
    case 283: value283 = EOPropMenuEntry(EOPropMenus().values, n); return true;
    case 455: SetDataSourceText(0, value.GetText()); changed = redraw = true; return true;
    case 462: SetEntryFlag462(flag); return true;
    case 515: return setFlag(flag515, false);
    case 516: return setFlag(flag516, false);
    case 523: return setFlag(flag523, false);
    case 534: return setFlag(automaticDrag, false);
    case 536: return setFlag(automaticDrop, false);
    case 558: return setFlag(flag558, false);
    case 559: return setFlag(flag559, false);
    case 560: return setFlag(flag560, false);
    case 522: setFlag(flag522, true); redraw = true; return true;
    case 537:
    case 538:
      (id == 537 ? horizontalScrollBar : verticalScrollBar) = uBYTE(std::clamp<sLONG>(3 - n, 0, 2));
      changed = redraw = true;
      return true;
    case 542: value542 = uBYTE(n > 0 ? n - 1 : 0); return true;
    case 543: value543 = uBYTE(n > 0 ? n - 1 : 0); changed = redraw = true; return true;
    case 544:
      if (n == 1) SetJustification(0);
      if (n == 2) SetJustification(9);
      redraw = true;
      return true;
    case 562: value562 = sWORD(n > 0 ? n - 1 : 0); return true;
    case 585: SetDefaultValueKind(n); return true;
    case 587: SetEntryOptionA(flag); return true;
    case 588: SetEntryOptionB(flag); return true;
    case 589: SetAlternateText(value.GetText()); return true;
    case 592: {
      const sWORD degrees = n == 2 ? 90 : n == 3 ? 180 : n == 4 ? 270 : 0;
      SetRotation(degrees);
      if (degrees != 0) {
        SetEnterable(false);
        flag247 = 0;
      }
      changed = redraw = true;
      return true;
    }
    case 596: SetAlternateFlag(flag); return true;
    default: return LayoutObject::SetPropertyValue(id, value, changed, redraw);
  }
}

// --- the rows of fields and variables ------------------------------------------------------------

sLONG FieldObject::GetPropertyStateForDataKind(sLONG id, sLONG kind, bool& decided) const {
  const VEntryAttributes* a = GetEntryAttributes();
  switch (id) {
    case 255:
      decided = false;
      return a && (a->enterable || flag247Copy) ? 1 : -1;
    case 527:
      decided = true;
      return kind == 3 ? 1 : -1;
    case 589:
    case 596:
      decided = true;
      return kind == 3 || kind == 6 || kind == 10 ? 0 : 1;
    default: {
      const sLONG state = EditableObject::GetPropertyStateForDataKind(id, kind, decided);
      if (id == 522 || id == 523 || id == 559 || id == 562) decided = true;
      return state;
    }
  }
}

sLONG FieldObject::IsPropertyApplicable(sLONG id) const {
  const sLONG base = EditableObject::IsPropertyApplicable(id);
  const VEntryAttributes* a = GetEntryAttributes();
  if (id != 248 && id != 255 && base != 1) return base;
  if (id == 255 && !(a && (a->enterable || flag247Copy))) return -1;
  const sLONG kind = GetDataKindByte();
  bool decided = false;
  const sLONG state = GetPropertyStateForDataKind(id, kind, decided);
  if (decided && id != 270) return state;
  switch (id) {
    case 174:
    case 175:
      if (kind != 6) return 0;
      return state == 1 && GetFormatPartCount() < 2 ? -1 : state;
    case 242:
      if (kind != 6) return -1;
      return state == 1 && GetFormatPartCount() > 1 ? -1 : state;
    case 247: return a && !a->enterable ? 1 : -1;
    case 248:
    case 536:
      if (!a) return -1;
      return a->enterable || flag247Copy ? 1 : -1;
    case 252: return kind == 6 ? state : -1;
    case 270: return CanTakeEntry() ? state : -1;
    case 534: return a && a->enterable ? 1 : -1;
    case 542: return value543 == 1 ? 1 : -1;
    default: return state;
  }
}

// The fill colour row: buttons and pop-ups by their look, picture buttons and menus by the
// transparency bit of their settings, other kinds by their own transparency.
sLONG VarObject::VariableFillApplicability() const {
  switch (GetObjectType()) {
    case 14: return rendererKind == 7 ? 1 : 0;
    case 18: return EOPropBit(GetFormatPartNumber(4), 6) ? -1 : 1;
    case 27: return 0;
    case 28: return rendererKind == 4 ? 0 : 1;
    case 29: return EOPropBit(GetFormatPartNumber(6), 6) ? -1 : 1;
    default:
      if (IsPropertyApplicable(227) != 1) return 0;
      return transparent ? -1 : 1;
  }
}

// The rows of thermometers, rulers, dials and scroll bars, by their settings: part 5 holds the
// option bits (bit 7 a thermometer's own mode), part 7 a ruler's or dial's mode.
sLONG VarObject::GaugeApplicability(sLONG id) const {
  const sLONG t = GetObjectType();
  const bool thermometer = t == 33, ruler = t == 34;
  const sLONG part5 = GetFormatPartNumber(5), part7 = GetFormatPartNumber(7);
  const bool thermometerMode = thermometer && EOPropBit(part5, 7);
  switch (id) {
    case 290: case 291: case 293: return thermometerMode ? 0 : 1;
    case 292: case 296: case 297:
      if (thermometer) return thermometerMode ? 0 : 1;
      return part7 != 0 ? 0 : 1;
    case 294:
    case 295: {
      if (thermometerMode || (ruler && part7 != 0)) return 0;
      const sLONG width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
      if (id == 294 ? width < height : height <= width) return 0;
      return EOPropBit(part5, 1) || EOPropBit(part5, 4) ? 1 : -1;
    }
    case 298: {
      const VEntryAttributes* a = GetEntryAttributes();
      return a && a->enterable ? 1 : -1;
    }
    case 299: return thermometer ? 1 : 0;
    case 557: return ruler ? 1 : 0;
    default: return 1;
  }
}

sLONG VarObject::IsPropertyApplicable(sLONG id) const {
  // The drag and drop rows start as applicable whatever the data kind.
  const sLONG base = id == 534 || id == 536 ? LayoutObject::IsPropertyApplicable(id) : EditableObject::IsPropertyApplicable(id);
  if (base != 1) return base;
  const sLONG kind = GetDataKindByte();
  const bool entry = displayType == 0 || displayType == 1;  // text and number variables
  const VEntryAttributes* a = GetEntryAttributes();
  bool decided = false;
  sLONG state = GetPropertyStateForDataKind(id, kind, decided);
  if (id == 255 && entry && kind != 3 && kind != 10 && displayType == 1 && !flag247) state = -1;
  if (!decided) {
    switch (id) {
      case 174: case 175: state = kind == 6 ? state : 0; break;
      case 247: if (entry && (!a || a->enterable)) state = -1; break;
      case 248:
      case 536:
        if (entry && (!a || !(a->enterable || flag247))) state = -1;
        break;
      case 510: state = GetObjectType() == 20 ? state : 0; break;
      case 527: if (!EOPropIn(GetObjectType(), {15, 18, 21, 24, 29, 31})) state = 0; break;
      case 534: if (entry && (!a || !a->enterable)) state = -1; break;
      case 543: if (!entry) state = 0; break;
      case 589: case 596: if (!entry && displayType != 25) state = 0; break;
      case 202:
        if (IsPluginArea() && format[0] != 0) state = 0;  // the format names the plug-in's kind
        break;
      case 203:
        if (!IsPluginArea() || !const_cast<VarObject*>(this)->HasPluginAdvancedProperties()) state = 0;
        break;
      case 222: state = VariableFillApplicability(); break;
      case 290: case 291: case 292: case 293: case 294: case 295: case 296: case 297: case 298: case 299:
      case 557:
        state = GaugeApplicability(id);
        break;
      case 511:
        if (displayType != 29 && !(displayType == 7 && actionCode == 16)) state = 0;
        break;
      case 542:
        if (!entry || !value543 || (horizontalScrollBar == 1 && kind == 2)) state = -1;
        break;
      case 590: {
        const sLONG t = GetObjectType();
        const bool allowed = document && document->GetProperties().option[8] != 0;
        if (!allowed || !(EOPropIn(t, {13, 15, 26, 34, 36, 37}) || (t >= 18 && t <= 24) || (t >= 28 && t <= 31)))
          state = 0;
        break;
      }
      default: break;
    }
  }
  // A pop-up of the list's own items ("!") has no look of its own to set.
  const bool listPopup = (displayType == 5 || displayType == 21 || displayType == 26) && GetFormatString() == VString("!");
  if (listPopup && ((id >= 170 && id <= 176) || id == 181 || id == 183 || (id >= 220 && id <= 227) ||
                    (id >= 230 && id <= 237) || (id >= 248 && id <= 250) || id == 255 || id == 517 || id == 560 ||
                    id == 562))
    return 0;
  return state;
}
