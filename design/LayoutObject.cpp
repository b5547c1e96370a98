#include "design/LayoutObject.h"

#include <algorithm>

#include "design/GroupObject.h"
#include "design/LayoutChunkIO.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutStreamContext.h"
#include "forms/records/VFormRecords.h"
#include "legacy/compat/MacCharset.h"
#include "legacy/toolbox/strings/VString.h"

using namespace nexa;

namespace {

constexpr sLONG kMaxNameLength = 31;

// Colour property values: 0xFF000001 automatic, 0xFF000002 none.
bool IsAutomaticColorValue(sLONG v) { return (uLONG(v) >> 24) != 0 && (uLONG(v) & 0xFFFFFF) == 1; }
bool IsNoColorValue(sLONG v) { return (uLONG(v) >> 24) != 0 && (uLONG(v) & 0xFFFFFF) == 2; }

void NoteModification(VLayoutDocument* document) {
  if (document) document->NoteModification();
}

std::vector<std::vector<sLONG>>& ApplicabilityTable() {
  static std::vector<std::vector<sLONG>> table;
  return table;
}

}  // namespace

const std::vector<sLONG>* GetPropertyApplicability(sLONG objectType) {
  auto& table = ApplicabilityTable();
  if (objectType < 0 || size_t(objectType) >= table.size() || table[size_t(objectType)].empty()) return nullptr;
  return &table[size_t(objectType)];
}

void SetPropertyApplicability(sLONG objectType, std::vector<sLONG> ids) {
  if (objectType < 0 || objectType > 1000) return;
  auto& table = ApplicabilityTable();
  if (table.size() <= size_t(objectType)) table.resize(size_t(objectType) + 1);
  table[size_t(objectType)] = std::move(ids);
}

namespace {

VLayoutObjectDrawingSpec& DefaultDrawingSpec() {
  static VLayoutObjectDrawingSpec spec = [] {
    VLayoutObjectDrawingSpec s;
    s.dashIndex = 1;
    s.lineColor = VQzColor(sWORD(-1));
    s.lineMode = 1;
    s.fillColor = VQzColor(sWORD(-2));
    s.fillMode = 0;
    return s;
  }();
  return spec;
}

VLayoutObjectFontSpec& DefaultFontSpec() {
  static VLayoutObjectFontSpec spec = [] {
    VLayoutObjectFontSpec s(VString(), 12, 0, 0, -1, true);
    s.lineHeight = GetStandardLineHeight();
    return s;
  }();
  return spec;
}

}  // namespace

const VLayoutObjectDrawingSpec& GetDefaultDrawingSpec() { return DefaultDrawingSpec(); }
const VLayoutObjectFontSpec& GetDefaultFontSpec() { return DefaultFontSpec(); }
void SetDefaultDrawingSpec(const VLayoutObjectDrawingSpec& spec) { DefaultDrawingSpec() = spec; }
void SetDefaultFontSpec(const VLayoutObjectFontSpec& spec) { DefaultFontSpec() = spec; }

// --- theme list ------------------------------------------------------------------------------------

bool CThemesEditable::Contains(sLONG id) const { return std::find(fIds.begin(), fIds.end(), id) != fIds.end(); }

void CThemesEditable::Set(sLONG id, bool on) {
  auto it = std::find(fIds.begin(), fIds.end(), id);
  if (on && it == fIds.end()) fIds.push_back(id);
  if (!on && it != fIds.end()) fIds.erase(it);
}

sLONG CThemesEditable::WriteToStream(VLayoutWriteContext& context) const {
  if (fIds.empty()) return 0;
  LayoutChunkWriter chunk(context.group);
  chunk.Begin(LayoutTag("Thm#"));
  chunk.Long(sLONG(fIds.size()));
  for (sLONG id : fIds) chunk.Long(id);
  return chunk.End();
}

