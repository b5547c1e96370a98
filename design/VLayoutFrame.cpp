#include "design/VLayoutFrame.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "design/FormTableChoices.h"
#include "design/LayoutChunkIO.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutStreamContext.h"
#include "design/VLayoutWebView.h"
#include "forms/records/VFormRecords.h"
#include "platform/fundus/VValueBag.h"
#include "platform/vuzorere/MacSystem.h"

using namespace nexa;

namespace {

const VString kInterprocessPrefix("<>");
constexpr UniChar kLozenge = 0x25CA;
// A column without a width of its own is this wide (the grid view's default).
constexpr sLONG kDefaultColumnWidth = 120;

VValueBag* Element(VValueBag& bag, const char* name) { return bag.GetOrCreateElement(VString(name)); }

void SetLongWithDefault(VValueBag& bag, const char* key, sLONG value, sLONG def) {
  if (value != def) bag.SetLong(VString(key), value);
}

void SetBoolWithDefault(VValueBag& bag, const char* key, bool value, bool def) {
  if (value != def) bag.SetBool(VString(key), value);
}

void GetBoolIfAny(const VValueBag* bag, const char* key, bool& out, bool def) {
  out = def;
  if (bag) bag->GetBool(VString(key), out);
}

void GetLongIfAny(const VValueBag* bag, const char* key, sLONG& out, sLONG def) {
  out = def;
  if (bag) bag->GetLong(VString(key), out);
}

}  // namespace

// --- frames ----------------------------------------------------------------------------------------

void VLayoutFrame::SetDataSource(const VString& text, uBYTE kind) {
  sourceKind = kind;
  sourceName = text;
  if (kind == 10) {
    std::u16string_view v = text.View();
    if (!v.empty() && v[0] == kLozenge) {
      sourceKind = 2;
      sourceName = VString(std::u16string(v.substr(1)));
    } else if (v.substr(0, 2) == u"<>") {
      sourceKind = 2;
      sourceName = VString(std::u16string(v.substr(2)));
    } else {
      sourceKind = 1;
    }
  }
  NoteStructureEdit();
}

VString VLayoutFrame::GetDataSourceDisplayName() const {
  VString out = sourceName;
  if (sourceKind == 2) out.Insert(kInterprocessPrefix, 1);
  return out;
}

bool VLayoutFrame::GetDataSourceName(VString& out) const {
  out = GetDataSourceDisplayName();
  return true;
}

void VLayoutFrame::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  if (id == 241) return value.SetText(GetDataSourceDisplayName());
  EditableObject::GetPropertyValue(id, value);
}

bool VLayoutFrame::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  if (id != 241) return EditableObject::SetPropertyValue(id, value, changed, redraw);
  SetDataSource(value.GetText(), 10);
  changed = redraw = true;
  return true;
}

sLONG VLayoutFrame::WriteFrameChunk(VLayoutWriteContext& context, LayoutChunkWriter& chunk, sLONG tag) {
  if (sLONG err = context.WriteDrawingSpec(drawingSpec); err != 0) return err;
  if (sLONG err = context.WriteFontSpec(fontSpec); err != 0) return err;
  chunk.Begin(tag);
  chunk.Rect(bounds);
  chunk.PString(name);
  chunk.Word(rendererKind);
  chunk.Word(styleVariant);
  chunk.Byte(resizeFlags);
  chunk.Byte(level);
  chunk.UniString(sourceName);
  chunk.Byte(sourceKind);
  return chunk.Error();
}

sLONG VLayoutFrame::ReadFrameChunk(VLayoutReadContext& context, LayoutChunkReader& chunk) {
  fontSpec = context.font;
  context.drawing.ApplyTo(drawingSpec, true);
  LegacyRect r;
  sWORD kind = 0;
  chunk.Rect(r);
  chunk.PString(name, 31);
  chunk.Word(kind);
  chunk.Word(styleVariant);
  chunk.Byte(resizeFlags);
  chunk.Byte(level);
  chunk.UniString(sourceName);
  chunk.Byte(sourceKind);
  if (chunk.Error() != 0) return chunk.Error();
  SetRendererKindChecked(kind);
  if (level > 9) level = 0;
  if (sourceKind == 10 || sourceKind == 0) sourceKind = 1;
  SetBounds(r);
  return 0;
}

