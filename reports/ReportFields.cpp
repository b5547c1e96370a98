#include "reports/ReportFields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "database/TableProxyHelpers.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueCellStream.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/storex/CDBQzSelection.h"

using namespace nexa;

namespace {

// The loading flags of a list's rows: related one records too, read only, no events.
constexpr sLONG kLoadToRead = kLoad_ManyToOne | kLoad_ReadOnly | kLoad_Quiet;

VString Trimmed(const std::string& text) {
  size_t begin = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
  return begin == std::string::npos ? VString() : VString(text.substr(begin, end - begin + 1).c_str());
}

VString NumberText(double value) {
  char buffer[64];
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
    // Whole numbers are most of a report's values: written as integers, without printf's
    // formatting of a double, and the same digits ("-0" too).
    char* end = buffer;
    if (value == 0 && std::signbit(value)) *end++ = '-';
    end = std::to_chars(end, buffer + sizeof buffer - 1, static_cast<long long>(value)).ptr;
    *end = 0;
  } else {
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
  }
  return VString(buffer);
}

}  // namespace

VString FieldName(VDBTableContext* table, sLONG field) {
  VString name;
  if (table && table->GetTableProxy()) GetFieldName(table->GetTableProxy(), field, name);
  return name;
}

std::vector<sLONG> ParseFieldList(VDBTableContext* table, const VString& names, VString* outUnknown) {
  std::vector<sLONG> fields;
  if (!table || !table->GetTableProxy()) return fields;
  const std::string text = names.ToUTF8();
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const VString name = Trimmed(text.substr(start, comma - start));
    start = comma + 1;
    if (name.IsEmpty()) continue;
    const sLONG field = FindFieldNumber(table->GetTableProxy(), name);
    // A wildcard would match any field: names are taken literally.
    if (field <= 0 || !FieldName(table, field).EqualToString(name)) {
      if (outUnknown) *outUnknown = name;
      return {};
    }
    fields.push_back(field);
  }
  return fields;
}

VString AllFieldNames(VDBTableContext* table) {
  VString out;
  if (!table || !table->GetTableProxy()) return out;
  const sWORD count = CountFields(table->GetTableProxy());
  for (sLONG field = 1; field <= count; ++field) {
    if (!FieldExists(table->GetTableProxy(), field)) continue;
    if (!out.IsEmpty()) out.AppendString(VString(", "));
    out.AppendString(FieldName(table, field));
  }
  return out;
}

VString ReportNumberText(double value) { return NumberText(value); }

ReportFieldValue ReadFieldValue(VDBTableContext* table, sLONG field) {
  VDBRecord* record = table ? table->GetCurrentRecord() : nullptr;
  if (!record || field <= 0) return ReportFieldValue();
  ValueCell cell{};
  cell.type = VT_UNDEFINED;
  ReportFieldValue value;
  if (record->GetFieldValue(field, 0, &cell) == 0) {
    value = ReportValueOfCell(&cell);
    // A field read is a value even when the cell says nothing of it.
    value.present = true;
  }
  ClearValueCell(&cell);
  return value;
}

VString ReadFieldText(VDBTableContext* table, sLONG field) { return ReadFieldValue(table, field).text; }

ReportFieldValue ReportValueOfCell(const ValueCell* cell) {
  ReportFieldValue value;
  if (!cell || cell->type == VT_UNDEFINED) return value;
  value.present = true;
  switch (cell->type) {
    case VT_STRING:
    case VT_TEXT:
    case VT_UNITEXT:
      TextCellToString(cell, value.text);
      break;
    case VT_BOOLEAN:
      value.text = VString(cell->u.boolean ? "True" : "False");
      break;
    case VT_DATE: {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", cell->u.date.day, cell->u.date.month, cell->u.date.year);
      if (cell->u.date.year != 0) value.text = VString(buffer);
      break;
    }
    case VT_REAL: case VT_INTEGER: case VT_LONGINT: case VT_LONG8: case VT_TIME:
      value.numeric = ValueCellToReal(cell, &value.number, false);
      value.time = cell->type == VT_TIME;
      if (value.numeric) value.text = NumberText(value.number);
      break;
    default: {
      double number = 0;
      if (ValueCellToReal(cell, &number, false)) value.text = NumberText(number);
    }
  }
  return value;
}

namespace {
ReportFormulaMaker gReportFormulaMaker = nullptr;
}

void SetReportFormulaMaker(ReportFormulaMaker maker) { gReportFormulaMaker = maker; }

std::unique_ptr<IReportFormula> MakeReportFormula(VDBTableContext* table, const VString& text) {
  return gReportFormulaMaker && !text.IsEmpty() ? gReportFormulaMaker(table, text) : nullptr;
}

bool LoadSelectedRecord(VDBTableContext* table, sLONG index) {
  return table && table->GotoSelectedRecord(index, kLoadToRead);
}

