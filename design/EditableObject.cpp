#include "design/EditableObject.h"

#include "design/LayoutDrawingSupport.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "design/LayoutChunkIO.h"
#include "design/LegacyRecord.h"
#include "design/VLayoutStreamContext.h"
#include "forms/records/VFormRecords.h"
#include "legacy/compat/MacCharset.h"

using namespace nexa;

EditableObject::EditableObject(VLayoutDocument* document) : LayoutObject(document) {}

EditableObject::EditableObject(const EditableObject& s)
    : LayoutObject(s),
      value562(s.value562),
      entryFlag272Copy(s.entryFlag272Copy),
      flag247(s.flag247),
      flag248(s.flag248),
      flag255(s.flag255),
      draggable(s.draggable),
      droppable(s.droppable),
      notFlag260(s.notFlag260),
      flag515(s.flag515),
      flag516(s.flag516),
      flag522(s.flag522),
      flag523(s.flag523),
      flag559(s.flag559),
      flag558(s.flag558),
      flag560(s.flag560),
      automaticDrag(s.automaticDrag),
      automaticDrop(s.automaticDrop),
      verticalScrollBar(s.verticalScrollBar),
      horizontalScrollBar(s.horizontalScrollBar),
      value542(s.value542),
      flag247Copy(s.flag247Copy),
      value543(s.value543),
      objectMethodId(s.GetObjectMethodID()),
      reservedWord(s.reservedWord),
      eventMask(s.eventMask),
      value283(s.value283),
      transparent(s.transparent),
      helpTip(s.helpTip),
      entryFilter(s.entryFilter),
      text274(s.text274),
      fontSpec(s.fontSpec),
      rotation(s.rotation),
      text589(s.text589),
      flag596(s.flag596) {
  std::memcpy(format, s.format, sizeof format);
}

EditableObject::~EditableObject() = default;

void EditableObject::SetEntryAttributes(std::unique_ptr<VEntryAttributes> block) {
  entryAttributes = std::move(block);
  if (entryAttributes && entryAttributes->IsDefault()) entryAttributes.reset();
}

VEntryAttributes& EditableObject::MakeEntryAttributes() {
  if (!entryAttributes) entryAttributes = std::make_unique<VEntryAttributes>();
  return *entryAttributes;
}

sLONG EditableObject::ReadLegacyTipAndEntry(const uBYTE* data, sLONG length, sLONG at) {
  LegacyRecord r(data, length);
  // The help tip reference: the marker -2, a tip number and a word, or one word.
  sWORD last = r.Word(at);
  if (last == -2) {
    helpTip = VTipRef{r.Word(at + 2), VString(), 0, 0};
    last = r.Word(at + 4);
    at += 6;
  } else {
    at += 2;
  }
  if (last != 0) {
    if (at + 69 > length) return -1;
    auto& a = MakeEntryAttributes();
    a.choiceListID = r.Word(at);
    a.hasChoiceList = a.choiceListID != -1;
    a.requiredListID = r.Word(at + 4);
    a.excludedListID = r.Word(at + 8);
    a.enterable = r.Byte(at + 34);
    uBYTE filterLength = r.Byte(at + 68);
    if (at + 69 + filterLength > length) return -1;
    MacStringToVString(data + at + 69, filterLength, entryFilter);
    at += 68 + ((filterLength + 2) & ~1);
  }
  return at;
}

VString EditableObject::GetFormatString() const {
  VString out;
  MacStringToVString(format + 1, format[0], out);
  return out;
}

void EditableObject::SetFormatString(const VString& text) { VStringToMacString(text, format, sizeof format); }

void EditableObject::SetBuiltInFormat(uBYTE kind, uBYTE index, uBYTE option) {
  format[0] = 4;
  format[1] = 0;
  format[2] = option ? 1 : 0;
  format[3] = index;
  format[4] = kind;
}

uBYTE EditableObject::GetPackedFlags() const {
  return uBYTE((flag247 ? 1 : 0) | (flag248 ? 2 : 0) | (draggable ? 4 : 0) | (droppable ? 8 : 0) | (flag255 ? 16 : 0));
}

