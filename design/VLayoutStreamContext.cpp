#include "design/VLayoutStreamContext.h"

#include <cstring>
#include <vector>

#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/GroupObject.h"
#include "design/ImageObject.h"
#include "design/LayoutChunkIO.h"
#include "design/SubFormObject.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/VLayoutPageList.h"
#include "design/VLayoutWebView.h"
#include "design/VarObject.h"
#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VExtended80.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"
#include "resources/CPseudoResContainer.h"
#include "resources/QzResourceTypes.h"
#include "runtime/ColorCodes.h"

using namespace nexa;

VLayoutReadContext::VLayoutReadContext(VLayoutDocument* d) : document(d) {
  if (document) loadOptions = document->editTarget;
}

VLayoutReadContext::~VLayoutReadContext() = default;

// --- bag chunks ------------------------------------------------------------------------------------

sLONG WriteBagChunk(IFFGroupContext* group, sLONG tag, const VValueBag& bag) {
  VPtrStream stream;
  stream.OpenWriting();
  if (group->swap) stream.SetNeedSwap(true);
  VError err = bag.WriteToStream(&stream);
  stream.CloseWriting();
  if (err != VE_OK) return kIFFClientError;
  LayoutChunkWriter chunk(group);
  chunk.Begin(tag);
  chunk.Long(sLONG(stream.GetDataSize()));
  chunk.Bytes(stream.GetDataPtr(), sLONG(stream.GetDataSize()));
  return chunk.End();
}

sLONG ReadBagChunk(LayoutChunkReader& chunk, VValueBag& bag) {
  bag.Destroy();
  sLONG length = 0;
  chunk.Long(length);
  if (chunk.Error() != 0 || length <= 0) return chunk.Error();
  // The length is checked against the chunk before the buffer is made.
  if (length > chunk.BytesLeft()) {
    chunk.Fail(kIFFShortChunk);
    return chunk.Error();
  }
  std::vector<uBYTE> bytes(static_cast<size_t>(length));
  chunk.Bytes(bytes.data(), length);
  if (chunk.Error() != 0) return chunk.Error();
  VConstPtrStream stream(bytes.data(), bytes.size());
  stream.OpenReading();
  if (bag.ReadFromStream(&stream) != VE_OK) {
    bag.Destroy();
    chunk.Fail(kIFFBadForm);
  }
  return chunk.Error();
}

// --- description chunks ----------------------------------------------------------------------------

bool VLayoutReadContext::ReadSpecChunk(sLONG tag, LayoutChunkReader& chunk) {
  if (tag == LayoutTag("draw")) {
    ReadDrawChunk(chunk);
  } else if (tag == LayoutTag("font")) {
    ReadFontChunk(chunk);
  } else if (tag == LayoutTag("DRAW")) {
    ReadLegacyDrawChunk(chunk);
  } else if (tag == LayoutTag("FONT")) {
    ReadLegacyFontChunk(chunk);
  } else if (tag == LayoutTag("SATT")) {
    ReadEntryAttributesChunk(chunk);
  } else {
    return false;
  }
  return true;
}

sLONG VLayoutReadContext::ReadDrawChunk(LayoutChunkReader& chunk) {
  VValueBag bag;
  if (ReadBagChunk(chunk, bag) == 0 && !bag.IsEmpty()) drawing.LoadFromBag(bag);
  return chunk.Error();
}

sLONG VLayoutReadContext::ReadFontChunk(LayoutChunkReader& chunk) {
  VValueBag bag;
  if (ReadBagChunk(chunk, bag) == 0 && !bag.IsEmpty()) font.LoadFromBag(&bag);
  return chunk.Error();
}

sLONG VLayoutReadContext::ReadLegacyDrawChunk(LayoutChunkReader& chunk) {
  bool rgb = chunk.BytesLeft() == 32;
  LegacyPenRecord record;
  chunk.Bytes(record.fillPattern, 8);
  chunk.Bytes(record.penPattern, 8);
  sWORD unused = 0;
  chunk.Word(record.penSize);
  chunk.Word(unused);
  if (rgb) {
    chunk.Long(record.foreColor);
    chunk.Long(record.backColor);
  } else {
    sWORD fore = 0, back = 0;
    chunk.Word(fore);
    chunk.Word(back);
    ColorCodesToRGB(fore, back, &record.foreColor, &record.backColor);
  }
  for (sLONG* color : {&record.foreColor, &record.backColor})
    if (uLONG(*color) == 0xFFFF00FFu) *color = 0x00FFFFFF;
  uBYTE flags[3] = {};
  chunk.Bytes(flags, 3);
  record.fillFlag = flags[0] != 0;
  record.penFlag = flags[1] != 0;
  record.hairlineFlag = flags[2] != 0;
  if (chunk.Error() == 0) drawing.ReadLegacyRecord(record, false);
  return chunk.Error();
}