// --- list box parts --------------------------------------------------------------------------------

VGridSubObject::VGridSubObject(VLayoutDocument* document, VLayoutGrid* box, sLONG column)
    : VarObject(document), listBox(box), columnNumber(column) {
  owner = box;
}

sLONG VGridSubObject::GetPartTag() const {
  switch (GetGridPartKind()) {
    case 1: return LayoutTag("GCOL");
    case 2: return LayoutTag("GHDR");
    default: return LayoutTag("GFTR");
  }
}

sLONG VGridSubObject::WriteToStream(VLayoutWriteContext& context) {
  LayoutChunkWriter chunk(context.group);
  chunk.Begin(GetPartTag());
  chunk.Long(columnNumber);
  return chunk.End();
}

sLONG VGridSubObject::ReadFromStream(VLayoutReadContext&, LayoutChunkReader& chunk) {
  chunk.Long(columnNumber);
  return chunk.Error();
}

// --- list boxes ------------------------------------------------------------------------------------

VLayoutGrid::VLayoutGrid(const VLayoutGrid& s)
    : VLayoutFrame(s),
      dataKind(s.dataKind),
      extendsSingleColumnVisibility(s.extendsSingleColumnVisibility),
      drawScrollbarWhenLinked(s.drawScrollbarWhenLinked),
      fromScrollArea(s.fromScrollArea),
      dragColumn(s.dragColumn),
      tableNumber(s.tableNumber),
      selectionName(s.selectionName),
      setName(s.setName),
      inputFormName(s.inputFormName),
      doubleClickAction(s.doubleClickAction),
      selectWithElement0(s.selectWithElement0),
      hidden(s.hidden),
      platform(s.platform),
      borderStyle(s.borderStyle),
      visibilityMode(s.visibilityMode),
      dialect(s.dialect),
      hideFocusRing(s.hideFocusRing),
      linkID(s.linkID),
      groupNumber(s.groupNumber) {
  // A copy (an undo's, a paste's) is closed: only the editor that opened the source draws it open.
  openForBuilding = 0;
  s.SyncViewFromParts();
  if (s.view) view = VRefPtr<VValueBag>::Adopt(new VValueBag(*s.view));
  RebuildParts();
}

VLayoutGrid::VLayoutGrid(const VarObject& area) : VLayoutFrame(static_cast<const EditableObject&>(area)) {
  name = area.name;
  SetDataSource(area.variableName, 10);
  fromScrollArea = true;
  view = VRefPtr<VValueBag>::Adopt(new VValueBag);
  VValueBag* column = view->AddElement(VString("column"));
  column->SetString(VString("name"), area.name);
  column->SetString(VString("variable"), area.variableName);
  RebuildParts();
}

VLayoutGrid::~VLayoutGrid() {
  for (LayoutObject* part = firstChild; part;) {
    LayoutObject* following = part->next;
    delete part;
    part = following;
  }
  for (VGridSubObject* part : spareParts) delete part;
}

sLONG VLayoutGrid::CountColumns() const {
  sLONG count = 0;
  for (LayoutObject* part = firstChild; part; part = part->next)
    if (part->GetGridPartKind() == 1) ++count;
  return count;
}

VGridSubObject* VLayoutGrid::GetPart(sLONG kind, sLONG column) const {
  for (LayoutObject* part = firstChild; part; part = part->next) {
    auto* p = static_cast<VGridSubObject*>(part);
    if (p->GetGridPartKind() == kind && p->GetColumnNumber() == column) return p;
  }
  return nullptr;
}

