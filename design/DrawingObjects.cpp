#include "design/DrawingObjects.h"

#include <cstring>
#include <cstdlib>

#include "design/LayoutChunkIO.h"
#include "design/LegacyRecord.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutStreamContext.h"
#include "forms/records/VFormRecords.h"
#include "runtime/ColorCodes.h"

using namespace nexa;

namespace {

constexpr sLONG kDrawingTypeGroup[] = {1, 2, 3, 9, -1};
constexpr sLONG kDrawingPayloadLength = 34;
constexpr sLONG kMatrixPayloadLength = 38;

bool IsAutomaticColorValue(sLONG v) { return (uLONG(v) >> 24) != 0 && (uLONG(v) & 0xFFFFFF) == 1; }
bool IsNoColorValue(sLONG v) { return (uLONG(v) >> 24) != 0 && (uLONG(v) & 0xFFFFFF) == 2; }

// The pen record of a legacy drawing payload.
LegacyPenRecord PenFromPayload(const LegacyRecord& r) {
  LegacyPenRecord pen;
  pen.penSize = r.Word(8);
  pen.fillFlag = r.Byte(12) != 0;
  pen.hairlineFlag = r.Byte(13) != 0;
  pen.penFlag = true;
  r.Bytes(14, pen.fillPattern, 8);
  r.Bytes(22, pen.penPattern, 8);
  ColorCodesToRGB(r.Word(30), r.Word(32), &pen.foreColor, &pen.backColor);
  return pen;
}

}  // namespace

sLONG RectObject::GetChunkTag() const { return LayoutTag("RECT"); }
sLONG RoundRectObject::GetChunkTag() const { return LayoutTag("RRCT"); }
sLONG OvalObject::GetChunkTag() const { return LayoutTag("OVAL"); }
sLONG LineObject::GetChunkTag() const { return LayoutTag("LINE"); }
sLONG MatrixObject::GetChunkTag() const { return LayoutTag("GRID"); }

const sLONG* DrawingObject::GetTypeGroup() const { return kDrawingTypeGroup; }

void DrawingObject::SetLineWidth(sWORD width) {
  if (width == 0) {
    drawingSpec.hairline = true;
    drawingSpec.lineWidth = 1;
  } else {
    drawingSpec.hairline = false;
    drawingSpec.lineWidth = width > 0 ? width : 1;
  }
}

void DrawingObject::ApplyStyleVariant() {
  switch (styleVariant) {
    case 0: drawingSpec.lineMode = 0; break;
    case 2:
      drawingSpec.lineMode = 3;
      drawingSpec.dashIndex = 7;
      break;
    case 3:
    case 4:
    case 5:
      drawingSpec.lineMode = 1;
      drawingSpec.hairline = false;
      drawingSpec.lineWidth = 1;
      drawingSpec.lineColor = VQzColor();
      break;
    default: drawingSpec.lineMode = 1; break;
  }
}

// --- stored forms ----------------------------------------------------------------------------------

sLONG DrawingObject::ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) {
  ReadBaseFields(chunk, &allThemesEditable);
  if (chunk.Error() != 0) return chunk.Error();
  context.drawing.ApplyTo(drawingSpec, false);
  if (styleVariant == 2) {
    drawingSpec.lineMode = 3;
    if (drawingSpec.dashIndex == 0) drawingSpec.dashIndex = 7;
  } else if (!IsMatrix() && GetObjectType() != kObjectLine && styleVariant == 0 &&
             drawingSpec.GetEffectiveLineMode() == 1) {
    styleVariant = 1;
  }
  if (drawingSpec.GetLineColorIndex() == -1) drawingSpec.lineColor = VQzColor();
  return 0;
}

sLONG LineObject::ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) {
  sLONG err = DrawingObject::ReadFromStream(context, chunk);
  if (err != 0) return err;
  drawingSpec.fillColor = VQzColor(sWORD(-2));
  if (context.version < 4 && !drawingSpec.hairline && styleVariant == 1) drawingSpec.lineWidth = 1;
  if (styleVariant < 1 || styleVariant > 5) styleVariant = 1;
  return 0;
}