void EditableObject::SetPackedFlags(uBYTE flags) {
  flag247 = flags & 1;
  flag248 = (flags >> 1) & 1;
  draggable = (flags >> 2) & 1;
  droppable = (flags >> 3) & 1;
  flag255 = (flags >> 4) & 1;
}

void EditableObject::ReadPackedFlags(LayoutChunkReader& chunk) {
  if (!chunk.More()) return;
  uBYTE flags = 0;
  chunk.Byte(flags);
  if (chunk.Error() == 0) SetPackedFlags(flags);
}

void EditableObject::WritePackedFlags(LayoutChunkWriter& chunk) const { chunk.Byte(GetPackedFlags()); }

void EditableObject::WriteCommonHead(LayoutChunkWriter& chunk) const {
  chunk.Long(rendererKind);
  chunk.Word(styleVariant);
  chunk.PString(name);
  chunk.Long(sLONG(uLONG(eventMask)));
  WritePackedFlags(chunk);
  chunk.Byte(resizeFlags);
  chunk.Byte(verticalScrollBar);
  chunk.Long(0);
  chunk.Byte(transparent);
  chunk.Long(value283);
}

bool EditableObject::ReadKindNameAndMask(LayoutChunkReader& chunk) {
  if (!chunk.More()) rendererKind = styleVariant = 0;
  bool maskRead = false;
  if (chunk.More()) {
    sLONG kind = 0;
    chunk.Long(kind);
    if (chunk.Error() == 0) SetRendererKindChecked(kind);
  }
  if (chunk.More()) chunk.Word(styleVariant);
  if (chunk.More()) chunk.PString(name, 31);
  if (chunk.More()) {
    sLONG low = 0;
    chunk.Long(low);
    eventMask = uLONG(low);
    maskRead = chunk.Error() == 0;
  }
  return maskRead;
}

void EditableObject::WriteMethodAndEntryPart(LayoutChunkWriter& chunk) const {
  chunk.Long(objectMethodId);
  for (uBYTE b : {flag522, flag523, automaticDrag, uBYTE(0), automaticDrop}) chunk.Byte(b);
  WriteTip(chunk, helpTip);
  for (uBYTE b : {value542, value543, flag247Copy}) chunk.Byte(b);
  chunk.UniString(entryFilter);
  chunk.UniString(text274);
  for (uBYTE b : {flag559, flag558, flag560, uBYTE(value562)}) chunk.Byte(b);
}

void EditableObject::ReadEntryPart(LayoutChunkReader& chunk) {
  for (uBYTE* b : {&value542, &value543, &flag247Copy})
    if (chunk.More()) chunk.Byte(*b);
  if (chunk.More()) chunk.UniString(entryFilter);
  if (chunk.More()) chunk.UniString(text274);
  uBYTE low562 = 0;
  for (uBYTE* b : {&flag559, &flag558, &flag560, &low562})
    if (chunk.More()) chunk.Byte(*b);
  value562 = low562;
}

void EditableObject::WriteTip(LayoutChunkWriter& chunk, const VTipRef& tip) {
  chunk.Word(tip.id);
  if (tip.id != -1) return;
  chunk.UniString(tip.text);
  chunk.Long(tip.firstReference);
  chunk.Long(tip.secondReference);
}

void EditableObject::ReadTip(LayoutChunkReader& chunk, VTipRef& tip) {
  VTipRef read;
  chunk.Word(read.id);
  if (read.id == -1) {
    chunk.UniString(read.text);
    chunk.Long(read.firstReference);
    chunk.Long(read.secondReference);
  }
  if (chunk.Error() == 0) tip = read;
}