sLONG CThemesEditable::ReadFromStream(LayoutChunkReader& chunk) {
  sLONG count = 0;
  chunk.Long(count);
  for (sLONG i = 0; i < count && chunk.Error() == 0; ++i) {
    sLONG id = 0;
    chunk.Long(id);
    if (chunk.Error() == 0) fIds.push_back(id);
  }
  return chunk.Error();
}

// --- construction ----------------------------------------------------------------------------------

LayoutObject::LayoutObject(VLayoutDocument* d) : document(d) {
  if (document) {
    drawingSpec.fillColor = VQzColor(0, 0, 0);
    level = document->GetProperties().currentLayer;
  }
}

LayoutObject::LayoutObject(const LayoutObject& source)
    : rendererKind(source.rendererKind),
      styleVariant(source.styleVariant),
      resizeFlags(source.resizeFlags),
      name(source.name),
      document(source.document),
      selected(source.selected),
      createdInUserMode(source.createdInUserMode),
      option466(source.option466),
      openForBuilding(source.openForBuilding),
      flag180(source.flag180),
      flag590(source.flag590),
      allThemesEditable(source.allThemesEditable),
      themesEditable(source.themesEditable),
      bounds(source.bounds),
      drawingSpec(source.drawingSpec) {
  if (document) {
    document->EnsureUniqueName(name, this, nullptr);
    level = document->GetProperties().currentLayer;
  }
}



bool LayoutObject::IsInTypeGroup(sLONG type) const {
  for (const sLONG* t = GetTypeGroup(); t && *t != -1; ++t)
    if (*t == type) return true;
  return false;
}

sLONG LayoutObject::WriteWithMethod(VLayoutWriteContext& context) {
  sLONG err = WriteToStream(context);
  if (err == 0 && HasObjectMethod()) err = context.WriteMethodCode(GetObjectMethodID());
  return err;
}

bool LayoutObject::GetDataSourceName(VString& out) const {
  out.Clear();
  return false;
}

// --- chains ----------------------------------------------------------------------------------------

void LayoutObject::AppendPart(LayoutObject* part) {
  if (!part) return;
  part->next = nullptr;
  part->previous = lastChild;
  if (lastChild)
    lastChild->next = part;
  else
    firstChild = part;
  lastChild = part;
}

void LayoutObject::RemoveChild(LayoutObject* child) {
  if (!child) return;
  for (LayoutObject* o = firstChild; o; o = o->next) {
    if (o != child) continue;
    if (o->previous) o->previous->next = o->next;
    if (o->next) o->next->previous = o->previous;
    if (firstChild == o) firstChild = o->next;
    if (lastChild == o) lastChild = o->previous;
    delete o;
    return;
  }
}

std::vector<LayoutObject*> LayoutObject::DetachGridParts() {
  std::vector<LayoutObject*> parts;
  for (LayoutObject* o = firstChild; o;) {
    LayoutObject* following = o->next;
    if (o->IsGridSubObject()) {
      if (o->previous) o->previous->next = o->next;
      if (o->next) o->next->previous = o->previous;
      if (firstChild == o) firstChild = o->next;
      if (lastChild == o) lastChild = o->previous;
      o->next = o->previous = nullptr;
      parts.push_back(o);
    }
    o = following;
  }
  return parts;
}

void LayoutObject::DeleteGridParts() {
  for (LayoutObject* o : DetachGridParts()) delete o;
}

// --- geometry --------------------------------------------------------------------------------------

void LayoutObject::SetBounds(const LegacyRect& r) {
  bool moved = !(r == bounds);
  bounds = r;
  if (moved && owner && owner->IsGroup()) static_cast<GroupObject*>(owner)->RecomputeBounds();
}

void LayoutObject::Offset(sWORD dh, sWORD dv) {
  bounds.left = sWORD(bounds.left + dh);
  bounds.right = sWORD(bounds.right + dh);
  bounds.top = sWORD(bounds.top + dv);
  bounds.bottom = sWORD(bounds.bottom + dv);
  if (owner && owner->IsGroup()) static_cast<GroupObject*>(owner)->RecomputeBounds();
}

