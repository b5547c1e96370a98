#include "design/TextObject.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "design/LayoutChunkIO.h"
#include "design/LegacyRecord.h"
#include "design/VLayoutStreamContext.h"
#include "forms/records/VFormRecords.h"
#include "legacy/compat/MacCharset.h"
#include "runtime/ColorCodes.h"

using namespace nexa;

namespace {

constexpr sLONG kTextTypeGroup[] = {7, 8, -1};
constexpr sLONG kMaxTextBytes = 32000;
constexpr sLONG kLegacyTextHeader = 30;

}  // namespace

sLONG TextObject::GetChunkTag() const { return LayoutTag("TEXT"); }
sLONG GroupBoxObj::GetChunkTag() const { return LayoutTag("GRPB"); }
const sLONG* TextObject::GetTypeGroup() const { return kTextTypeGroup; }

void TextObject::ApplyKindDefaults(const LayoutObject* source) {
  if (!source || !source->IsTextObject()) return;
  CopyAttributesFrom(source);
  fontSpec = static_cast<const TextObject*>(source)->fontSpec;
}

void TextObject::SetTransparent(bool transparent) {
  transparentFlag = transparent ? 1 : 0;
  drawingSpec.fillMode = transparent ? 0 : 1;
}

sLONG TextObject::WriteTextChunk(VLayoutWriteContext& context, sLONG tag) const {
  if (sLONG err = context.WriteFontSpec(fontSpec); err != 0) return err;
  if (sLONG err = context.WriteDrawingSpec(drawingSpec); err != 0) return err;
  std::string text;
  VStringToMacBytes(labelText, text, kMaxTextBytes);
  LayoutChunkWriter chunk(context.group);
  chunk.Begin(tag);
  chunk.Rect(bounds);
  const uBYTE zeros[8] = {};
  chunk.Bytes(zeros, 8);
  chunk.Byte(0);
  chunk.Long(sLONG(text.size()));
  chunk.Bytes(text.data(), sLONG(text.size()));
  chunk.PString(name);
  chunk.Byte(resizeFlags);
  chunk.Long(0);
  chunk.Long(0);
  chunk.Long(rendererKind);
  chunk.Word(styleVariant);
  chunk.Byte(level);
  chunk.Byte(option466);
  chunk.Byte(flag180);
  chunk.Byte(allThemesEditable);
  chunk.Word(textOrientation);
  return chunk.End();
}

sLONG TextObject::ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) {
  fontSpec = context.font;
  LegacyRect working;
  uBYTE fillPattern[8] = {};
  uBYTE opaque = 0;
  sLONG length = 0;
  chunk.Rect(working);
  chunk.Bytes(fillPattern, 8);
  chunk.Byte(opaque);
  chunk.Long(length);
  if (chunk.Error() != 0) return chunk.Error();
  if (context.version < 4) SetTransparent(opaque == 0);
  // The text's length is checked against the chunk before it is read.
  if (length < 0 || length > chunk.BytesLeft()) return kIFFShortChunk;
  std::vector<uBYTE> text(static_cast<size_t>(length));
  chunk.Bytes(text.data(), length);
  if (chunk.Error() != 0) return chunk.Error();
  MacStringToVString(text.data(), length, labelText);
  sLONG fore = 0, back = 0;
  if (chunk.More()) chunk.PString(name, 31);
  if (chunk.More()) chunk.Byte(resizeFlags);
  if (chunk.More()) {
    chunk.Long(fore);
    chunk.Long(back);
  }
  if (chunk.More()) {
    sLONG kind = 0;
    chunk.Long(kind);
    if (chunk.Error() == 0) SetRendererKindChecked(kind);
    chunk.Word(styleVariant);
  }
  if (context.version < 4) {
    LegacyPenRecord pen;
    std::memcpy(pen.fillPattern, fillPattern, 8);
    std::memset(pen.penPattern, 0xFF, 8);
    pen.penFlag = true;
    pen.fillFlag = opaque != 0;
    pen.foreColor = fore;
    pen.backColor = back;
    VLayoutObjectDrawingSpec_Reader reader;
    reader.ReadLegacyRecord(pen, false);
    reader.ApplyTo(drawingSpec, false);
    if (transparentFlag) drawingSpec.fillMode = 0;
  }
  if (chunk.More()) chunk.Byte(level);
  if (chunk.More()) chunk.Byte(option466);
  if (chunk.More()) chunk.Byte(flag180);
  if (chunk.More()) chunk.Byte(allThemesEditable);
  if (chunk.More()) chunk.Word(textOrientation);
  if (level > 9) level = 0;
  SetBounds(working);
  if (context.version >= 4) {
    context.drawing.ApplyTo(drawingSpec, false);
    transparentFlag = drawingSpec.GetEffectiveFillMode() == 0;
  }
  return chunk.Error();
}

