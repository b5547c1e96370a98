#include "design/FieldObject.h"

#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/FormTableChoices.h"
#include "design/LayoutChunkIO.h"
#include "design/LegacyRecord.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutStreamContext.h"
#include "forms/records/VFormRecords.h"
#include "legacy/compat/MacCharset.h"
#include "platform/vuzorere/MacSystem.h"

using namespace nexa;

namespace {

constexpr sLONG kFieldTypeGroup[] = {12, 13, -1};
constexpr sLONG kLegacyFieldHeader = 28;

bool IsPictureKind(uBYTE kind) { return kind == 3 || kind == 10; }

}  // namespace

FieldObject::FieldObject(const FieldObject& s)
    : EditableObject(s),
      fieldNumber(s.fieldNumber),
      tableNumber(s.tableNumber),
      referenceTag(s.referenceTag),
      pictureOption(s.pictureOption) {
  if (s.entryAttributes) entryAttributes = std::make_unique<VEntryAttributes>(*s.entryAttributes);
}

const sLONG* FieldObject::GetTypeGroup() const { return kFieldTypeGroup; }

VDBQzTableProxy* FieldObject::GetFieldTable() const {
  VQzDatabase* database = document ? document->database : nullptr;
  // A subtable's forms are stored among its parent table's, and their fields carry the parent's
  // number: they are the subtable's fields.
  if (VDBQzTableProxy* own = document ? document->table : nullptr;
      own && own->GetParent() && (tableNumber == 0 || tableNumber == own->GetParent()->GetTableNumber()))
    return own;
  if (tableNumber != 0 && database && tableNumber <= database->CountTableProxies())
    if (VDBQzTableProxy* proxy = database->GetTableProxy(tableNumber)) return proxy;
  return document ? document->table : nullptr;
}

bool FieldObject::IsValidField() const {
  VDBQzTableProxy* table = GetFieldTable();
  return table && fieldNumber >= 1 && fieldNumber <= table->CountSlots() && !table->IsFieldSlotEmpty(fieldNumber);
}

uBYTE FieldObject::GetFieldType() const {
  if (!IsValidField()) return 5;
  const VDBQzTableProxy::FieldSlot* slot = GetFieldTable()->GetSlot(fieldNumber);
  return slot ? slot->type : 5;
}

uBYTE FieldObject::GetDataKindByte() const { return document ? GetFieldType() : 0; }

VString FieldObject::GetFieldReference() const {
  if (!IsValidField()) return VString();
  VDBQzTableProxy* table = GetFieldTable();
  VString out("[");
  if (auto engine = table->RetainEngineTable()) out.AppendString(engine->GetName());
  out.AppendCString("]");
  if (auto field = table->RetainField(fieldNumber)) out.AppendString(field->GetName());
  return out;
}

bool FieldObject::GetDataSourceName(VString& out) const {
  out = GetFieldReference();
  return !out.IsEmpty();
}

void FieldObject::SetTableNumber(uWORD number) {
  tableNumber = number;
  if (document) document->NoteModification();
}

void FieldObject::SetFieldNumber(uWORD number) {
  fieldNumber = number;
  if (document) document->NoteModification();
}

// --- the table and the field in the property list ----------------------------------------------

namespace {

// The number a field stores for the form's own table: a subtable form's fields carry their
// parent's number.
sWORD OwnTableNumber(const VLayoutDocument& document) {
  const VDBQzTableProxy* own = document.table;
  if (!own) return 0;
  return own->GetParent() ? own->GetParent()->GetTableNumber() : own->GetTableNumber();
}

}  // namespace

void FieldObject::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  switch (id) {
    case 240: {
      VString text;
      if (document) {
        const VDBQzTableProxy* table = GetFieldTable();
        for (const FormTableChoice& c : FormTableChoices(*document))
          if (c.table == 0 ? table == document->table : (table != document->table && c.table == tableNumber)) {
            text = c.text;
            break;
          }
      }
      value.SetText(text);
      return;
    }
    case 251: {
      VString name;
      if (IsValidField()) GetFieldName(GetFieldTable(), fieldNumber, name);
      value.SetText(name);
      return;
    }
    default: EditableObject::GetPropertyValue(id, value);
  }
}

void FieldObject::FollowDataKind(sLONG oldKind, const VString& booleanFormat) {
  const sLONG kind = GetFieldType();
  if (!AdaptFormatToDataKind(oldKind, kind)) return;
  if (kind == 3 || kind == 10) {
    draggable = droppable = automaticDrag = flag523 = 1;
    SetRotation(0);
  } else if (kind == 6) {
    VString format = booleanFormat;
    if (format.GetLength() > 255) format.Truncate(255);
    SetFormatString(format);
    SetRotation(0);
  }
}