sLONG EditableObject::WriteEditablePrefix(VLayoutWriteContext& context, LayoutChunkWriter& chunk, sLONG tag) {
  if (sLONG err = context.WriteDrawingSpec(drawingSpec); err != 0) return err;
  if (sLONG err = context.WriteFontSpec(fontSpec); err != 0) return err;
  if (entryAttributes)
    if (sLONG err = context.WriteEntryAttributes(*entryAttributes); err != 0) return err;
  chunk.Begin(tag);
  chunk.Rect(bounds);
  chunk.Byte(entryFlag272Copy);
  chunk.Byte(notFlag260);
  chunk.Word(reservedWord);
  chunk.Word(0);
  chunk.Word(0);
  chunk.PaddedPString(format);
  return chunk.Error();
}

sLONG EditableObject::ReadEditablePrefix(VLayoutReadContext& context, LayoutChunkReader& chunk,
                                         bool alternateDrawing) {
  SetEntryAttributes(std::move(context.entryAttributes));
  fontSpec = context.font;
  context.drawing.ApplyTo(drawingSpec, alternateDrawing);
  LegacyRect r;
  sWORD tip = 0, method = 0;
  chunk.Rect(r);
  chunk.Byte(entryFlag272Copy);
  chunk.Byte(notFlag260);
  chunk.Word(reservedWord);
  chunk.Word(tip);
  chunk.Word(method);
  if (chunk.Error() == 0) {
    bounds = r;
    objectMethodId = method;
    if (tip != 0) helpTip = VTipRef{tip, VString(), 0, 0};
  }
  chunk.PaddedPString(format);
  if (context.hasLegacyTexts) {
    entryFilter = context.legacyFilter;
    text274 = context.legacyText274;
    context.hasLegacyTexts = false;
    context.legacyFilter.Clear();
    context.legacyText274.Clear();
  }
  return chunk.Error();
}

void EditableObject::FillActiveRecord(VActiveObjectRecord& r) const {
  FillRecordCommon(r);
  r.font = fontSpec;
  r.drawing = drawingSpec;
  if (draggable || droppable || automaticDrag || automaticDrop) {
    r.dragDrop = std::make_unique<VDragDropSettings>();
    if (draggable) {
      r.dragDrop->draggable = true;
      r.dragDrop->AddDragKind(VString("__OBJECTQZ__"));
    }
    if (droppable) {
      r.dragDrop->droppable = true;
      r.dragDrop->AddDropKind(VString("__OBJECTQZ__"));
      r.dragDrop->sizeValue = 1024;
    }
    r.dragDrop->automaticDrag = automaticDrag;
    r.dragDrop->automaticDrop = automaticDrop;
  }
  if (!helpTip.IsEmpty()) r.helpTip = helpTip;
  if (!entryFilter.IsEmpty()) {
    r.entryFilter = entryFilter;
    if (r.entryFilter.GetLength() > 255) r.entryFilter.Truncate(255);
  }
  if (!text274.IsEmpty()) {
    r.text274 = text274;
    if (r.text274.GetLength() > 31) r.text274.Truncate(31);
  }
  r.eventMask = eventMask;
  r.methodID = objectMethodId;
  r.justification = uBYTE(fontSpec.justification);
  r.flag255 = flag255;
  r.flag248 = flag248;
  r.flag515 = flag515;
  r.flag516 = flag516;
  r.flag559 = flag559;
  r.flag558 = flag558;
  r.flag560 = flag560;
  r.value542 = value542;
  r.value543 = value543;
  r.value562 = uBYTE(value562);
  r.value283 = value283;
  if (entryAttributes || verticalScrollBar || horizontalScrollBar) {
    r.entryAttributes = std::make_unique<VEntryAttributes>(entryAttributes ? *entryAttributes : VEntryAttributes{});
    if (verticalScrollBar) r.entryAttributes->flag7 = verticalScrollBar;
    if (horizontalScrollBar) r.entryAttributes->byte36 = horizontalScrollBar;
  }
  r.rotation = rotation;
  if (!text589.IsEmpty()) {
    r.text589 = text589;
    if (r.text589.GetLength() > 255) r.text589.Truncate(255);
  }
  r.flag596 = flag596;
  std::memcpy(r.format, format, sizeof format);
}

// --- format parts, rotation, entry ---------------------------------------------------------------