sLONG DrawingObject::WriteToStream(VLayoutWriteContext& context) {
  if (sLONG err = context.WriteDrawingSpec(drawingSpec); err != 0) return err;
  LayoutChunkWriter chunk(context.group);
  chunk.Begin(GetChunkTag());
  WriteBaseFields(chunk, allThemesEditable);
  return chunk.End();
}

sLONG MatrixObject::ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) {
  const LegacyRect r = ReadRectNameAndLook(chunk);
  chunk.Byte(resizeFlags);
  chunk.Word(rowCount);
  chunk.Word(columnCount);
  if (chunk.Error() == 0) bounds = r;
  for (uBYTE* field : {&level, &option466, &flag180, &allThemesEditable})
    if (chunk.More()) chunk.Byte(*field);
  if (level > 9) level = 0;
  if (chunk.Error() != 0) return chunk.Error();
  context.drawing.ApplyTo(drawingSpec, false);
  return 0;
}

sLONG MatrixObject::WriteToStream(VLayoutWriteContext& context) {
  if (sLONG err = context.WriteDrawingSpec(drawingSpec); err != 0) return err;
  LayoutChunkWriter chunk(context.group);
  chunk.Begin(GetChunkTag());
  chunk.Rect(bounds);
  chunk.PString(name);
  chunk.Long(rendererKind);
  chunk.Word(styleVariant);
  chunk.Byte(resizeFlags);
  chunk.Word(rowCount);
  chunk.Word(columnCount);
  chunk.Byte(level);
  chunk.Byte(option466);
  chunk.Byte(flag180);
  chunk.Byte(allThemesEditable);
  return chunk.End();
}

sLONG DrawingObject::ReadLegacyRecord(const uBYTE* data, sLONG length) {
  if (length < kDrawingPayloadLength) return kDrawingPayloadLength;
  LegacyRecord r(data, length);
  bounds = r.Rect(0);
  VLayoutObjectDrawingSpec_Reader reader;
  reader.ReadLegacyRecord(PenFromPayload(r), false);
  reader.ApplyTo(drawingSpec, false);
  return kDrawingPayloadLength;
}

sLONG MatrixObject::ReadLegacyRecord(const uBYTE* data, sLONG length) {
  if (length < kMatrixPayloadLength) return kMatrixPayloadLength;
  DrawingObject::ReadLegacyRecord(data, length);
  LegacyRecord r(data, length);
  rowCount = r.Word(34);
  columnCount = r.Word(36);
  return kMatrixPayloadLength;
}

// --- runtime records -------------------------------------------------------------------------------

VObjectRecord* DrawingObject::NewObjectRecord() {
  VShapeRecord* record = NewShapeRecord(GetRecordKind());
  if (!record) return nullptr;
  record->drawing = drawingSpec;
  FillRecordCommon(*record);
  // A shape's style word is its border style: the form draws the raised, sunken, double and
  // system borders it names.
  record->borderStyle = styleVariant;
  return record;
}

VObjectRecord* LineObject::NewObjectRecord() {
  auto* record = static_cast<VShapeRecord*>(DrawingObject::NewObjectRecord());
  if (!record) return nullptr;
  record->lineDirection = GetDirection() ? 1 : 0;
  if (styleVariant == 0) {
    LegacyRect& r = record->bounds;
    if (r.right == r.left)
      r.right = sWORD(r.right + drawingSpec.lineWidth);
    else if (r.bottom == r.top)
      r.bottom = sWORD(r.bottom + drawingSpec.lineWidth);
  }
  return record;
}

VObjectRecord* MatrixObject::NewObjectRecord() {
  auto* record = static_cast<VShapeRecord*>(DrawingObject::NewObjectRecord());
  if (record) {
    record->rowCount = rowCount;
    record->columnCount = columnCount;
  }
  return record;
}