bool FieldObject::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  if (id != 240 && id != 251) return EditableObject::SetPropertyValue(id, value, changed, redraw);
  if (!document || !value.IsTextValue()) return false;
  const sLONG oldKind = GetFieldType();
  if (id == 240) {
    const sLONG chosen = FormTableOfText(*document, value.GetText());
    VDBQzTableProxy* table = chosen == 0 ? document->table : chosen > 0 ? GetDatabaseTableProxy(document->database, chosen) : nullptr;
    if (!table) return false;
    // A table shows through a field; the form's own (not a subtable) is always offered.
    const bool ownPlain = table == document->table && !table->GetParent();
    if (!ownPlain && !HasShowableField(table)) {
      vuzorere::SysBeep(1);
      return false;
    }
    const uWORD number = uWORD(table == document->table ? OwnTableNumber(*document) : chosen);
    if (number == tableNumber && GetFieldTable() == table) return false;
    SetTableNumber(number);
    if (fieldNumber > table->CountSlots()) SetFieldNumber(1);
    const uBYTE type = GetFieldType();
    if (type == 7 || type == 30)
      if (const sLONG first = FirstShowableField(table); first != 0) SetFieldNumber(uWORD(first));
    VString name;
    GetFieldName(table, fieldNumber, name);
    FollowDataKind(oldKind, name);
  } else {
    const VDBQzTableProxy* table = GetFieldTable();
    sLONG found = 0;
    for (sLONG f = 1; table && f <= table->CountSlots() && found == 0; ++f) {
      VString name;
      if (!table->IsFieldSlotEmpty(f)) GetFieldName(table, f, name);
      if (!name.IsEmpty() && name == value.GetText()) found = f;
    }
    if (found == 0 || found == fieldNumber) return false;
    SetFieldNumber(uWORD(found));
    FollowDataKind(oldKind, value.GetText());
  }
  changed = redraw = true;
  return true;
}

// --- the chunk 'FILD' ------------------------------------------------------------------------------

sLONG FieldObject::WriteToStream(VLayoutWriteContext& context) {
  uBYTE kind = GetDataKindByte();
  if (notFlag260 == 0 && kind != 2 && kind != 3) notFlag260 = 1;
  LayoutChunkWriter chunk(context.group);
  if (sLONG err = WriteEditablePrefix(context, chunk, LayoutTag("FILD")); err != 0) return err;
  chunk.Word(sWORD(fieldNumber));
  chunk.Word(sWORD(tableNumber));
  chunk.Byte(0);
  chunk.Byte(referenceTag);
  WriteCommonHead(chunk);
  chunk.Byte(horizontalScrollBar);
  chunk.Byte(level);
  chunk.Long(8);
  chunk.Mask(eventMask);
  for (uBYTE b : {option466, flag180, flag590, flag515, flag516, pictureOption}) chunk.Byte(b);
  WriteMethodAndEntryPart(chunk);
  chunk.Word(rotation);
  chunk.UniString(text589);
  chunk.Byte(flag596);
  return chunk.End();
}