LegacyRect EditableObject::GetBounds() const { return GrowByScrollBars(bounds, verticalScrollBar, horizontalScrollBar); }

void EditableObject::SetFormatPart(const VString& text, sLONG n, sLONG total, const VString& filler) {
  std::vector<VString> parts;
  GetFormatString().GetSubStrings(u';', parts, true);
  const sLONG count = std::max<sLONG>(std::min<sLONG>(total, sLONG(parts.size())), n);
  std::u16string out;
  for (sLONG i = 1; i <= count; ++i) {
    if (i > 1) out.push_back(u';');
    if (i == n)
      out.append(text.View());
    else if (size_t(i) <= parts.size() && !parts[size_t(i - 1)].IsEmpty())
      out.append(parts[size_t(i - 1)].View());
    else
      out.append(filler.View());
  }
  SetFormatString(VString(std::u16string_view(out)));
}

void EditableObject::SetFormatPartNumber(sLONG value, sLONG n, sLONG total, bool useDefaultFiller) {
  VString text;
  text.FromLong(value);
  SetFormatPart(text, n, total, useDefaultFiller ? VString() : VString("0"));
}

bool EditableObject::SetRotation(sWORD degrees) {
  if (degrees == rotation) return false;
  const bool wasTurned = rotation == 90 || rotation == 270, turned = degrees == 90 || degrees == 270;
  rotation = degrees;
  const sLONG width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
  if (wasTurned == turned || (turned ? width <= height : height <= width)) return false;
  // Width and height exchanged, the left and bottom edges kept.
  LegacyRect r = bounds;
  r.right = sWORD(r.left + height);
  r.top = sWORD(std::max<sLONG>(bounds.bottom - width, 0));
  r.bottom = sWORD(r.top + width);
  SetBounds(r);
  return true;
}

bool EditableObject::AdaptFormatToDataKind(sLONG oldKind, sLONG newKind) {
  if (oldKind == newKind) return false;
  switch (newKind) {
    case 2:
    case 6: SetFormatString(VString()); return true;
    case 3: SetBuiltInFormat(3, 4, 0); return true;
    case 4: SetBuiltInFormat(4, 1, 0); return true;
    case 11: SetBuiltInFormat(11, 1, 0); return true;
    case 0: case 1: case 8: case 9: case 25: case 33: case 35:
      if (oldKind == 3 || oldKind == 4 || oldKind == 6 || oldKind == 11) {
        SetFormatString(VString());
        return true;
      }
      return false;
    default: return false;
  }
}

void EditableObject::ApplyKindDefaults(const LayoutObject* source) {
  if (!source) return;
  CopyAttributesFrom(source);
  if (!source->IsEditable()) return;
  const auto& s = static_cast<const EditableObject&>(*source);
  fontSpec = s.fontSpec;
  // A derived font is the style sheet's or the automatic font as they are now, and so is its
  // line height.
  if (TakeStyleSheetFont(fontSpec.styleSheet)) {
    RefreshLineHeight();
  } else if (fontSpec.automatic) {
    TakeAutomaticFont(fontSpec);
    RefreshLineHeight();
  }
  value562 = s.value562;
  entryFlag272Copy = s.entryFlag272Copy;
  flag247 = s.flag247;
  flag248 = s.flag248;
  flag255 = s.flag255;
  draggable = s.draggable;
  droppable = s.droppable;
  notFlag260 = s.notFlag260;
  flag515 = s.flag515;
  flag516 = s.flag516;
  flag522 = s.flag522;
  flag523 = s.flag523;
  flag559 = s.flag559;
  flag558 = s.flag558;
  flag560 = s.flag560;
  verticalScrollBar = s.verticalScrollBar;
  horizontalScrollBar = s.horizontalScrollBar;
  reservedWord = s.reservedWord;
  eventMask = s.eventMask;
  std::memcpy(format, s.format, sizeof format);
  value283 = s.value283;
  transparent = s.transparent;
  value542 = s.value542;
  flag247Copy = s.flag247Copy;
  value543 = s.value543;
  reservedLong = 0;
}