// --- defaults --------------------------------------------------------------------------------------

void DrawingObject::NormalizeDrawingSpec() {
  if (document && document->editor) drawingSpec = GetDefaultDrawingSpec();
  if (drawingSpec.GetEffectiveLineMode() == 0 && drawingSpec.GetEffectiveFillMode() == 0)
    drawingSpec.lineMode = drawingSpec.fillMode = 1;
}

void LineObject::ConstrainSize(sWORD& width, sWORD& height, bool) const {
  if (width == 0 && height == 0) height = 1;
}

void LineObject::NormalizeDrawingSpec() {
  DrawingObject::NormalizeDrawingSpec();
  drawingSpec.lineColor = VQzColor();
  styleVariant = 1;
  drawingSpec.fillMode = 0;
  drawingSpec.lineMode = 1;
  if (drawingSpec.lineWidth < 1) drawingSpec.SetLineWidth(1);
}

void MatrixObject::NormalizeDrawingSpec() {
  DrawingObject::NormalizeDrawingSpec();
  rowCount = columnCount = 2;
  drawingSpec.fillMode = 0;
  drawingSpec.lineMode = 1;
  drawingSpec.hairline = false;
  if (drawingSpec.lineWidth < 1) drawingSpec.lineWidth = 1;
}

// --- properties ------------------------------------------------------------------------------------

void DrawingObject::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  const VLayoutObjectDrawingSpec& s = drawingSpec;
  switch (id) {
    case 222:
      value.SetNumber(s.GetEffectiveFillMode() == 0 ? sLONG(0xFF000002u) : s.fillColor.ToPackedRGB());
      return;
    case 223: return;
    case 224: value.SetNumber(s.lineColor.ToPackedRGB()); return;
    case 225: value.SetNumber(s.GetEffectiveLineMode() == 3 ? s.dashIndex : 0); return;
    case 226: value.SetNumber(s.hairline ? 0 : s.lineWidth); return;
    case 227: value.SetNumber(s.GetEffectiveFillMode() == 0 ? 1 : 0); return;
    default: LayoutObject::GetPropertyValue(id, value);
  }
}

bool DrawingObject::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  VLayoutObjectDrawingSpec& s = drawingSpec;
  sLONG n = value.GetNumber();
  switch (id) {
    case 221: {
      bool accepted = LayoutObject::SetPropertyValue(id, value, changed, redraw);
      ApplyStyleVariant();
      changed = redraw = true;
      return accepted;
    }
    case 222:
      if (IsAutomaticColorValue(n)) {
        s.fillColor = VQzColor(sWORD(-2));
        s.fillMode = 1;
      } else if (IsNoColorValue(n)) {
        s.fillMode = 0;
      } else {
        s.fillColor.SetFromPackedRGB(n);
        s.fillMode = 1;
      }
      redraw = true;
      return true;
    case 224:
      if (IsAutomaticColorValue(n))
        s.lineColor = VQzColor(sWORD(-1));
      else
        s.lineColor.SetFromPackedRGB(n);
      redraw = true;
      return true;
    case 225:
      s.dashIndex = sWORD(n);
      s.lineMode = 3;
      redraw = true;
      return true;
    case 226:
      if (n == 0) {
        s.hairline = true;
        s.lineWidth = 1;
      } else {
        s.hairline = false;
        s.lineWidth = sWORD(n > 1 ? n : 1);
      }
      redraw = true;
      return true;
    case 227:
      s.fillMode = n == 0 ? 1 : 0;
      changed = redraw = true;
      return true;
    default: return LayoutObject::SetPropertyValue(id, value, changed, redraw);
  }
}

sLONG DrawingObject::IsPropertyApplicable(sLONG id) const {
  sLONG base = LayoutObject::IsPropertyApplicable(id);
  if (base != 1) return base;
  switch (id) {
    case 221:
    case 222: return 1;
    case 223:
    case 227:
    case 517: return 0;
    case 224:
    case 226: return styleVariant == 1 || styleVariant == 2 ? 1 : 0;
    case 225: return styleVariant == 2 ? 1 : 0;
    default: return 1;
  }
}