void VLayoutGrid::RebuildParts(bool withSpares) {
  // The parts already made are kept, matched by kind and column, so that what refers to them (the
  // undo history) stays valid and they keep their settings; those no column needs wait among the
  // spare parts until the list box goes, and come back only when the view they were made for is
  // restored (a new column gets a new part).
  std::vector<VGridSubObject*> available;
  for (LayoutObject* part : DetachGridParts()) available.push_back(static_cast<VGridSubObject*>(part));
  std::vector<VGridSubObject*> spares;
  spares.swap(spareParts);
  if (withSpares) available.insert(available.end(), spares.begin(), spares.end()), spares.clear();
  auto take = [&](sLONG kind, sLONG column) -> VGridSubObject* {
    for (auto it = available.begin(); it != available.end(); ++it) {
      if ((*it)->GetGridPartKind() != kind || (*it)->GetColumnNumber() != column) continue;
      VGridSubObject* part = *it;
      available.erase(it);
      part->name = part->variableName = VString();
      return part;
    }
    if (kind == 1) return new VGridSubObjectColumn(document, this, column);
    if (kind == 2) return new VGridSubObjectHeader(document, this, column);
    return new VGridSubObjectFooter(document, this, column);
  };
  const VBagArray* columns = view ? view->GetElements(VString("column")) : nullptr;
  for (VIndex i = 1; columns && i <= columns->GetCount(); ++i) {
    const VValueBag* c = columns->GetNth(i);
    VGridSubObject* column = take(1, i);
    column->objectMethodId = 0;
    c->GetString(VString("name"), column->name);
    c->GetString(VString("variable"), column->variableName);
    c->GetLong(VString("method"), column->objectMethodId);
    AppendPart(column);
    for (const char* which : {"header", "footer"}) {
      VGridSubObject* part = take(which[0] == 'h' ? 2 : 3, i);
      if (const VValueBag* b = c->GetElement(VString(which))) {
        b->GetString(VString("name"), part->name);
        b->GetString(VString("variable"), part->variableName);
      }
      AppendPart(part);
    }
  }
  for (VGridSubObject* part : available) part->selected = 0;
  spareParts = std::move(spares);
  spareParts.insert(spareParts.end(), available.begin(), available.end());
}

namespace {

// A name no object of the document has: the stem followed by the first free number from n.
VString FreeName(const VLayoutDocument* document, const char* stem, sLONG n) {
  for (;; ++n) {
    VString name(stem);
    name.AppendLong(n);
    if (!document || !document->FindObjectByName(name)) return name;
  }
}

}  // namespace

sLONG VLayoutGrid::ColumnAt(sWORD h) const {
  const VBagArray* columns = view ? view->GetElements(VString("column")) : nullptr;
  const sLONG count = columns ? sLONG(columns->GetCount()) : 0;
  sLONG right = bounds.left;
  if (h < right) return 0;
  for (sLONG i = 1; i <= count; ++i) {
    sLONG width = kDefaultColumnWidth;
    columns->GetNth(i)->GetLong(VString("width"), width);
    right += width;
    if (h < right) return i;
  }
  return count;
}

void VLayoutGrid::InsertColumns(sLONG first, sLONG count) {
  const sLONG columns = CountColumns();
  if (!view || first < 1 || count < 1 || first > columns + 1) return;
  SyncViewFromParts();
  for (LayoutObject* part = firstChild; part; part = part->next) {
    auto* p = static_cast<VGridSubObject*>(part);
    if (p->GetColumnNumber() >= first) p->SetColumnNumber(p->GetColumnNumber() + count);
  }
  VRefPtr<VBagArray> elements = VRefPtr<VBagArray>::Adopt(view->RetainElements(VString("column")));
  const bool none = !elements;
  if (none) elements = VRefPtr<VBagArray>::Adopt(new VBagArray);
  for (sLONG i = 0; i < count; ++i) {
    auto column = VRefPtr<VValueBag>::Adopt(new VValueBag);
    const VString name = FreeName(document, "Column", first + i);
    column->SetString(VString("name"), name);
    column->SetString(VString("variable"), name);
    column->GetOrCreateElement(VString("header"))->SetString(VString("name"), FreeName(document, "Header", first + i));
    column->GetOrCreateElement(VString("footer"))->SetString(VString("name"), FreeName(document, "Footer", first + i));
    elements->Insert(column.Get(), first + i);
  }
  if (none) view->SetElements(VString("column"), elements.Get());
  RebuildParts();
  // A column added later shows the view's defaults, as those of a new list box do.
  for (sLONG c = first; c < first + count; ++c)
    for (sLONG kind = 1; kind <= 3; ++kind)
      if (VGridSubObject* part = GetPart(kind, c)) part->ResetToDefaults();
  NoteStructureEdit();
}

