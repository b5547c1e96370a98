#include "design/SubFormObject.h"

#include "database/VQzDatabase.h"
#include "database/VDBQzTableProxy.h"
#include "design/LayoutChunkIO.h"
#include "design/LegacyRecord.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutStreamContext.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"

using namespace nexa;

namespace {
constexpr sLONG kLegacySubformLength = 48;
}

SubFormObject::ShownDocument::~ShownDocument() {
  if (document) document->Release();
}

bool SubFormObject::GetShownForm(VDBQzTableProxy*& table, sLONG& formKey) const {
  table = nullptr;
  formKey = 0;
  VQzDatabase* database = document ? document->database : nullptr;
  const VString& name = !(subformFlags & 0x80) && !listFormName.IsEmpty() ? listFormName : detailFormName;
  if (!database || name.IsEmpty()) return false;
  if (tableReference < 0) {
    if (-tableReference > database->CountTableProxies()) return false;
    table = database->GetTableProxy(-tableReference);
  } else if (tableReference > 0) {
    // The subtable behind field N of the form's own table.
    const VDBQzTableProxy::FieldSlot* slot = document->table ? document->table->GetSlot(tableReference) : nullptr;
    table = slot ? slot->subtable : nullptr;
  }
  if (!table && (tableReference != 0 || !(subformFlags & 0x80))) return false;
  VFormList* list = table ? database->GetTableFormList(table) : database->GetProjectFormList();
  const sLONG index = list ? list->FindFormByName(name) : 0;
  return index > 0 && list->GetFormAt(index, &formKey, nullptr) && formKey != 0;
}

VLayoutDocument* SubFormObject::LoadShownDocument() {
  VDBQzTableProxy* table = nullptr;
  sLONG key = 0;
  if (!GetShownForm(table, key)) return nullptr;
  if (shown.document && shown.table == table && shown.formKey == key) return shown.document;
  if (shown.document) shown.document->Release();
  shown.document = nullptr;
  // A form shown, however deep, inside itself would be drawn for ever.
  for (VLayoutDocument* holder = document; holder; holder = holder->ownerDocument)
    if (holder->table == table && holder->formKey == key && holder->database == document->database) return nullptr;
  auto* loaded = new VLayoutDocument(table, key, key, document->formStore, false);
  loaded->database = document->database;
  loaded->showAlerts = false;
  loaded->ownerDocument = document;
  if (!loaded->LoadFromResource(-1)) {
    loaded->Release();
    return nullptr;
  }
  shown = ShownDocument();
  shown.document = loaded;
  shown.table = table;
  shown.formKey = key;
  return loaded;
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
  LegacyRect r;
  chunk.Rect(r);
  chunk.PString(name, 31);
  sLONG kind = 0;
  chunk.Long(kind);
  if (chunk.Error() == 0) SetRendererKindChecked(kind);
  chunk.Word(styleVariant);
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