sLONG TextObject::ReadLegacyRecord(const uBYTE* data, sLONG length) {
  if (length < kLegacyTextHeader) return kLegacyTextHeader;
  LegacyRecord r(data, length);
  bounds = r.Rect(0);
  sWORD number = r.Word(18);
  fontSpec = VLayoutObjectFontSpec(GetLegacyFontName(number), r.Word(20), r.Byte(16), r.Word(22), -1, false);
  fontSpec.fontNumber = number;
  sLONG answer = kLegacyTextHeader;
  sWORD n = r.Word(28);
  if (n >= 1 && kLegacyTextHeader + n <= length) {
    MacStringToVString(data + kLegacyTextHeader, n, labelText);
    answer = kLegacyTextHeader + ((n + 1) & ~1);
  } else {
    labelText.Clear();
  }
  sLONG fore = 0, back = 0;
  ColorCodesToRGB(r.Word(24), r.Word(26), &fore, &back);
  drawingSpec.lineColor.SetFromLong(fore);
  drawingSpec.fillColor.SetFromLong(back);
  return answer;
}

VObjectRecord* TextObject::NewObjectRecord() {
  VStaticTextRecord* record = NewStaticTextRecord(GetRecordKind());
  if (!record) return nullptr;
  record->drawing = drawingSpec;
  record->font = fontSpec;
  record->text = labelText;
  record->orientation = textOrientation;
  FillRecordCommon(*record);
  return record;
}

void TextObject::NormalizeDrawingSpec() {
  fontSpec = GetDefaultFontSpec();
  SetTransparent(true);
  textOrientation = 0;
}

void GroupBoxObj::NormalizeDrawingSpec() {
  TextObject::NormalizeDrawingSpec();
  ignoresTitleWidth = 1;
}

void GroupBoxObj::SetText(const VString& text) {
  labelText = text;
  ignoresTitleWidth = 0;
}

// --- properties ------------------------------------------------------------------------------------

void TextObject::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  switch (id) {
    case 223: return;
    case 227: value.SetNumber(drawingSpec.GetEffectiveFillMode() == 0 ? 1 : 0); return;
    case 230: case 231: case 232: case 233: case 234: case 235: case 237:
      GetFontPropertyValue(fontSpec, id, value);
      return;
    case 242: value.SetText(labelText); return;
    case 592: value.SetChoice(textOrientation / 90 + 1); return;
    default: LayoutObject::GetPropertyValue(id, value);
  }
}

bool TextObject::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  sLONG n = value.GetNumber();
  switch (id) {
    case 223: redraw = true; return true;
    case 227: SetTransparent(n != 0); changed = redraw = true; return true;
    case 231:
      changed = !fontSpec.IsExplicitFont();
      fontSpec.fontName = value.GetText();
      fontSpec.SetStyleSheet(-1);
      redraw = true;
      return true;
    case 232:
      if (n == 0) {
        value.SetNumber(fontSpec.size);
        changed = true;
        return true;
      }
      changed = !fontSpec.IsExplicitFont();
      fontSpec.size = sWORD(n);
      fontSpec.SetStyleSheet(-1);
      redraw = true;
      return true;
    case 233:
    case 234:
    case 235: {
      uWORD bit = uWORD(1 << (id - 233));
      fontSpec.ChangeStyle(n == 1 ? bit : 0, bit);
      redraw = true;
      return true;
    }
    case 237: {
      static const sWORD kJustifications[] = {0, 8, 11, 9};
      sLONG choice = value.GetChoice();
      if (choice >= 1 && choice <= 4) fontSpec.justification = kJustifications[choice - 1];
      redraw = true;
      return true;
    }
    case 242: labelText = value.GetText(); redraw = true; return true;
    case 592: {
      sLONG choice = value.GetChoice();
      sWORD was = textOrientation;
      if (choice >= 1 && choice <= 4) textOrientation = sWORD((choice - 1) * 90);
      bool wasHorizontal = was == 0 || was == 180;
      bool isHorizontal = textOrientation == 0 || textOrientation == 180;
      sWORD width = sWORD(bounds.right - bounds.left), height = sWORD(bounds.bottom - bounds.top);
      bool known = was == 0 || was == 90 || was == 180 || was == 270;
      if (known && textOrientation != was &&
          ((wasHorizontal && !isHorizontal && width > height) || (!wasHorizontal && isHorizontal && height > width))) {
        LegacyRect r;
        r.top = sWORD(std::max(0, bounds.bottom - width));
        r.left = bounds.left;
        r.bottom = sWORD(r.top + width);
        r.right = sWORD(bounds.left + height);
        SetBounds(r);
      }
      changed = redraw = true;
      return true;
    }
    default: return LayoutObject::SetPropertyValue(id, value, changed, redraw);
  }
}

void GroupBoxObj::ApplyKindDefaults(const LayoutObject* source) {
  if (!source || source->GetObjectType() != kObjectGroupBox) return;
  TextObject::ApplyKindDefaults(source);
  ignoresTitleWidth = static_cast<const GroupBoxObj&>(*source).ignoresTitleWidth;
}