void LayoutObject::Scale(sLONG percent) {
  auto scale = [percent](sWORD v) { return sWORD(sLONG(v) * percent / 100); };
  bounds.top = scale(bounds.top);
  bounds.bottom = scale(bounds.bottom);
  bounds.left = scale(bounds.left);
  bounds.right = scale(bounds.right);
}

void LayoutObject::SetLevel(uBYTE value) {
  if (value <= 9) level = value;
}

void LayoutObject::GetSize(sWORD& width, sWORD& height) const {
  width = sWORD(std::abs(bounds.right - bounds.left));
  height = sWORD(std::abs(bounds.bottom - bounds.top));
}

bool LayoutObject::HitTest(sWORD h, sWORD v) const {
  return v >= bounds.top - 1 && h >= bounds.left - 1 && v < bounds.bottom + 1 && h < bounds.right + 1;
}

bool LayoutObject::IntersectsRect(const LegacyRect& r) const {
  return r.right >= bounds.left && r.left <= bounds.right && r.bottom >= bounds.top && r.top <= bounds.bottom;
}

// --- names -----------------------------------------------------------------------------------------

void LayoutObject::SetName(const VString& text) { name = text; }

void LayoutObject::SetNameFromPString(const uBYTE* pstring) {
  VString text;
  MacStringToVString(pstring + 1, pstring[0], text);
  SetName(text);
}

void LayoutObject::GetNameAsPString(uBYTE* buffer32) const { VStringToMacString(name, buffer32, 32); }

void LayoutObject::AssignDefaultName(sLONG kind) {
  if (name.IsEmpty() && document) document->AssignDefaultName(kind, this);
}

// --- look ------------------------------------------------------------------------------------------

void LayoutObject::SetRendererKind(sWORD kind) {
  if (kind == rendererKind) return;
  if (styleVariant < 0) styleVariant = 0;
  rendererKind = kind;
}

void LayoutObject::SetRendererKindChecked(sLONG kind) {
  rendererKind = sWORD(kind == 0 || kind == 6 || kind == 7 ? kind : 6);
}

LegacyRect LayoutObject::ReadRectNameAndLook(LayoutChunkReader& chunk) {
  LegacyRect r;
  chunk.Rect(r);
  chunk.PString(name, 31);
  sLONG kind = 0;
  chunk.Long(kind);
  if (chunk.Error() == 0) SetRendererKindChecked(kind);
  chunk.Word(styleVariant);
  return r;
}

void LayoutObject::CopyAttributesFrom(const LayoutObject* source) {
  if (!source) return;
  bounds.bottom = sWORD(source->bounds.bottom + bounds.top - source->bounds.top);
  bounds.right = sWORD(source->bounds.right + bounds.left - source->bounds.left);
  drawingSpec = source->drawingSpec;
  rendererKind = source->rendererKind;
  styleVariant = source->styleVariant;
  resizeFlags = source->resizeFlags;
  option466 = source->option466;
  flag180 = source->flag180;
  flag590 = source->flag590;
  if (document) document->EnsureUniqueName(name, this, nullptr);
  themesEditable.CopyFrom(source->themesEditable);
}

void LayoutObject::NoteStructureEdit() {
  if (document) document->NoteStructureEdit();
}

void LayoutObject::MarkAllThemesEditable() {
  allThemesEditable = 1;
  for (sLONG id = 470; id <= 481; ++id) themesEditable.Set(id, true);
}

bool LayoutObject::IsThemePropertyEditable(sLONG id) const {
  return id >= 470 && id <= 483 && themesEditable.Contains(id);
}

// --- properties ------------------------------------------------------------------------------------

sLONG PropertyDisplayer::Update(uBYTE*, bool, sWORD) { return 0; }

void PropertyDisplayer::SetRow(PropertyList*, sWORD row) { fRow = row; }