void VLayoutGrid::DeleteColumns(sLONG first, sLONG count) {
  const sLONG columns = CountColumns();
  if (!view || first < 1 || count < 1 || first > columns) return;
  count = std::min(count, columns - first + 1);
  SyncViewFromParts();
  // The deleted columns' parts no column takes again: number 0 leaves them among the spares.
  for (LayoutObject* part = firstChild; part; part = part->next) {
    auto* p = static_cast<VGridSubObject*>(part);
    const sLONG n = p->GetColumnNumber();
    if (n >= first && n < first + count) p->SetColumnNumber(0);
    else if (n >= first + count) p->SetColumnNumber(n - count);
  }
  VRefPtr<VBagArray> elements = VRefPtr<VBagArray>::Adopt(view->RetainElements(VString("column")));
  for (sLONG i = 0; elements && i < count; ++i) elements->DeleteNth(first);
  RebuildParts();
  NoteStructureEdit();
}

void VLayoutGrid::MoveColumn(sLONG from, sLONG to) {
  const sLONG columns = CountColumns();
  if (!view || from < 1 || to < 1 || from == to || from > columns || to > columns) return;
  SyncViewFromParts();
  for (LayoutObject* part = firstChild; part; part = part->next) {
    auto* p = static_cast<VGridSubObject*>(part);
    const sLONG n = p->GetColumnNumber();
    if (n == from) p->SetColumnNumber(to);
    else if (from < to && n > from && n <= to) p->SetColumnNumber(n - 1);
    else if (from > to && n >= to && n < from) p->SetColumnNumber(n + 1);
  }
  VRefPtr<VBagArray> elements = VRefPtr<VBagArray>::Adopt(view->RetainElements(VString("column")));
  VRefPtr<VValueBag> moved(elements ? elements->GetNth(from) : nullptr);
  if (!moved) return;
  elements->DeleteNth(from);
  elements->Insert(moved.Get(), to);
  RebuildParts();
  NoteStructureEdit();
}

void VLayoutGrid::SyncViewFromParts() const {
  if (!view) return;
  const VBagArray* columns = view->GetElements(VString("column"));
  for (VIndex i = 1; columns && i <= columns->GetCount(); ++i) {
    VValueBag* c = const_cast<VBagArray*>(columns)->GetNth(i);
    if (VGridSubObject* column = GetPart(1, i)) {
      c->SetString(VString("name"), column->name);
      c->SetString(VString("variable"), column->variableName);
      if (column->objectMethodId != 0)
        c->SetLong(VString("method"), column->objectMethodId);
      else
        c->RemoveAttribute(VString("method"));
    }
    // A header's and a footer's name and variable too, written only where they differ, so that an
    // untouched view stays as it was read.
    for (sLONG kind = 2; kind <= 3; ++kind) {
      const VGridSubObject* part = GetPart(kind, i);
      if (!part) continue;
      const VString which(kind == 2 ? "header" : "footer");
      for (const char* key : {"name", "variable"}) {
        const VString k(key), &value = key[0] == 'n' ? part->name : part->variableName;
        VString stored;
        const VValueBag* child = c->GetElement(which);
        if (child) child->GetString(k, stored);
        if (stored == value) continue;
        if (value.IsEmpty())
          c->GetOrCreateElement(which)->RemoveAttribute(k);
        else
          c->GetOrCreateElement(which)->SetString(k, value);
      }
    }
  }
}

VGridSubObject* VLayoutGrid::FindPartForChunk(LayoutChunkReader& chunk, sLONG tag) {
  sLONG column = 0;
  chunk.Long(column);
  if (chunk.Error() != 0) return nullptr;
  sLONG kind = tag == LayoutTag("GCOL") ? 1 : tag == LayoutTag("GHDR") ? 2 : 3;
  return GetPart(kind, column);
}