sLONG VLayoutReadContext::ReadLegacyFontChunk(LayoutChunkReader& chunk) {
  sLONG length = chunk.BytesLeft();
  sWORD record[6] = {0, 12, 0, 0, -1, 0};
  sLONG count = (length < 12 ? length : 12) / 2;
  for (sLONG i = 0; i < count; ++i) chunk.Word(record[i]);
  if (length <= 8) record[4] = -1;
  if (chunk.Error() == 0) font.ReadLegacyRecord(record);
  return chunk.Error();
}

namespace {

void ReadBound(LayoutChunkReader& chunk, VEntryBound& bound) {
  uBYTE kind = 5, spare = 0, value[10] = {};
  chunk.Byte(kind);
  chunk.Byte(spare);
  chunk.Bytes(value, 10);
  bound = VEntryBound{};
  bound.kind = kind;
  if (kind == 1 || kind == 11) {
    bound.number = Extended80ToDouble(value);
  } else if (kind == 4) {
    std::memcpy(bound.date, value, 6);
    if (chunk.IsSwapped()) ByteSwapWords(bound.date, 3);
  }
}

void WriteBound(LayoutChunkWriter& chunk, const VEntryBound& bound) {
  chunk.Byte(bound.kind);
  chunk.Byte(0);
  uBYTE value[10] = {};
  if (bound.kind == 1 || bound.kind == 11) {
    DoubleToExtended80(bound.number, value);
  } else if (bound.kind == 4) {
    sWORD date[3] = {bound.date[0], bound.date[1], bound.date[2]};
    if (chunk.IsSwapped()) ByteSwapWords(date, 3);
    std::memcpy(value, date, 6);
  }
  chunk.Bytes(value, 10);
}

}  // namespace

sLONG VLayoutReadContext::ReadEntryAttributesChunk(LayoutChunkReader& chunk) {
  auto block = std::make_unique<VEntryAttributes>();
  chunk.Word(block->choiceListID);
  chunk.Byte(block->hasChoiceList);
  chunk.Byte(block->flag272);
  chunk.Word(block->requiredListID);
  chunk.Byte(block->flag271);
  chunk.Byte(block->flag7);
  chunk.Word(block->excludedListID);
  ReadBound(chunk, block->firstBound);
  ReadBound(chunk, block->secondBound);
  chunk.Byte(block->enterable);
  chunk.Byte(block->byte35);
  VString text274, filter;
  chunk.PString(text274, 31);
  chunk.PString(filter, 255);
  if (chunk.More()) {
    sWORD flag = 0;
    chunk.Word(flag);
    block->flag462 = flag != 0;
  }
  if (chunk.More()) {
    sWORD kind = 0;
    chunk.Word(kind);
    block->defaultValueKind = (block->defaultValueKind & ~0xFFFF) | uWORD(kind);
  }
  if (chunk.More()) chunk.UniString(block->defaultValueText);
  if (chunk.More()) chunk.Byte(block->option587);
  if (chunk.More()) chunk.Byte(block->option588);
  if (chunk.Error() != 0) return chunk.Error();
  if (!block->hasChoiceList) block->choiceListID = -1;
  entryAttributes = std::move(block);
  hasLegacyTexts = true;
  legacyText274 = text274;
  legacyFilter = filter;
  return 0;
}

// --- writing ---------------------------------------------------------------------------------------

sLONG VLayoutWriteContext::WriteDrawingSpec(const VLayoutObjectDrawingSpec& spec, bool force) {
  if (!force && hasLastDrawing && spec.Equals(lastDrawing)) return 0;
  lastDrawing = spec;
  hasLastDrawing = true;
  VValueBag bag;
  spec.SaveToBag(bag);
  return WriteBagChunk(group, LayoutTag("draw"), bag);
}

sLONG VLayoutWriteContext::WriteFontSpec(const VLayoutObjectFontSpec& spec, bool force) {
  if (!force && hasLastFont) {
    const VLayoutObjectFontSpec& l = lastFont;
    bool same;
    if (spec.automatic)
      same = l.automatic && l.style == spec.style && l.justification == spec.justification &&
             l.lineHeight == GetStandardLineHeight();
    else if (spec.styleSheet != -1)
      same = l.styleSheet == spec.styleSheet && l.style == spec.style && l.justification == spec.justification;
    else
      same = !l.automatic && l.styleSheet == -1 && l.fontName == spec.fontName && l.size == spec.size &&
             l.style == spec.style && l.justification == spec.justification;
    if (same) return 0;
  }
  lastFont = spec;
  hasLastFont = true;
  // The line height goes with the font source: the platform's for an automatic font.
  if (lastFont.automatic) lastFont.lineHeight = GetStandardLineHeight();
  VValueBag bag;
  lastFont.SaveToBag(bag);
  return WriteBagChunk(group, LayoutTag("font"), bag);
}

