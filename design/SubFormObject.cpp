#include "design/SubFormObject.h"

#include "database/VQzDatabase.h"
#include "database/VDBQzTableProxy.h"
#include "design/FormEditorUtilities.h"
#include "design/FormTableChoices.h"
#include "design/LayoutChunkIO.h"
#include "design/LayoutDrawingSupport.h"
#include "design/LegacyRecord.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutStreamContext.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "resources/CPseudoResContainer.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;

namespace {
constexpr sLONG kLegacySubformLength = 48;
}

void SubFormObject::ShownDocument::Reset() {
  if (document) document->Release();
  document = nullptr;
  table = nullptr;
  formKey = 0;
  database = nullptr;
  detailFormStamp = 0;
}

bool SubFormObject::GetShownForm(VDBQzTableProxy*& table, sLONG& formKey, VQzDatabase*& owner) const {
  table = nullptr;
  formKey = 0;
  owner = nullptr;
  VQzDatabase* database = document ? document->database : nullptr;
  const VString& name = !(subformFlags & 0x80) && !listFormName.IsEmpty() ? listFormName : detailFormName;
  if (!database || name.IsEmpty()) return false;
  auto find = [&](VFormList* list) {
    const sLONG index = list ? list->FindFormByName(name) : 0;
    return index > 0 && list->GetFormAt(index, &formKey, nullptr) && formKey != 0;
  };
  if (tableReference < 0) {
    if (-tableReference <= database->CountTableProxies()) table = database->GetTableProxy(-tableReference);
  } else if (tableReference > 0) {
    // The subtable behind field N of the form's own table.
    const VDBQzTableProxy::FieldSlot* slot = document->table ? document->table->GetSlot(tableReference) : nullptr;
    table = slot ? slot->subtable : nullptr;
  }
  if (table ? find(database->GetTableFormList(table)) : tableReference == 0 && (subformFlags & 0x80) && find(database->GetProjectFormList())) {
    owner = database;
    return true;
  }
  table = nullptr;
  formKey = 0;
  // A component library's forms may show the project forms of the structure it is used in.
  VQzDatabase* host = database->IsComponent() ? database->GetHostDatabase() : nullptr;
  if (host && host != database && find(host->GetProjectFormList())) {
    owner = host;
    return true;
  }
  return false;
}

namespace {

// The change stamp of a document's stored layout; 0 when it has none.
sLONG8 SFLayoutStamp(const VLayoutDocument& form) {
  return form.formStore ? form.formStore->GetResourceStamp(kResType_Form, form.layoutId) : 0;
}

}  // namespace

void SubFormObject::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  if (id != 340) return LayoutObject::GetPropertyValue(id, value);
  VString text = tableReference == 0 ? UntitledChoiceText() : VString();
  if (document && tableReference != 0)
    for (const FormTableChoice& c : SubformSourceChoices(*document))
      if (c.table == tableReference) text = c.text;
  value.SetText(text);
}

bool SubFormObject::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  if (id != 340) return LayoutObject::SetPropertyValue(id, value, changed, redraw);
  if (!document || !value.IsTextValue()) return false;
  for (const FormTableChoice& c : SubformSourceChoices(*document)) {
    if (c.text != value.GetText()) continue;
    if (c.table == tableReference) return false;
    tableReference = sWORD(c.table);
    detailFormName.Clear();
    listFormName.Clear();
    document->NoteModification();
    changed = redraw = true;
    return true;
  }
  return false;
}