// --- the table of a list box of records ------------------------------------------------------------

void VLayoutGrid::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  if (id != 526) return VLayoutFrame::GetPropertyValue(id, value);
  VString text;
  if (document) {
    // 0, or the form's own table named, is the form's table: the first entry.
    const bool own = tableNumber == 0 || (document->table && !document->table->GetParent() &&
                                          tableNumber == document->table->GetTableNumber());
    for (const FormTableChoice& c : FormTableChoices(*document))
      if (own ? c.table == 0 : c.table == tableNumber) {
        text = c.text;
        break;
      }
  }
  value.SetText(text);
}

bool VLayoutGrid::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  if (id != 526) return VLayoutFrame::SetPropertyValue(id, value, changed, redraw);
  if (!document || !value.IsTextValue()) return false;
  const sLONG chosen = FormTableOfText(*document, value.GetText());
  VDBQzTableProxy* table = chosen == 0 ? document->table : chosen > 0 ? GetDatabaseTableProxy(document->database, chosen) : nullptr;
  if (!table) return false;
  const bool own = table == document->table;
  if (!(own && !table->GetParent()) && !HasShowableField(table)) {
    vuzorere::SysBeep(1);
    return false;
  }
  // A subtable form's list box keeps 0 for its subtable; any other table goes by its number.
  const sLONG number = own && table->GetParent() ? 0 : own ? table->GetTableNumber() : chosen;
  if (number == tableNumber) return false;
  tableNumber = number;
  inputFormName.Clear();
  document->NoteModification();
  changed = redraw = true;
  return true;
}

sLONG VLayoutGrid::IsPropertyApplicable(sLONG id) const {
  const sLONG base = VLayoutFrame::IsPropertyApplicable(id);
  if (id != 526 || base != 1) return base;
  VQzDatabase* database = document ? document->database : nullptr;
  const sLONG first = database ? GetDatabaseFirstTableNumber(database) : 0;
  return dataKind == 1 && first > 0 && GetDatabaseTableProxy(database, first) ? 1 : -1;
}

sLONG VLayoutGrid::SaveToBag(VValueBag& bag, VString& outElementName) const {
  outElementName = VString("listbox");
  bag.SetString(VString("object_name"), name);
  SetLongWithDefault(bag, "data_kind", dataKind, 0);
  bag.SetLong(VString("version"), 1);
  Element(bag, "variable")->SetString(VString("name"), GetDataSourceDisplayName());
  VValueBag* common = Element(bag, "common");
  SetBoolWithDefault(*common, "extends_single_col_vis", extendsSingleColumnVisibility, false);
  SetBoolWithDefault(*common, "draw_scrollbar_when_linked", drawScrollbarWhenLinked, false);
  SetBoolWithDefault(*common, "from_scrollarea", fromScrollArea, false);
  SetBoolWithDefault(*common, "drag_column", dragColumn, false);
  if (dataKind == 1 || dataKind == 2) {
    VValueBag* database = Element(bag, "database");
    if (dataKind == 1) database->SetLong(VString("table"), tableNumber);
    if (dataKind == 2 && !selectionName.IsEmpty()) database->SetString(VString("selection_name"), selectionName);
    database->SetString(VString("set_name"), setName);
    database->SetString(VString("inputform_name"), inputFormName);
    SetLongWithDefault(*database, "doubleclic_action", doubleClickAction, 0);
  } else {
    SetBoolWithDefault(*Element(bag, "arrays"), "select_with_elem0", selectWithElement0, false);
  }
  VValueBag* dimension = Element(bag, "dimension");
  dimension->SetLong(VString("left"), bounds.left);
  dimension->SetLong(VString("top"), bounds.top);
  dimension->SetLong(VString("right"), bounds.right);
  dimension->SetLong(VString("bottom"), bounds.bottom);
  VValueBag* resizing = Element(bag, "resizing");
  SetLongWithDefault(*resizing, "horizontal", resizeFlags & 3 ? 1 : 0, 0);
  SetLongWithDefault(*resizing, "vertical", resizeFlags & 12 ? 1 : 0, 0);
  VValueBag* drag = Element(bag, "drag_and_drop");
  SetBoolWithDefault(*drag, "draggable", draggable, false);
  SetBoolWithDefault(*drag, "droppable", droppable, false);
  VValueBag* language = Element(bag, "language");
  SetLongWithDefault(*language, "script", objectMethodId, 0);
  // The method's events travel as its flags, one character "0" or "1" per event.
  language->SetString(VString("script_flags"), EventMaskToText(eventMask));
  VValueBag* properties = Element(bag, "object_properties");
  SetBoolWithDefault(*properties, "visible", !hidden, true);
  SetLongWithDefault(*properties, "platform", platform, 0);
  SetLongWithDefault(*properties, "border_style", borderStyle, 0);
  SetLongWithDefault(*properties, "visibility_mode", visibilityMode, 0);
  properties->SetLong(VString("dialect"), dialect);
  SetBoolWithDefault(*properties, "hide_focus_ring", hideFocusRing, false);
  SetLongWithDefault(*properties, "linkID", linkID, -1);
  SyncViewFromParts();
  if (view) bag.AddElement(VString("view"), VRefPtr<VValueBag>::Adopt(new VValueBag(*view)).Get());
  return 0;
}