sLONG VLayoutWriteContext::WriteMethodCode(sLONG methodID) {
  CPseudoResContainer* store = document ? document->formStore : nullptr;
  if (!store) return kResErr_NotFound;
  std::vector<uBYTE> code;
  if (sWORD err = store->GetResource(kResType_MethodCode, methodID, code); err != 0) return err;
  LayoutChunkWriter chunk(group);
  chunk.Begin(LayoutTag("CCQZ"));
  chunk.Bytes(code.data(), sLONG(code.size()));
  return chunk.End();
}

sLONG VLayoutWriteContext::WriteEntryAttributes(const VEntryAttributes& a) {
  LayoutChunkWriter chunk(group);
  chunk.Begin(LayoutTag("SATT"));
  chunk.Word(a.choiceListID);
  chunk.Byte(a.hasChoiceList);
  chunk.Byte(a.flag272);
  chunk.Word(a.requiredListID);
  chunk.Byte(a.flag271);
  chunk.Byte(a.flag7);
  chunk.Word(a.excludedListID);
  WriteBound(chunk, a.firstBound);
  WriteBound(chunk, a.secondBound);
  chunk.Byte(a.enterable);
  chunk.Byte(a.byte35);
  chunk.Byte(0);
  chunk.Byte(0);
  chunk.Word(a.flag462);
  chunk.Word(sWORD(a.defaultValueKind));
  chunk.UniString(a.defaultValueText);
  chunk.Byte(a.option587);
  chunk.Byte(a.option588);
  return chunk.End();
}

// --- object chunks ---------------------------------------------------------------------------------

LayoutObject* NewLayoutObjectForTag(sLONG tag, VLayoutDocument* document, sLONG* outKind) {
  struct Maker {
    sLONG tag;
    sLONG kind;
    LayoutObject* (*make)(VLayoutDocument*);
  };
  static const Maker kMakers[] = {
      {LayoutTag("FILD"), kKindField, [](VLayoutDocument* d) -> LayoutObject* { return new FieldObject(d); }},
      {LayoutTag("RECT"), kKindRect, [](VLayoutDocument* d) -> LayoutObject* { return new RectObject(d); }},
      {LayoutTag("RRCT"), kKindRoundRect, [](VLayoutDocument* d) -> LayoutObject* { return new RoundRectObject(d); }},
      {LayoutTag("OVAL"), kKindOval, [](VLayoutDocument* d) -> LayoutObject* { return new OvalObject(d); }},
      {LayoutTag("TEXT"), kKindText, [](VLayoutDocument* d) -> LayoutObject* { return new TextObject(d); }},
      {LayoutTag("LINE"), kKindLine, [](VLayoutDocument* d) -> LayoutObject* { return new LineObject(d); }},
      {LayoutTag("VAR "), kKindVariable, [](VLayoutDocument* d) -> LayoutObject* { return new VarObject(d); }},
      {LayoutTag("PICT"), kKindPicture, [](VLayoutDocument* d) -> LayoutObject* { return new ImageObject(d); }},
      {LayoutTag("SPIC"), kKindPicture, [](VLayoutDocument* d) -> LayoutObject* { return new LibraryImageObject(d); }},
      {LayoutTag("MULT"), kKindSubform, [](VLayoutDocument* d) -> LayoutObject* { return new SubFormObject(d); }},
      {LayoutTag("GRUP"), kKindGroup, [](VLayoutDocument* d) -> LayoutObject* { return new GroupObject(d); }},
      {LayoutTag("GRID"), kKindMatrix, [](VLayoutDocument* d) -> LayoutObject* { return new MatrixObject(d); }},
      {LayoutTag("GRPB"), kKindGroupBox, [](VLayoutDocument* d) -> LayoutObject* { return new GroupBoxObj(d); }},
      {LayoutTag("GDTL"), kKindListBox, [](VLayoutDocument* d) -> LayoutObject* { return new VLayoutGrid(d); }},
      {LayoutTag("WEBV"), kKindWebArea, [](VLayoutDocument* d) -> LayoutObject* { return new VLayoutWebView(d); }},
  };
  for (const Maker& m : kMakers) {
    if (m.tag != tag) continue;
    if (outKind) *outKind = m.kind;
    return m.make(document);
  }
  return nullptr;
}

bool IsObjectChunkTag(sLONG tag) {
  for (const char* t : {"FILD", "RECT", "RRCT", "OVAL", "TEXT", "LINE", "VAR ", "PICT", "SPIC", "MULT", "GRUP", "GRID",
                        "GRPB", "GDTL", "WEBV"})
    if (IFFTag(t[0], t[1], t[2], t[3]) == tag) return true;
  return false;
}