sLONG PropertyDisplayer::HandleKey(PropertyList*, oldbox::VKeySwitch&) { return 1; }

void PropertyDisplayer::GetName(oldbox::VString& out) const { out.Clear(); }


void LayoutObject::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  switch (id) {
    case 180: value.SetNumber(flag180); return;
    case 181: value.SetChoice(rendererKind == 0 ? 1 : rendererKind == 7 ? 3 : 2); return;
    case 201: value.SetText(name); return;
    case 210: value.SetNumber(bounds.left); return;
    case 211: value.SetNumber(bounds.top); return;
    case 212: value.SetNumber(bounds.right); return;
    case 213: value.SetNumber(bounds.bottom); return;
    case 214: value.SetNumber(bounds.right - bounds.left); return;
    case 215: value.SetNumber(bounds.bottom - bounds.top); return;
    case 216: value.SetChoice(resizeFlags & 2 ? 2 : resizeFlags & 1 ? 3 : 1); return;
    case 217: value.SetChoice(resizeFlags & 8 ? 2 : resizeFlags & 4 ? 3 : 1); return;
    case 220: value.SetChoice(rendererKind == -1 ? 2 : rendererKind == 0 ? 1 : rendererKind + 2); return;
    case 221:
    case 517: value.SetChoice(styleVariant + 1); return;
    case 222: value.SetNumber(drawingSpec.fillColor.ToPackedRGB()); return;
    case 224:
    case 236: value.SetNumber(drawingSpec.lineColor.ToPackedRGB()); return;
    case 466: value.SetChoice(option466 + 1); return;
    case 590: value.SetNumber(flag590); return;
    default: break;
  }
  if (id >= 470 && id <= 483) {
    value.SetNumber(themesEditable.Contains(id) ? 1 : 0);
    return;
  }
  value.SetNotApplicable();
}

bool LayoutObject::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  sLONG n = value.GetNumber();
  auto edit = [&] {
    changed = redraw = true;
    NoteModification(document);
  };
  switch (id) {
    case 180: flag180 = n != 0; NoteModification(document); return true;
    case 181:
      if (n >= 1 && n <= 3) SetRendererKind(sWORD(n == 1 ? 0 : n == 2 ? 6 : 7));
      if (GetObjectType() == 14) changed = true;
      redraw = true;
      return true;
    case 201: {
      if (value.GetText().IsEmpty()) {
        value.SetText(name);
        redraw = true;
        return false;
      }
      VString text = value.GetText();
      if (text.GetLength() > kMaxNameLength) text.Truncate(kMaxNameLength);
      SetName(text);
      NoteModification(document);
      return true;
    }
    // Through SetBounds, so that a group moves and sizes its members with it, as its undo does.
    case 210: {
      LegacyRect r = bounds;
      r.left = sWORD(n);
      r.right = sWORD(n + (bounds.right - bounds.left));
      SetBounds(r);
      edit();
      return true;
    }
    case 211: {
      LegacyRect r = bounds;
      r.top = sWORD(n);
      r.bottom = sWORD(n + (bounds.bottom - bounds.top));
      SetBounds(r);
      edit();
      return true;
    }
    case 212: {
      if (n <= bounds.left) return false;
      LegacyRect r = bounds;
      r.right = sWORD(n);
      SetBounds(r);
      edit();
      return true;
    }
    case 213: {
      if (n <= bounds.top) {
        redraw = true;
        return false;
      }
      LegacyRect r = bounds;
      r.bottom = sWORD(n);
      SetBounds(r);
      edit();
      return true;
    }
    case 214:
    case 215: {
      LegacyRect r = bounds;
      (id == 214 ? r.right : r.bottom) = sWORD((id == 214 ? bounds.left : bounds.top) + n);
      SetBounds(r);
      edit();
      return true;
    }
    case 216:
    case 217: {
      uBYTE grow = id == 216 ? 1 : 4, move = id == 216 ? 2 : 8;
      sLONG choice = value.GetChoice();
      if (choice == 1) resizeFlags = uBYTE(resizeFlags & ~(grow | move));
      if (choice == 2) resizeFlags = uBYTE((resizeFlags & ~grow) | move);
      if (choice == 3) resizeFlags = uBYTE((resizeFlags & ~move) | grow);
      changed = true;
      NoteModification(document);
      return true;
    }
    case 220: {
      sLONG choice = value.GetChoice();
      SetRendererKind(sWORD(choice == 1 ? 0 : choice == 2 ? -1 : choice - 2));
      if (GetObjectType() == 14) changed = true;
      redraw = true;
      return true;
    }
    case 221:
    case 517: styleVariant = sWORD(value.GetChoice() - 1); redraw = true; return true;
    case 222:
      if (IsAutomaticColorValue(n))
        drawingSpec.fillColor = VQzColor(sWORD(-2));
      else if (IsNoColorValue(n))
        drawingSpec.fillMode = 0;
      else
        drawingSpec.fillColor.SetFromPackedRGB(n);
      changed = redraw = true;
      return true;
    case 224:
    case 236:
      if (IsAutomaticColorValue(n))
        drawingSpec.lineColor = VQzColor(sWORD(-1));
      else
        drawingSpec.lineColor.SetFromPackedRGB(n);
      redraw = true;
      return true;
    case 466: option466 = uBYTE(value.GetChoice() - 1); return true;
    case 590: flag590 = n != 0; NoteModification(document); return true;
    default: break;
  }
  if (id >= 470 && id <= 483) {
    themesEditable.Set(id, n != 0);
    return true;
  }
  return false;
}