sLONG VLayoutGrid::LoadFromBag(const VValueBag& bag) {
  GetLongIfAny(&bag, "data_kind", dataKind, 0);
  const VValueBag* common = bag.GetElement(VString("common"));
  GetBoolIfAny(common, "extends_single_col_vis", extendsSingleColumnVisibility, false);
  GetBoolIfAny(common, "draw_scrollbar_when_linked", drawScrollbarWhenLinked, false);
  GetBoolIfAny(common, "from_scrollarea", fromScrollArea, false);
  GetBoolIfAny(common, "drag_column", dragColumn, false);
  if (dataKind == 1 || dataKind == 2) {
    const VValueBag* database = bag.GetElement(VString("database"));
    if (database) {
      if (dataKind == 2) database->GetString(VString("selection_name"), selectionName);
      if (dataKind == 1) database->GetLong(VString("table"), tableNumber);
      database->GetString(VString("set_name"), setName);
      database->GetString(VString("inputform_name"), inputFormName);
    }
    GetLongIfAny(database, "doubleclic_action", doubleClickAction, 0);
  } else {
    GetBoolIfAny(bag.GetElement(VString("arrays")), "select_with_elem0", selectWithElement0, false);
  }
  if (selectWithElement0 && extendsSingleColumnVisibility && dragColumn) fromScrollArea = true;
  const VValueBag* drag = bag.GetElement(VString("drag_and_drop"));
  bool flag = false;
  GetBoolIfAny(drag, "draggable", flag, false);
  draggable = flag;
  GetBoolIfAny(drag, "droppable", flag, false);
  droppable = flag;
  const VValueBag* language = bag.GetElement(VString("language"));
  GetLongIfAny(language, "script", objectMethodId, 0);
  VString flags;
  if (language && language->GetString(VString("script_flags"), flags)) eventMask = EventMaskFromText(flags);
  const VValueBag* properties = bag.GetElement(VString("object_properties"));
  bool visible = true;
  GetBoolIfAny(properties, "visible", visible, true);
  hidden = !visible;
  GetLongIfAny(properties, "visibility_mode", visibilityMode, 0);
  if (properties) properties->GetLong(VString("dialect"), dialect);
  GetBoolIfAny(properties, "hide_focus_ring", hideFocusRing, false);
  GetLongIfAny(properties, "linkID", linkID, -1);
  GetLongIfAny(properties, "platform", platform, 0);
  GetLongIfAny(properties, "border_style", borderStyle, 0);
  if (const VValueBag* v = bag.GetElement(VString("view"))) view = VRefPtr<VValueBag>::Adopt(new VValueBag(*v));
  return 0;
}