void LineObject::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  const LegacyRect& b = bounds;
  switch (id) {
    case 210: value.SetNumber(std::min(b.left, b.right)); return;
    case 211: value.SetNumber(std::min(b.top, b.bottom)); return;
    case 212: value.SetNumber(std::max(b.left, b.right)); return;
    case 213: value.SetNumber(std::max(b.top, b.bottom)); return;
    case 214: value.SetNumber(std::abs(b.right - b.left)); return;
    case 215: value.SetNumber(std::abs(b.bottom - b.top)); return;
    case 584: value.SetChoice(styleVariant); return;
    default: DrawingObject::GetPropertyValue(id, value);
  }
}

bool LineObject::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  LegacyRect& b = bounds;
  sWORD n = sWORD(value.GetNumber());
  switch (id) {
    case 210:
    case 211: {
      sWORD& a = id == 210 ? b.left : b.top;
      sWORD& c = id == 210 ? b.right : b.bottom;
      sWORD delta = sWORD(n - std::min(a, c));
      a = sWORD(a + delta);
      c = sWORD(c + delta);
      break;
    }
    case 212:
    case 213: {
      sWORD& a = id == 212 ? b.left : b.top;
      sWORD& c = id == 212 ? b.right : b.bottom;
      if (std::min(a, c) >= n) return false;
      (a < c ? c : a) = n;
      break;
    }
    case 214:
      if (b.left < b.right)
        b.right = sWORD(b.left + n);
      else
        b.left = sWORD(b.right + n);
      break;
    case 215:
      if (b.top < b.bottom)
        b.bottom = sWORD(b.top + n);
      else
        b.top = sWORD(b.bottom + n);
      break;
    case 584:
      styleVariant = sWORD(value.GetChoice());
      ApplyStyleVariant();
      break;
    default: return DrawingObject::SetPropertyValue(id, value, changed, redraw);
  }
  changed = redraw = true;
  return true;
}

bool MatrixObject::AreCountsAccepted(sLONG columns, sLONG rows) {
  return columns > 0 && rows > 0 && columns <= 0x7FFF && rows <= 0x7FFF && columns + rows > 2;
}

bool MatrixObject::SetCounts(sLONG columns, sLONG rows) {
  if (!AreCountsAccepted(columns, rows)) return false;
  columnCount = sWORD(columns);
  rowCount = sWORD(rows);
  return true;
}

void MatrixObject::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  if (id == 360) return value.SetNumber(columnCount);
  if (id == 361) return value.SetNumber(rowCount);
  DrawingObject::GetPropertyValue(id, value);
}

bool MatrixObject::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  if (id != 360 && id != 361) return DrawingObject::SetPropertyValue(id, value, changed, redraw);
  sWORD& count = id == 360 ? columnCount : rowCount;
  sWORD other = id == 360 ? rowCount : columnCount;
  sLONG n = value.GetNumber();
  // Fewer than two cells in all is refused: the property list shows the count again.
  if (id == 360 ? AreCountsAccepted(n, other) : AreCountsAccepted(other, n)) {
    count = sWORD(n);
    redraw = true;
  } else {
    value.SetNumber(count);
  }
  return true;
}

void DrawingObject::ApplyKindDefaults(const LayoutObject* source) {
  if (!dynamic_cast<const DrawingObject*>(source)) return;
  CopyAttributesFrom(source);
  drawingSpec = source->drawingSpec;
}

void MatrixObject::ApplyKindDefaults(const LayoutObject* source) {
  if (!source || !source->IsMatrix()) return;
  DrawingObject::ApplyKindDefaults(source);
  const auto& matrix = static_cast<const MatrixObject&>(*source);
  rowCount = matrix.rowCount;
  columnCount = matrix.columnCount;
}