sLONG LayoutObject::IsPropertyApplicable(sLONG id) const {
  // The property list's table of which ids apply to which object types is read from the
  // application's resources by the form editor; without it only the ids handled here apply.
  const std::vector<sLONG>* set = GetPropertyApplicability(GetObjectType());
  if (!set || std::find(set->begin(), set->end(), id) == set->end()) return 0;
  if (id == 220) return 0;
  if (id == 466 && document) {
    sWORD formType = document->GetProperties().formKind;
    return formType == 1 || formType == 3 || formType == 5 ? -1 : 1;
  }
  return 1;
}

// --- records and base fields -----------------------------------------------------------------------

void LayoutObject::FillRecordCommon(VObjectRecord& record) const {
  record.bounds = bounds.Normalized();
  record.name = name;
  record.resizeFlags = resizeFlags;
  record.option466 = option466;
  record.flags = uBYTE((record.flags & ~2) | (flag180 ? 2 : 0));
  if (rendererKind != 0 || styleVariant != 0) {
    record.rendererKind = rendererKind;
    record.styleVariant = styleVariant;
  }
}

void LayoutObject::ReadBaseFields(LayoutChunkReader& chunk, uBYTE* lastByte) {
  LegacyRect r;
  chunk.Rect(r);
  if (chunk.Error() == 0) bounds = r;
  if (chunk.More()) chunk.PString(name, kMaxNameLength);
  if (chunk.More()) {
    sLONG kind = 0;
    chunk.Long(kind);
    if (chunk.Error() == 0) SetRendererKindChecked(kind);
    chunk.Word(styleVariant);
  }
  for (uBYTE* field : {&resizeFlags, &level, &option466, &flag180, lastByte})
    if (chunk.More()) chunk.Byte(*field);
  if (level > 9) level = 0;
}

void LayoutObject::WriteBaseFields(LayoutChunkWriter& chunk, uBYTE lastByte) const {
  chunk.Rect(bounds);
  chunk.PString(name);
  chunk.Long(rendererKind);
  chunk.Word(styleVariant);
  chunk.Byte(resizeFlags);
  chunk.Byte(level);
  chunk.Byte(option466);
  chunk.Byte(flag180);
  chunk.Byte(lastByte);
}