sLONG VLayoutGrid::WriteToStream(VLayoutWriteContext& context) {
  LayoutChunkWriter chunk(context.group);
  if (sLONG err = WriteFrameChunk(context, chunk, LayoutTag("GDTL")); err != 0) return err;
  if (sLONG err = chunk.End(); err != 0) return err;
  VValueBag bag;
  VString elementName;
  SaveToBag(bag, elementName);
  return WriteBagChunk(context.group, LayoutTag("LBOX"), bag);
}

sLONG VLayoutGrid::ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) {
  if (sLONG err = ReadFrameChunk(context, chunk); err != 0) return err;
  if (chunk.BytesLeft() > 0) {
    // The additions of older list boxes; their grid chunks follow and are passed over.
    uBYTE flags[2] = {};
    chunk.Bytes(flags, 2);
    draggable = flags[0];
    droppable = flags[1];
    if (chunk.More()) {
      uBYTE mode = 0;
      chunk.Byte(mode);
      visibilityMode = mode;
    }
    return chunk.Error();
  }
  IFFGroupContext* group = chunk.GetContext();
  if (IFFGetChunkHeader(group) == LayoutTag("LBOX")) {
    LayoutChunkReader box(group);
    VValueBag bag;
    if (ReadBagChunk(box, bag) != 0) return box.Error();
    if (!bag.IsEmpty()) LoadFromBag(bag);
  } else if (group->chunkID < 0 && group->chunkID != kIFFEndMark) {
    return group->chunkID;
  }
  RebuildParts();
  return 0;
}

sLONG VLayoutGrid::WriteColumnMethods(VLayoutWriteContext& context) {
  for (LayoutObject* part = firstChild; part; part = part->next) {
    if (part->GetGridPartKind() != 1 || part->GetObjectMethodID() <= 0) continue;
    if (sLONG err = part->WriteToStream(context); err != 0) return err;
    if (sLONG err = context.WriteMethodCode(part->GetObjectMethodID()); err != 0) return err;
  }
  return 0;
}

VObjectRecord* VLayoutGrid::NewObjectRecord() {
  VListBoxRecord* record = NewListBoxRecord();
  if (!record) return nullptr;
  FillRecordCommon(*record);
  record->dataSourceName = GetDataSourceDisplayName();
  record->dataSourceKind = sourceKind;
  record->methodID = objectMethodId;
  record->eventMask = eventMask;
  record->value283 = value283;
  record->flag255 = flag255;
  if (draggable || droppable) {
    record->dragDrop = std::make_unique<VDragDropSettings>();
    record->dragDrop->draggable = draggable;
    record->dragDrop->droppable = droppable;
  }
  record->bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  VString elementName;
  SaveToBag(*record->bag, elementName);
  record->listKind = dataKind == 0 ? 34 : 35;
  record->groupNumber = groupNumber;
  record->grouped = groupNumber >= 0;
  return record;
}

void VLayoutGrid::ParseSizeWithUnit(const VString& text, sLONG& value, sLONG& unit) {
  std::string typed = text.ToUTF8();
  // The first unit letter met, in this order, ends the number.
  const std::pair<char, sLONG> kUnits[] = {{'p', 1}, {'P', 1}, {'l', 2}, {'L', 2}};
  for (const auto& [letter, kind] : kUnits) {
    if (const size_t at = typed.find(letter); at != std::string::npos) {
      typed.resize(at);
      unit = kind;
      break;
    }
  }
  const long number = std::strtol(typed.c_str(), nullptr, 10);
  value = sLONG(std::clamp<long>(number, std::numeric_limits<sLONG>::min(), std::numeric_limits<sLONG>::max()));
}

void VLayoutGrid::Scale(sLONG percent) {
  VLayoutFrame::Scale(percent);
  const VBagArray* columns = view ? view->GetElements(VString("column")) : nullptr;
  for (VIndex i = 1; columns && i <= columns->GetCount(); ++i) {
    VValueBag* c = const_cast<VBagArray*>(columns)->GetNth(i);
    sLONG width = kDefaultColumnWidth;
    c->GetLong(VString("width"), width);
    // Stored as 16 bits: a width past them would come back negative.
    c->SetLong(VString("width"), sLONG(std::clamp<sLONG8>(sLONG8(width) * percent / 100, 1, 32767)));
  }
}