// A one table's context as the walk found it: its selection (the walk's loads replace it with
// one of the related record alone) and whether its record went on its state stack.
struct ReportKeptRelated {
  struct Entry {
    VDBTableContext* context;  // the process's, alive for the run
    VRefPtr<CDBQzSelection> selection;
    bool setAside;
  };
  std::vector<Entry> entries;
};

namespace {

void RestoreRelated(const std::vector<ReportKeptRelated::Entry>& entries) {
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    VDBTableContext* context = it->context;
    if (it->setAside) context->UnloadRecord(false);
    if (context->GetCurrentSelection() != it->selection.Get()) context->SetCurrentSelection(it->selection.Get());
    if (it->setAside) context->RestoreRecordState();
  }
}

bool IsBeingEntered(VDBTableContext* table) {
  return table->HasCurrentRecord() && (table->IsCurrentRecordNew() || table->IsCurrentRecordModified(false));
}

}  // namespace

ReportKeptRecord KeepSelectedRecord(VDBTableContext* table, bool walks) {
  ReportKeptRecord kept;
  if (!table) return kept;
  kept.index = table->GetSelectedRecordIndex();
  kept.readOnly = !table->HasCurrentRecord() || table->IsCurrentRecordReadOnly();
  if (!walks) return kept;
  const bool entered = IsBeingEntered(table);
  auto related = std::make_shared<ReportKeptRelated>();
  VDBTableContext::ContextSet contexts;
  table->CollectManyToOneContexts(contexts);
  for (VDBTableContext* context : contexts) {
    CDBQzSelection* selection = context->GetCurrentSelection();
    const bool relatedEntered = IsBeingEntered(context);
    const bool setAside = context->SaveRecordState();
    related->entries.push_back({context, VRefPtr<CDBQzSelection>(selection), setAside});
    if (!setAside && relatedEntered) kept.refused = true;
  }
  kept.setAside = !kept.refused && table->SaveRecordState();
  if (!kept.setAside && entered) kept.refused = true;
  if (kept.refused) {
    // All or nothing: what went aside comes back, and the run does not start.
    RestoreRelated(related->entries);
    return kept;
  }
  kept.related = std::move(related);
  return kept;
}

void RestoreSelectedRecord(VDBTableContext* table, const ReportKeptRecord& kept) {
  if (!table || kept.refused) return;
  if (kept.setAside) {
    // The record the walk left loaded is only read, never saved over the kept one.
    table->UnloadRecord(false);
    table->RestoreRecordState();
  } else if (kept.index != table->GetSelectedRecordIndex() || !table->HasCurrentRecord()) {
    // A table without a state stack: the record is loaded again as it was loaded.
    table->UnloadRecord(true);
    if (kept.index >= 0 && kept.index < table->GetSelectionCount())
      table->GotoSelectedRecord(kept.index, kept.readOnly ? kLoadToRead : (kLoad_ManyToOne | kLoad_Quiet));
  }
  if (kept.related) RestoreRelated(kept.related->entries);
}

VString ReportEntryRefusalText() {
  return VString("The record being entered could not be set aside while the others are read: nothing was printed.");
}

std::string ReportPictureBytes(const ValueCell* cell) {
  if (cell->type != VT_PICTURE || !cell->u.picture || cell->u.picture->IsEmpty()) return std::string();
  VPtrStream stream;
  stream.OpenWriting();
  const VError error = WriteValueCellToStream(&stream, cell);
  stream.CloseWriting();
  const char* bytes = static_cast<const char*>(stream.GetDataPtr());
  return error == VE_OK && bytes ? std::string(bytes, size_t(stream.GetDataSize())) : std::string();
}

VPicture ReportPicture(const std::string& bytes) {
  VPicture picture;
  if (bytes.empty()) return picture;
  VConstPtrStream stream(bytes.data(), bytes.size());
  stream.OpenReading();
  ValueCell cell{};
  if (ReadValueCellFromStream(&stream, &cell) == VE_OK && cell.type == VT_PICTURE && cell.u.picture)
    picture = *cell.u.picture;
  stream.CloseReading();
  ClearValueCell(&cell);
  return picture;
}

void SetReportFont(VGraphicContext* gc, double size) {
  auto font = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("Arial"), 0, size));
  if (font) gc->SetFont(font.Get());
  gc->SetTextColor(VColor(0, 0, 0));
}

VString FieldReferenceText(VDBQzTableProxy* proxy, sLONG field, VString* outFieldName) {
  VString tableName, fieldName;
  GetTableName(proxy, tableName);
  GetFieldName(proxy, field, fieldName);
  if (outFieldName) *outFieldName = fieldName;
  return VString(("[" + tableName.ToUTF8() + "]" + fieldName.ToUTF8()).c_str());
}