VLayoutDocument* SubFormObject::LoadShownDocument() {
  VDBQzTableProxy* table = nullptr;
  sLONG key = 0;
  VQzDatabase* owner = nullptr;
  if (!GetShownForm(table, key, owner)) {
    shown.Reset();
    return nullptr;
  }
  if (shown.document && shown.table == table && shown.formKey == key && shown.database == owner) return shown.document;
  shown.Reset();
  // A form shown, however deep, inside itself would be drawn for ever.
  for (VLayoutDocument* holder = document; holder; holder = holder->ownerDocument)
    if (holder->table == table && holder->formKey == key && holder->database == owner) return nullptr;
  // The host's form is read from the host's resources; the document's own from its store.
  auto* loaded = owner == document->database ? new VLayoutDocument(table, key, key, document->formStore, false)
                                             : new VLayoutDocument(table, key, key, owner);
  loaded->database = owner;
  loaded->showAlerts = false;
  loaded->ownerDocument = document;
  if (!loaded->LoadFromResource(-1)) {
    loaded->Release();
    return nullptr;
  }
  shown.document = loaded;
  shown.table = table;
  shown.formKey = key;
  shown.database = owner;
  shown.detailFormStamp = SFLayoutStamp(*loaded);
  return loaded;
}

void SubFormObject::RefreshShownDocument(VRedrawAccumulator& redraw) {
  if (shown.document) {
    // Another form, or none, under the names; or the same one stored again or gone.
    VDBQzTableProxy* table = nullptr;
    sLONG key = 0;
    VQzDatabase* owner = nullptr;
    const bool same = GetShownForm(table, key, owner) && table == shown.table && key == shown.formKey &&
                      owner == shown.database;
    const sLONG8 now = SFLayoutStamp(*shown.document);
    if (!same || now == 0 || now != shown.detailFormStamp) {
      shown.Reset();
      redraw.AddObject(*this);
    }
  } else {
    redraw.AddObject(*this);
  }
  LoadShownDocument();
}

LegacyRect SubFormObject::GetBounds() const {
  return GrowByScrollBars(bounds, subformFlags & 0x200, subformFlags & 0x400);
}

bool SubFormObject::GetDataSourceName(VString& out) const {
  out = variableName;
  return true;
}

void SubFormObject::SetDataSourceName(const VString& text) {
  variableName = text;
  NoteStructureEdit();
}

void SubFormObject::ApplyLegacyFlags(uWORD f) {
  subformFlags = uWORD((f & 0xE200) | (subformFlags & 0x80) | 0x200);
  if (f & 0x800) {
    subformFlags |= 0x1800;
    bool both = (f & 0x1000) != 0;
    doubleClickAction = both ? 12 : 0;
    secondAction = both ? 14 : 0;
    selectionMode = 0;
  } else {
    subformFlags &= uWORD(~0x1800);
    if (f & 0x400) {
      selectionMode = 1;
      doubleClickAction = (f & 0x1000) ? 30 : 0;
    } else {
      selectionMode = 0;
      doubleClickAction = 0;
    }
    secondAction = 0;
  }
}

sLONG SubFormObject::WriteToStream(VLayoutWriteContext& context) {
  LayoutChunkWriter chunk(context.group);
  chunk.Begin(LayoutTag("MULT"));
  chunk.Rect(bounds);
  chunk.PString(name);
  chunk.Long(rendererKind);
  chunk.Word(styleVariant);
  chunk.Word(sWORD(subformFlags));
  chunk.Word(tableReference);
  chunk.PString(detailFormName);
  chunk.PString(listFormName);
  for (uBYTE b : {resizeFlags, autoSize, level, option466, doubleClickAction, secondAction, uBYTE(selectionMode), flag180,
                  allThemesEditable, uBYTE(subformFlags & 0x200 ? 1 : 0)})
    chunk.Byte(b);
  chunk.Long(objectMethodId);
  chunk.UniString(variableName);
  chunk.Long(8);
  chunk.Mask(eventMask);
  chunk.Byte(valueType);
  return chunk.End();
}