void VLayoutGrid::ApplyKindDefaults(const LayoutObject* source) {
  if (!source || !source->IsListBox()) return;
  EditableObject::ApplyKindDefaults(source);
  const auto& s = static_cast<const VLayoutGrid&>(*source);
  dataKind = s.dataKind;
  extendsSingleColumnVisibility = s.extendsSingleColumnVisibility;
  drawScrollbarWhenLinked = s.drawScrollbarWhenLinked;
  dragColumn = s.dragColumn;
  // Element 0 is a row only of an array.
  if (dataKind == 0) selectWithElement0 = s.selectWithElement0;
  hidden = s.hidden;
  visibilityMode = s.visibilityMode;
  if (!s.view) return;
  // The view's own settings, not its columns (the parts stand for them) nor its method.
  if (!view) view = VRefPtr<VValueBag>::Adopt(new VValueBag);
  const VString script("script"), columnKey("column");
  VString name;
  for (VIndex i = 1; i <= s.view->GetAttributesCount(); ++i)
    if (const VValueSingle* value = s.view->GetNthAttribute(i, &name); value && name != script)
      view->SetAttribute(name, *value);
  for (VIndex i = 1; i <= s.view->GetElementNamesCount(); ++i) {
    const VString* key = s.view->GetNthElementName(i);
    if (!key || *key == columnKey) continue;
    view->RemoveElements(*key);
    for (VIndex n = 1; n <= s.view->GetElementsCount(*key); ++n)
      view->AddElement(*key, VRefPtr<VValueBag>::Adopt(new VValueBag(*s.view->GetElement(*key, n))).Get());
  }
  // Focusable unless the view says otherwise.
  bool focusable = true;
  view->GetBool(VString("focusable"), focusable);
  flag247 = focusable ? 1 : 0;
  ResetPartsToDefaults();
}

void VLayoutGrid::ResetPartsToDefaults() {
  for (LayoutObject* part = firstChild; part; part = part->next)
    if (part->IsGridSubObject()) static_cast<VGridSubObject*>(part)->ResetToDefaults();
}

VValueBag* VLayoutGrid::GetColumnBag(sLONG column) const {
  const VBagArray* columns = view ? view->GetElements(VString("column")) : nullptr;
  return columns && column >= 1 && column <= sLONG(columns->GetCount()) ? const_cast<VBagArray*>(columns)->GetNth(column)
                                                                       : nullptr;
}

namespace {

// The view's element of that name in place of the part's own one (none when the view has none).
void TakeViewElement(VValueBag& into, const VValueBag& view, const char* key) {
  const VString name(key);
  into.RemoveElements(name);
  if (const VValueBag* given = view.GetElement(name))
    into.AddElement(name, VRefPtr<VValueBag>::Adopt(new VValueBag(*given)).Get());
}

// A body or footer cell's display: the default format (none of its own), the view's font and
// colours.
void ResetDisplayToView(VValueBag& owner, const VValueBag& view) {
  VValueBag* display = owner.GetOrCreateElement(VString("display"));
  display->RemoveElements(VString("format"));
  TakeViewElement(*display, view, "font");
  TakeViewElement(*display, view, "back_color");
}

}  // namespace

void VGridSubObjectColumn::ResetToDefaults() {
  if (VValueBag* column = listBox ? listBox->GetColumnBag(columnNumber) : nullptr) ResetDisplayToView(*column, *listBox->view);
}

void VGridSubObjectHeader::ResetToDefaults() {
  if (VValueBag* column = listBox ? listBox->GetColumnBag(columnNumber) : nullptr)
    TakeViewElement(*column->GetOrCreateElement(VString("header")), *listBox->view, "font");
}

void VGridSubObjectFooter::ResetToDefaults() {
  if (VValueBag* column = listBox ? listBox->GetColumnBag(columnNumber) : nullptr)
    ResetDisplayToView(*column->GetOrCreateElement(VString("footer")), *listBox->view);
}