sLONG FieldObject::ReadFromStream(VLayoutReadContext& context, LayoutChunkReader& chunk) {
  if (sLONG err = ReadEditablePrefix(context, chunk); err != 0) return err;
  sWORD field = 0, table = 0;
  uBYTE reserved = 0;
  chunk.Word(field);
  chunk.Word(table);
  chunk.Byte(reserved);
  chunk.Byte(referenceTag);
  if (chunk.Error() != 0) return chunk.Error();
  fieldNumber = uWORD(field);
  tableNumber = uWORD(table);
  bool maskRead = ReadKindNameAndMask(chunk);
  if (chunk.More()) {
    ReadPackedFlags(chunk);
    chunk.Byte(resizeFlags);
  }
  if (chunk.More()) chunk.Byte(verticalScrollBar);
  if (chunk.More()) {
    sLONG tip = 0;
    chunk.Long(tip);
    if (tip != 0) helpTip = VTipRef{sWORD(uLONG(tip) >> 16), VString(), sLONG(uLONG(tip) & 0xFFFF), 0};
  }
  if (chunk.More()) chunk.Byte(transparent);
  if (chunk.More()) chunk.Long(value283);
  if (chunk.More()) chunk.Byte(horizontalScrollBar);
  if (chunk.More()) chunk.Byte(level);
  if (chunk.Error() == 0 && chunk.BytesLeft() > 3) {
    sLONG length = 0;
    chunk.Long(length);
    if (length < 0 || length > chunk.BytesLeft()) return kIFFShortChunk;
    if (length >= 8) {
      chunk.Mask(eventMask);
      chunk.Skip(length - 8);
    } else {
      chunk.Skip(length);
    }
  }
  for (uBYTE* b : {&option466, &flag180, &flag590, &flag515, &flag516, &pictureOption})
    if (chunk.More()) chunk.Byte(*b);
  bool newerPart = chunk.More();
  if (newerPart) {
    chunk.Long(objectMethodId);
    uBYTE reservedByte = 0;
    for (uBYTE* b : {&flag522, &flag523, &automaticDrag, &reservedByte, &automaticDrop})
      if (chunk.More()) chunk.Byte(*b);
    ReadTip(chunk, helpTip);
    ReadEntryPart(chunk);
    if (chunk.More()) chunk.Word(rotation);
    if (chunk.More()) chunk.UniString(text589);
    if (chunk.More()) chunk.Byte(flag596);
  }
  if (level > 9) level = 0;
  if (chunk.Error() != 0) return chunk.Error();
  uBYTE type = GetFieldType();
  if (!maskRead) eventMask = reserved ? kDefaultObjectEventMask : kDefaultObjectEventMaskWithEvents;
  if (!IsPictureKind(type) && (verticalScrollBar || horizontalScrollBar)) transparent = 0;
  VQzDatabase* database = document ? document->database : nullptr;
  sWORD ownTable = document && document->table ? document->table->GetTableNumber() : 0;
  if (database && tableNumber > database->CountTableProxies()) {
    tableNumber = uWORD(ownTable);
    VDBQzTableProxy* proxy = GetFieldTable();
    if (proxy && fieldNumber > proxy->CountSlots()) fieldNumber = 1;
  }
  if (tableNumber == 0) tableNumber = uWORD(ownTable);
  if (!newerPart && type != 3 && type != 5 && type != 6 && type != 10) automaticDrag = automaticDrop = 1;
  return 0;
}

// --- the legacy record -----------------------------------------------------------------------------

sLONG FieldObject::ReadLegacyRecord(const uBYTE* data, sLONG length) {
  if (length < kLegacyFieldHeader) return length;
  LegacyRecord r(data, length);
  bounds = r.Rect(0);
  sWORD number = r.Word(10);
  fontSpec = VLayoutObjectFontSpec(GetLegacyFontName(number), r.Word(12), r.Byte(8), r.Byte(19), -1, false);
  fontSpec.fontNumber = number;
  fieldNumber = uWORD(r.Word(14));
  entryFlag272Copy = r.Byte(16);
  tableNumber = r.Byte(17);
  uBYTE events = r.Byte(18);
  notFlag260 = r.Byte(20);
  sLONG fore = r.Word(22), back = r.Word(24);
  drawingSpec.lineColor.SetFromLong(fore == 1000 ? -1 : fore);
  drawingSpec.fillColor.SetFromLong(back == 1000 ? -1 : back);
  objectMethodId = r.Word(26);
  sLONG at = kLegacyFieldHeader;
  uBYTE length0 = r.Byte(at);
  if (at + 1 + length0 > length) return -1;
  std::memcpy(format, data + at, size_t(length0) + 1);
  at += (length0 + 2) & ~1;
  at = ReadLegacyTipAndEntry(data, length, at);
  if (at < 0) return -1;
  eventMask = events ? kDefaultObjectEventMaskWithEvents : kDefaultObjectEventMask;
  return at < length ? at : length;
}

// --- the runtime record ----------------------------------------------------------------------------

VObjectRecord* FieldObject::NewObjectRecord() {
  VActiveObjectRecord* record = NewActiveObjectRecord();
  if (!record) return nullptr;
  FillActiveRecord(*record);
  uBYTE kind = GetFieldType();
  bool picture = IsPictureKind(kind);
  record->dataKind = kind;
  record->tableNumber = sWORD(tableNumber);
  record->fieldNumber = sWORD(fieldNumber);
  record->fieldReference = GetFieldReference();
  record->variableName = record->fieldReference;
  record->transparent = picture || (!verticalScrollBar && !horizontalScrollBar) ? transparent : 0;
  record->flag247 = kind == 6 ? flag247 : flag247Copy;
  record->notEnterableByte = notFlag260;
  bool textLike = kind == 0 || kind == 2 || kind == 24 || kind == 33 || picture;
  record->flag522 = textLike ? flag522 : 0;
  record->flag523 = textLike ? flag523 : 0;
  record->pictureOption = pictureOption;
  if (kind == 2) record->format[0] = 0;
  return record;
}