sLONG SubFormObject::ReadFromStream(VLayoutReadContext&, LayoutChunkReader& chunk) {
  const LegacyRect r = ReadRectNameAndLook(chunk);
  sWORD flags = 0;
  chunk.Word(flags);
  subformFlags = uWORD(flags) | 0x200;
  chunk.Word(tableReference);
  if (chunk.Error() != 0) return chunk.Error();
  bounds = r;
  VQzDatabase* database = document ? document->database : nullptr;
  if (database && tableReference < 0 && -tableReference > database->CountTableProxies()) tableReference = 1;
  chunk.PString(detailFormName, 255);
  chunk.PString(listFormName, 255);
  for (uBYTE* b : {&resizeFlags, &autoSize, &level, &option466})
    if (chunk.More()) chunk.Byte(*b);
  if (level > 9) level = 0;
  if (chunk.Error() != 0) return chunk.Error();
  if (!chunk.More()) {
    ApplyLegacyFlags(uWORD(flags));
    return 0;
  }
  uBYTE mode = 0;
  chunk.Byte(doubleClickAction);
  chunk.Byte(secondAction);
  chunk.Byte(mode);
  selectionMode = mode;
  if (doubleClickAction != 0 && doubleClickAction != 12 && doubleClickAction != 30) doubleClickAction = 12;
  if (secondAction != 0 && secondAction != 14) secondAction = 14;
  if (chunk.More()) chunk.Byte(flag180);
  if (chunk.More()) chunk.Byte(allThemesEditable);
  if (chunk.More()) {
    uBYTE scrollBar = 1;
    chunk.Byte(scrollBar);
    subformFlags = scrollBar ? uWORD(subformFlags | 0x200) : uWORD(subformFlags & ~0x200);
  }
  if (chunk.More()) {
    chunk.Long(objectMethodId);
    chunk.UniString(variableName);
    sLONG length = 0;
    chunk.Long(length);
    if (chunk.Error() == 0 && (length < 0 || length > chunk.BytesLeft())) return kIFFShortChunk;
    if (length >= 8) {
      chunk.Mask(eventMask);
      chunk.Skip(length - 8);
    } else {
      chunk.Skip(length);
    }
  }
  if (chunk.More()) chunk.Byte(valueType);
  return chunk.Error();
}

sLONG SubFormObject::ReadLegacyRecord(const uBYTE* data, sLONG length) {
  if (length < kLegacySubformLength) return kLegacySubformLength;
  LegacyRecord r(data, length);
  bounds = r.Rect(0);
  tableReference = r.Word(12);
  r.PString(14, listFormName);
  r.PString(30, detailFormName);
  ApplyLegacyFlags(uWORD(r.Word(8)));
  return kLegacySubformLength;
}

VObjectRecord* SubFormObject::NewObjectRecord() {
  VSubformRecord* record = NewSubformRecord();
  if (!record) return nullptr;
  FillRecordCommon(*record);
  record->subformFlags = subformFlags;
  record->tableReference = tableReference;
  record->doubleClickAction = doubleClickAction;
  record->secondAction = secondAction;
  record->selectionMode = uBYTE(selectionMode);
  record->detailFormName = detailFormName;
  record->listFormName = listFormName;
  record->methodID = objectMethodId;
  record->eventMask = eventMask;
  record->valueType = valueType;
  record->variableName = variableName;
  return record;
}

void SubFormObject::NormalizeDrawingSpec() {
  subformFlags |= 0x5F00;
  doubleClickAction = 12;
  secondAction = 0;
  selectionMode = 2;
  eventMask |= uLONG8(1) << 20;
  variableName = name;
}

void SubFormObject::ApplyKindDefaults(const LayoutObject* source) {
  if (!source || !source->IsSubForm()) return;
  CopyAttributesFrom(source);
  const auto& s = static_cast<const SubFormObject&>(*source);
  subformFlags = s.subformFlags;
  autoSize = s.autoSize;
  doubleClickAction = s.doubleClickAction;
  secondAction = s.secondAction;
  selectionMode = s.selectionMode;
  eventMask = s.eventMask;
  valueType = s.valueType;
}
