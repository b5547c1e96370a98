#include "data/IE_Field.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/IE.h"
#include "data/IE_Settings.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBRecord.h"
#include "database/VDBTableContext.h"
#include "database/VDataSource_field.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/ValueConversions.h"
#include "runtime/DateTimeText.h"
#include "runtime/DisplayFormats.h"
#include "runtime/NumberText.h"
#include "runtime/QzStringLists.h"
#include "xml/VXMLSettings.h"
#include "xml/XMLValueConversion.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::UniChar;
using nexa::VString;

namespace {

ValueCell UndefinedIECell() {
  ValueCell cell;
  cell.type = VT_UNDEFINED;
  cell.marker = 0;
  return cell;
}

bool IsIETextKind(uint8_t kind) {
  return kind == VT_STRING || kind == VT_TEXT || kind == VT_FIXED_STRING || kind == VT_UNITEXT;
}

// A real in the fewest digits that read back as the same double, -0 included: the fifteen digits
// the language shows changed one real in seven on the way back. Plain decimals between 1e-5
// and 1e15, as before; an exponent outside.
void RealToRoundTripText(double value, VString& out) {
  out.Clear();
  if (std::isnan(value)) return;
  if (std::isinf(value)) {
    out = VString(value < 0 ? "-INF" : "INF");
    return;
  }
  const double magnitude = std::fabs(value);
  const bool plain = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e15);
  char digits[64];
  const auto end = std::to_chars(digits, digits + sizeof digits, value,
                                 plain ? std::chars_format::fixed : std::chars_format::scientific);
  if (end.ec != std::errc()) return;
  UniChar chars[64];
  const sLONG length = sLONG(end.ptr - digits);
  for (sLONG i = 0; i < length; ++i) chars[i] = UniChar(uint8_t(digits[i]));
  out.AppendUniChars(chars, length);
}

// The localized word for true or false, else the English one.
VString IEBooleanWord(bool value) {
  VString word;
  if (!LookupIndexedString(word, 50, value ? 7 : 8) || word.IsEmpty()) word = VString(value ? "True" : "False");
  return word;
}

// "1,234.5" and "1.234,5" both give "1234.5": the last of the two marks is the decimal one,
// the other groups digits; a lone comma is a decimal mark unless it appears more than once.
std::string NormaliseIENumberText(const VString& text) {
  std::string s = text.ToUTF8();
  size_t lastDot = s.rfind('.');
  size_t lastComma = s.rfind(',');
  char decimal = 0;
  if (lastDot != std::string::npos && lastComma != std::string::npos) {
    decimal = lastDot > lastComma ? '.' : ',';
  } else if (lastComma != std::string::npos) {
    decimal = s.find(',') == lastComma ? ',' : 0;
  } else if (lastDot != std::string::npos) {
    decimal = s.find('.') == lastDot ? '.' : 0;
  }
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.' || c == ',') {
      if (c == decimal && i == (decimal == '.' ? lastDot : lastComma)) out += '.';
      continue;
    }
    if (c == ' ') continue;
    out += c;
  }
  return out;
}

}  // namespace

// --- IE_Item ---------------------------------------------------------------------------------

void IE_Item::Set(VDBQzTableProxy* table, sWORD field, const VString* name) {
  fTable = table;
  fField = field;
  if (name) {
    fName = *name;
  } else {
    fName.Clear();
  }
}

void IE_Item::Get(VDBQzTableProxy** outTable, sWORD* outField, VString* outName) const {
  if (outTable) *outTable = fTable;
  if (outField) *outField = fField;
  if (outName) *outName = fName;
}

std::unique_ptr<IE_Item> IE_Item::Clone() const {
  auto item = std::make_unique<IE_Item>();
  item->Set(fTable, fField, &fName);
  return item;
}

sLONG IE_Item::GetTableNumber() const { return fTable ? ::GetTableNumber(fTable) : 0; }

uint8_t IE_Item::GetValueKind() const {
  if (!NamesField()) return 0;
  return uint8_t(GetFieldValueType(fTable, fField, nullptr, 0));
}

sLONG IE_Item::GetAlphaLength() const {
  if (!NamesField()) return 0;
  sWORD length = 0;
  QzValueType kind = GetFieldValueType(fTable, fField, &length, 0);
  return kind == kQzType_Alpha || uint8_t(kind) == VT_FIXED_STRING ? length : 0;
}

void IE_Item::GetDisplayName(VString& out, bool fullName, bool withLength) const {
  out.Clear();
  if (!NamesField()) {
    out = fName;
    return;
  }
  VString name;
  GetFieldName(fTable, fField, name);
  if (fullName) {
    GetTableName(fTable, out);
    VString table = out;
    out = VString("[");
    out.AppendString(table).AppendCString("]");
  }
  out += name;
  if (withLength) {
    if (sLONG length = GetAlphaLength(); length > 0) out += VString(" (" + std::to_string(length) + ")");
  }
}

// --- IE_Field --------------------------------------------------------------------------------

IE_Field::IE_Field(IE* engine) : fEngine(engine) {}

IE_Field::IE_Field(IE* engine, uint8_t kind, const VString& title) : fEngine(engine), fKind(kind), fTitle(title) {}

IE_Field::~IE_Field() { ClearCell(); }

sWORD IE_Field::GetDefaultWidth() const {
  switch (fKind) {
    case VT_STRING:
    case VT_FIXED_STRING: {
      sLONG length = fItem ? fItem->GetAlphaLength() : 0;
      return sWORD(length > 0 && length < 80 ? length : 80);
    }
    // A sign, seventeen digits, the point and an exponent: every real's round-trip text.
    case VT_REAL: return 24;
    case VT_TEXT: return 80;
    // Wide enough for every value of the kind in its plain text (a date's four-digit year, a
    // longint's sign and ten digits): a value cut to its column would read back as another one.
    case VT_DATE: return 10;
    case VT_TIME: return 8;
    case VT_BOOLEAN: return 10;
    case VT_INTEGER:
    case VT_LONGINT: return 11;
    case VT_LONG8: return 20;
    default: return 0;
  }
}

void IE_Field::SetItem(const IE_Item* item, bool) {
  fItem = item ? item->Clone() : nullptr;
  if (fItem && fItem->NamesField()) fKind = fItem->GetValueKind();
}

void IE_Field::GetName(VString& out) const {
  out = fTitle;
  if (out.IsEmpty() && fItem) fItem->GetDisplayName(out, false, false);
}

const ValueCell* IE_Field::GetValueAt(sLONG row) const {
  static const ValueCell kUndefined = UndefinedIECell();
  if (row < 0 || row >= sLONG(fRows.size())) return &kUndefined;
  return &fRows[size_t(row)];
}

void IE_Field::TakeValueAt(sLONG row, ValueCell* cell) {
  if (row < 0) {
    ClearValueCell(cell);
    return;
  }
  // Rows come in order: the next one is taken at the end, the cell copied once.
  if (row == sLONG(fRows.size())) {
    fRows.push_back(*cell);
  } else {
    if (row > sLONG(fRows.size())) fRows.resize(size_t(row) + 1, UndefinedIECell());
    ClearValueCell(&fRows[size_t(row)]);
    fRows[size_t(row)] = *cell;
  }
  fRows[size_t(row)].marker = 0;
  cell->type = VT_UNDEFINED;
}

void IE_Field::StoreTextAt(sLONG row, const VString& text) {
  ValueCell cell = UndefinedIECell();
  StringToTextCell(text, &cell);
  TakeValueAt(row, &cell);
}

void IE_Field::ClearCell() {
  for (ValueCell& cell : fRows) ClearValueCell(&cell);
  fRows.clear();
}

void IE_Field::SetRowCount(sLONG count) {
  if (count < 0) count = 0;
  while (sLONG(fRows.size()) > count) {
    ClearValueCell(&fRows.back());
    fRows.pop_back();
  }
  if (sLONG(fRows.size()) < count) fRows.resize(size_t(count), UndefinedIECell());
}

sLONG IE_Field::GetBufferSize() const { return fEngine ? fEngine->GetBufferSize() : 200; }

bool IE_Field::AreKindsCompatible(uint8_t kind) const {
  if (kind == fKind) return true;
  switch (fKind) {
    case VT_STRING:
    case VT_UNITEXT: return IsIETextKind(kind);
    case VT_REAL: return kind == VT_REAL || kind == VT_INTEGER || kind == VT_LONGINT || kind == VT_LONG8 || kind == 28;
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_LONG8: return kind == VT_INTEGER || kind == VT_LONGINT || kind == VT_LONG8;
    default: return false;
  }
}

bool IE_Field::IsTrueText(const VString& text) const { return IsBooleanText(text, true); }

bool IE_Field::IsFalseText(const VString& text) const { return IsBooleanText(text, false); }

// Letters and digits of ASCII only: characters the collator tells apart by their case alone.
static bool IsPlainASCII(const VString& text) {
  const UniChar* c = text.GetCPointer();
  for (sLONG i = 0; i < text.GetLength(); ++i)
    if (!((c[i] >= 'a' && c[i] <= 'z') || (c[i] >= 'A' && c[i] <= 'Z') || (c[i] >= '0' && c[i] <= '9'))) return false;
  return true;
}

static bool EqualIgnoringASCIICase(const VString& text, const VString& word) {
  if (text.GetLength() != word.GetLength()) return false;
  const UniChar* a = text.GetCPointer();
  const UniChar* b = word.GetCPointer();
  const auto lower = [](UniChar c) { return c >= 'A' && c <= 'Z' ? UniChar(c + 32) : c; };
  for (sLONG i = 0; i < text.GetLength(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The words a file writes for a boolean: those of the column's format ("Yes;No"), else TRUE,
// VRAI, 1 and the language's word for true (FALSE, FAUX, 0 and its word for false).
bool IE_Field::IsBooleanText(const VString& text, bool value) const {
  return fItem && IsBooleanTextOfKind(text, value, fItem->NamesField() ? fItem->GetValueKind() : fKind);
}

bool IE_Field::IsBooleanTextOfKind(const VString& text, bool value, uint8_t kind) const {
  if (!fItem || kind != VT_BOOLEAN) return false;
  if (!fDisplayFormat.IsEmpty()) {
    std::string format = fDisplayFormat.ToUTF8();
    size_t semicolon = format.find(';');
    if (semicolon == std::string::npos) return false;
    return text.ToUTF8() == (value ? format.substr(0, semicolon) : format.substr(semicolon + 1));
  }
  // The words are looked up once a column: each value of an import asked the string lists twice.
  if (!fBooleanWordsKnown) {
    fBooleanWords[0] = IEBooleanWord(false);
    fBooleanWords[1] = IEBooleanWord(true);
    fBooleanWordsKnown = true;
  }
  static const VString kWords[2][3] = {{VString("FALSE"), VString("FAUX"), VString("0")},
                                       {VString("TRUE"), VString("VRAI"), VString("1")}};
  const VString* words[4] = {&kWords[value][0], &kWords[value][1], &kWords[value][2], &fBooleanWords[value ? 1 : 0]};
  // Between texts of ASCII letters and digits the comparison without regard to case is that of
  // their letters' case; the collator, dearer than reading the value, is for the others.
  const bool plain = IsPlainASCII(text);
  for (const VString* word : words) {
    if (plain && IsPlainASCII(*word) ? EqualIgnoringASCIICase(text, *word) : text.EqualToString(*word, false)) return true;
  }
  return false;
}

void IE_Field::FormatValueAt(uint8_t kind, const VString& displayFormat, VString& out, sLONG row, bool asAlpha,
                             bool withBinaries) const {
  out.Clear();
  const ValueCell* cell = GetValueAt(row);
  if (cell->type == VT_UNDEFINED) return;
  // As alpha (an import's preview) the value is shown as the text it is: a number's or a
  // boolean's format laid over it as a text format would garble it.
  if (asAlpha && kind != VT_FIXED_STRING && kind != VT_UNITEXT) return FormatCell(cell, VT_STRING, VString(), out, withBinaries);
  FormatCell(cell, kind, displayFormat, out, withBinaries);
}

void IE_Field::FormatCell(const ValueCell* cell, uint8_t kind, const VString& displayFormat, VString& out,
                          bool withBinaries) const {
  VDBLanguageContext* context = fEngine ? fEngine->GetLanguageContext() : nullptr;
  auto formatNumber = [&](double value) {
    if (!displayFormat.IsEmpty()) ApplyDisplayFormatInContext(context, out, displayFormat, &value);
  };
  // A value the kind does not take is written as what it is, unformatted.
  auto asItself = [&] {
    if (cell->type != kind && !(IsIETextKind(kind) && IsIETextKind(cell->type)))
      FormatCell(cell, cell->type, VString(), out, withBinaries);
  };
  switch (kind) {
    case VT_STRING:
    case VT_TEXT:
    case VT_FIXED_STRING:
    case VT_UNITEXT:
      if (IsIETextKind(cell->type)) {
        TextCellToString(cell, out);
      } else {
        FormatCell(cell, cell->type, VString(), out, withBinaries);
      }
      if (!displayFormat.IsEmpty()) {
        VString resolved = displayFormat;
        ResolveDisplayFormat(context, resolved, kind);
        ApplyTextFormat(out, resolved);
      }
      break;
    case VT_REAL:
    case VT_REAL_OTHER: {
      double value = 0;
      if (!ValueCellToReal(cell, &value, true)) return asItself();
      if (displayFormat.IsEmpty()) {
        RealToRoundTripText(value, out);
      } else {
        RealToString(value, out, true);
        formatNumber(value);
      }
      break;
    }
    case VT_INTEGER:
    case VT_LONGINT: {
      sLONG value = 0;
      if (!ValueCellToLong(cell, &value, true)) return asItself();
      out = VString(std::to_string(value));
      formatNumber(value);
      break;
    }
    case VT_LONG8: {
      nexa::sLONG8 value = 0;
      if (!ValueCellToLong8(cell, &value, true)) return asItself();
      out = VString(std::to_string(value));
      formatNumber(double(value));
      break;
    }
    case VT_DATE:
      if (cell->type != VT_DATE) return asItself();
      if (!IsEmptyDate(cell->u.date)) {
        const uint64_t key = uint64_t(uint16_t(cell->u.date.year)) << 48 | uint64_t(uint16_t(cell->u.date.month)) << 32 |
                             uint64_t(uint16_t(cell->u.date.day)) << 16 | uint64_t(uint16_t(fFormatNumber));
        auto found = fDateTexts.find(key);
        if (found != fDateTexts.end()) {
          out = found->second;
        } else {
          FormatDate(cell->u.date, 0, fFormatNumber, out);
          if (fDateTexts.size() >= 65536) fDateTexts.clear();
          fDateTexts.emplace(key, out);
        }
      }
      break;
    case VT_TIME:
      if (cell->type != VT_TIME) return asItself();
      FormatTimeSeconds(cell->u.time, fFormatNumber, out);
      break;
    case VT_BOOLEAN: {
      bool value = false;
      if (!ValueCellToBoolean(cell, &value, true)) return asItself();
      std::string format = displayFormat.ToUTF8();
      size_t semicolon = format.find(';');
      if (semicolon != std::string::npos) {
        out = VString(value ? format.substr(0, semicolon) : format.substr(semicolon + 1));
      } else {
        out = IEBooleanWord(value);
      }
      break;
    }
    case VT_BLOB:
      if (withBinaries && cell->type == VT_BLOB) out = VString(std::to_string(cell->u.blob.size) + " bytes");
      break;
    default:
      // A column whose kind is not set yet shows its values as they are.
      asItself();
      break;
  }
}

void IE_Field::GetExportText(VString& out, sLONG row, bool asAlpha, bool withBinaries) {
  if (IsXMLRun()) return GetXMLText(out, row, asAlpha, withBinaries);
  FormatValueAt(fKind, fDisplayFormat, out, row, asAlpha, withBinaries);
}

bool IE_Field::IsXMLRun() const { return fEngine && fEngine->GetFormatCode() == kIE_XML; }

void IE_Field::GetXMLText(VString& out, sLONG row, bool asAlpha, bool withBinaries) {
  out.Clear();
  const ValueCell* cell = GetValueAt(row);
  if ((cell->type == VT_PICTURE || cell->type == VT_BLOB) && withBinaries) {
    FormatValueAt(cell->type, VString(), out, row, asAlpha, withBinaries);
    return;
  }
  IE_Settings* settings = fEngine ? fEngine->GetSettings() : nullptr;
  VXMLSettings conversion;
  // A display format outside the XML forms gives the plain one.
  sLONG form = fFormatNumber >= 1 && fFormatNumber <= 5 ? fFormatNumber : 1;
  conversion.dateForm = form;
  conversion.timeForm = form;
  conversion.pictureAsPNG = settings ? settings->fPNGPictures : true;
  bool base64 = settings ? settings->fBase64Binaries : true;
  if (!ValueToXMLText(cell, out, false, conversion, !base64)) FormatValueAt(fKind, VString(), out, row, asAlpha, false);
}

void IE_Field::GetFixedText(VString& out, sLONG row, bool asAlpha) {
  GetExportText(out, row, asAlpha, false);
  if (fWidth <= 0) {
    out.Clear();
    return;
  }
  if (out.GetLength() >= fWidth) {
    out.Truncate(fWidth);
    return;
  }
  IE_Settings* settings = fEngine ? fEngine->GetSettings() : nullptr;
  if (!settings) return;
  sLONG missing = fWidth - out.GetLength();
  switch (fKind) {
    case VT_STRING:
    case VT_TEXT:
    case VT_FIXED_STRING:
      for (sLONG i = 0; i < missing; ++i) out.AppendUniChar(settings->fAlphaPadding[0]);
      break;
    case VT_REAL:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_LONG8:
    case VT_DATE:
    case VT_BOOLEAN:
    case VT_TIME: {
      uint8_t pad = fKind == VT_DATE || fKind == VT_BOOLEAN || fKind == VT_TIME ? settings->fDatePadding[0]
                                                                                : settings->fNumericPadding[0];
      VString padded;
      for (sLONG i = 0; i < missing; ++i) padded.AppendUniChar(pad);
      padded += out;
      out = padded;
      break;
    }
    default: break;
  }
}

void IE_Field::SetFromText(const VString& text, sLONG row, bool preview) {
  if (!fItem) return;
  if (preview) {
    StoreTextAt(row, text);
    return;
  }
  uint8_t kind = fItem->NamesField() ? fItem->GetValueKind() : fKind;
  ValueCell cell = UndefinedIECell();
  if (IsXMLRun() && ReadXMLImportText(text, kind, &cell)) {
    const bool integer = kind == VT_INTEGER || kind == VT_LONGINT;
    if (cell.type == VT_REAL && (integer || kind == VT_REAL) &&
        (integer ? !IsWithinIntegerKind(cell.u.real, kind)
                 : std::isinf(cell.u.real) && !text.EqualToString(VString("INF"), true) &&
                       !text.EqualToString(VString("-INF"), true))) {
      ParseImportText(VString(), kind, &cell);
      NoteRefused(row, text, "numbers");
    }
    TakeValueAt(row, &cell);
    return;
  }
  if (ReadPlainImportText(text, kind, &cell)) {
    if (kind == VT_DATE && !IsImportDateAsWritten(text, cell.u.date)) {
      cell.u.date = DateRecord{0, 0, 0};
      NoteRefused(row, text, "dates");
    }
    TakeValueAt(row, &cell);
    return;
  }
  const bool isTrue = kind == VT_BOOLEAN && IsBooleanTextOfKind(text, true, kind);
  if (!IsReadableImportText(text, kind) || (kind == VT_BOOLEAN && !isTrue && !IsEmptyImportText(text) &&
                                             !IsBooleanTextOfKind(text, false, kind))) {
    // Read as it could be, "12x" or "maybe" would be another value: the empty value, and the run
    // says so.
    ParseImportText(VString(), kind, &cell);
    NoteRefused(row, text,
                kind == VT_DATE      ? "dates"
                : kind == VT_BOOLEAN ? "booleans"
                : kind == VT_TIME    ? "times"
                                     : "numbers");
    TakeValueAt(row, &cell);
    return;
  }
  if (kind == VT_BOOLEAN) {
    cell.type = VT_BOOLEAN;
    cell.u.boolean = isTrue ? 1 : 0;
  } else if (!ParseImportText(text, kind, &cell)) {
    StoreTextAt(row, text);
    return;
  }
  if (kind == VT_DATE && cell.type == VT_DATE && !IsImportDateAsWritten(text, cell.u.date)) {
    // Read as it came, 2024-02-30 would be another day: the empty date, and the run says so.
    cell.u.date = DateRecord{0, 0, 0};
    NoteRefused(row, text, "dates");
  }
  TakeValueAt(row, &cell);
}

void IE_Field::NoteRefused(sLONG row, const VString& text, const char* what) {
  if (!fEngine) return;
  // The field it was for, else the column's title.
  VString name;
  if (fItem->NamesField()) fItem->GetDisplayName(name, false, false);
  if (name.IsEmpty()) GetName(name);
  fEngine->NoteRefusedValue(row, name, text, what);
}

bool IsImportDateAsWritten(const VString& text, const DateRecord& date) {
  // A text that reads as no date at all ("", "00/00/0000", a word) is the empty date, as it
  // always was: only parts that name no day of the calendar would become another day.
  (void)text;
  if (date.year == 0 && date.month == 0 && date.day == 0) return true;
  if (date.month < 1 || date.month > 12 || date.day < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = date.year;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int days = date.month == 2 && leap ? 29 : kDays[date.month - 1];
  return date.day <= days;
}

// --- subclasses ------------------------------------------------------------------------------

IE_BaseField::IE_BaseField(IE* engine, const IE_Item& item) : IE_Field(engine) {
  fItem = item.Clone();
  fKind = fItem->NamesField() ? fItem->GetValueKind() : uint8_t(VT_STRING);
  fWidth = GetDefaultWidth();
}

void IE_CritField::LoadValue(sLONG row) {
  if (!fItem || !fItem->NamesField() || !fEngine) return;
  fKind = fItem->GetValueKind();
  VDBLanguageContext* context = fEngine->GetLanguageContext();
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VDBTableContext* table = base ? base->GetTableContextByNumber(fItem->GetTableNumber(), true) : nullptr;
  if (!table) return;
  // The loaded record's value goes straight into the column: a data source made for each value,
  // and the copy of the value it kept, were a fifth of an export.
  table->LoadPositionedRecord();
  VDBRecord* record = table->GetCurrentRecord();
  if (!record) return;
  ValueCell value = UndefinedIECell();
  if (record->GetFieldValue(fItem->GetFieldNumber(), 0, &value) != 0) {
    ClearValueCell(&value);
    return;
  }
  TakeValueAt(row, &value);
}

void IE_VarField::LoadValue(sLONG row) {
  if (!fItem || fItem->GetName().IsEmpty() || !fEngine || !fEngine->GetLanguageContext()) return;
  nexa::VRefPtr<VDataSource_variable> source = nexa::VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(fEngine->GetLanguageContext(), 1, fItem->GetName(), kDataSourceConvert));
  ValueCell value = UndefinedIECell();
  if (source->GetValue(&value) != 0 || value.type == VT_UNDEFINED) return;
  fKind = value.type;
  ValueCell copy = UndefinedIECell();
  if (CopyValueCell(&value, &copy)) TakeValueAt(row, &copy);
}

void IE_StreamField::SetItem(const IE_Item* item, bool flag) {
  fItem = item ? item->Clone() : nullptr;
  if (flag) ClearCell();
}

void IE_StreamField::GetExportText(VString& out, sLONG row, bool asAlpha, bool withBinaries) {
  if (!fItem) return;
  if (!asAlpha && fItem->NamesField()) fKind = fItem->GetValueKind();
  FormatValueAt(asAlpha ? uint8_t(VT_STRING) : fKind, asAlpha ? VString() : fDisplayFormat, out, row, asAlpha,
                withBinaries);
}

// --- text to values --------------------------------------------------------------------------

bool ReadXMLImportText(const VString& text, uint8_t kind, ValueCell* out) {
  out->type = VT_UNDEFINED;
  switch (kind) {
    case VT_REAL:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_BOOLEAN:
    case VT_TIME:
    case VT_BLOB: return XMLTextToCell(text, kind, out);
    case VT_DATE: {
      // Only yyyy-mm-dd is an XML date; any other text reads as the language reads a date.
      std::string s = text.ToUTF8();
      if (s.size() < 10 || s[4] != '-' || s[7] != '-') return false;
      return XMLTextToCell(text, kind, out);
    }
    default: return false;
  }
}

namespace {

// The runs of digits of a date's text, when it is only digits and single marks between them
// ("2024-03-07", "3/7/24"); nothing for any other text.
std::vector<std::string> DateTextParts(const std::string& s) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < s.size()) {
    size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == start) return {};
    parts.push_back(s.substr(start, i - start));
    if (i == s.size()) break;
    if (s[i] != '/' && s[i] != '-' && s[i] != '.' && s[i] != ' ') return {};
    if (++i == s.size()) return {};
  }
  return parts;
}

}  // namespace

bool IsWithinIntegerKind(double value, uint8_t kind) {
  if (kind == VT_INTEGER) return value > -32769.0 && value < 32768.0;
  return value > -2147483649.0 && value < 2147483648.0;
}

namespace {

// A number as files write it once its marks are normalised: a sign, digits, a decimal part and
// an exponent.
bool IsNumberText(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t exponent = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    if (i == exponent) return false;
  }
  return i == s.size();
}

}  // namespace

bool IsEmptyImportText(const VString& text) {
  const UniChar* c = text.GetCPointer();
  for (sLONG i = 0; i < text.GetLength(); ++i)
    if (c[i] != ' ' && c[i] != '\t') return false;
  return true;
}

bool IsReadableImportText(const VString& text, uint8_t kind) {
  if (IsEmptyImportText(text)) return true;
  switch (kind) {
    case VT_REAL:
    case VT_REAL_OTHER:
    case VT_INTEGER:
    case VT_LONGINT:
    case VT_LONG8: {
      const std::string number = NormaliseIENumberText(text);
      if (!IsNumberText(number)) return false;
      // Beyond the field's kind the value would be clamped to its limit, or infinite: another value.
      const double value = ParseRealString(VString(number), '.');
      if (kind == VT_INTEGER || kind == VT_LONGINT) return IsWithinIntegerKind(value, kind);
      return std::isfinite(value);
    }
    case VT_TIME: {
      // A time with no digit, or minutes or seconds of 60 and more, would be read as another time.
      const UniChar* c = text.GetCPointer();
      if (std::none_of(c, c + text.GetLength(), [](UniChar u) { return u >= '0' && u <= '9'; })) return false;
      sLONG seconds = 0;
      return ParseTimeString(text, seconds);
    }
    case VT_DATE: {
      const std::string s = text.ToUTF8();
      DateRecord date;
      sLONG seconds;
      if (ParseDateTimeText(text, date, seconds)) return true;
      std::vector<std::string> parts = DateTextParts(s);
      if (parts.size() == 1 && s.size() == 8) return true;
      // Parts too long for a day, a month or a year are no date.
      return parts.size() == 3 &&
             std::all_of(parts.begin(), parts.end(), [](const std::string& part) { return part.size() <= 4; });
    }
    default: return true;
  }
}

bool ReadPlainImportText(const VString& text, uint8_t kind, ValueCell* out) {
  const UniChar* c = text.GetCPointer();
  const sLONG length = text.GetLength();
  const auto digits = [&](sLONG from) {
    sLONG i = from;
    while (i < length && c[i] >= '0' && c[i] <= '9') ++i;
    return i - from;
  };
  switch (kind) {
    case VT_REAL:
    case VT_REAL_OTHER:
    case VT_INTEGER:
    case VT_LONGINT: {
      // [-]digits[.digits]: what the general reading keeps of it is the text itself, and
      // ParseRealString reads it as the nearest double, as from_chars does.
      char chars[48];
      if (length == 0 || length >= sLONG(sizeof chars)) return false;
      const sLONG sign = c[0] == '-' ? 1 : 0;
      const sLONG whole = digits(sign);
      if (whole == 0) return false;
      sLONG end = sign + whole;
      if (end < length && c[end] == '.') {
        const sLONG fraction = digits(end + 1);
        if (fraction == 0) return false;
        end += 1 + fraction;
      }
      if (end != length) return false;
      for (sLONG i = sign; i < length; ++i) chars[i - sign] = char(c[i]);
      double value = 0;
      if (std::from_chars(chars, chars + (length - sign), value).ec != std::errc()) return false;
      if (sign) value = -value;
      if (kind == VT_REAL || kind == VT_REAL_OTHER) {
        out->type = VT_REAL;
        out->u.real = value;
      } else {
        // One the field cannot hold is refused by the general reading.
        if (!IsWithinIntegerKind(value, kind)) return false;
        out->type = VT_LONGINT;
        out->u.longint = value >= 2147483647.0 ? 2147483647 : value <= -2147483648.0 ? -2147483647 - 1 : sLONG(value);
      }
      return true;
    }
    case VT_DATE: {
      // Three runs of at most four digits between single marks ("2024-03-07", "3/7/24"): a date
      // as the general reading finds it, without its texts made for each value.
      sLONG parts[3][2];
      sLONG i = 0;
      for (int part = 0; part < 3; ++part) {
        const sLONG run = digits(i);
        if (run == 0 || run > 4) return false;
        parts[part][0] = i;
        parts[part][1] = run;
        i += run;
        if (part < 2) {
          if (i >= length || (c[i] != '/' && c[i] != '-' && c[i] != '.' && c[i] != ' ')) return false;
          ++i;
        }
      }
      if (i != length) return false;
      const auto number = [&](int part) {
        sLONG value = 0;
        for (sLONG k = parts[part][0]; k < parts[part][0] + parts[part][1]; ++k) value = value * 10 + (c[k] - '0');
        return sWORD(value);
      };
      DateRecord date{0, 0, 0};
      if (parts[0][1] == 4) {
        date.year = number(0);
        date.month = number(1);
        date.day = number(2);
      } else if (!ParseDateString(text, date)) {
        date = DateRecord{0, 0, 0};
      }
      out->type = VT_DATE;
      out->u.date = date;
      return true;
    }
    default: return false;
  }
}

bool ParseImportText(const VString& text, uint8_t kind, ValueCell* out) {
  out->type = VT_UNDEFINED;
  switch (kind) {
    case VT_STRING:
    case VT_TEXT:
    case VT_FIXED_STRING:
    case VT_UNITEXT: StringToTextCell(text, out); return true;
    case VT_REAL:
    case VT_REAL_OTHER: {
      std::string number = NormaliseIENumberText(text);
      out->type = VT_REAL;
      out->u.real = number.empty() ? 0 : ParseRealString(VString(number), '.');
      return true;
    }
    case VT_INTEGER:
    case VT_LONGINT: {
      std::string number = NormaliseIENumberText(text);
      double value = number.empty() ? 0 : ParseRealString(VString(number), '.');
      out->type = VT_LONGINT;
      out->u.longint = value >= 2147483647.0 ? 2147483647 : value <= -2147483648.0 ? -2147483647 - 1 : sLONG(value);
      return true;
    }
    case VT_LONG8: {
      std::string number = NormaliseIENumberText(text);
      out->type = VT_LONG8;
      out->u.long8 = std::strtoll(number.c_str(), nullptr, 10);
      return true;
    }
    case VT_BOOLEAN:
      out->type = VT_BOOLEAN;
      out->u.boolean = text.EqualToString(VString("TRUE"), false) || text.EqualToString(VString("VRAI"), false) ||
                               text.EqualToString(VString("1"), false) ||
                               text.EqualToString(IEBooleanWord(true), false) || IsTrueWord(text)
                           ? 1
                           : 0;
      return true;
    case VT_DATE: {
      out->type = VT_DATE;
      DateRecord date{0, 0, 0};
      std::string s = text.ToUTF8();
      std::vector<std::string> parts = DateTextParts(s);
      // The compact form dBASE and other files use: yyyymmdd.
      if (s.size() == 8 && s.find_first_not_of("0123456789") == std::string::npos) {
        date.year = sWORD(std::atoi(s.substr(0, 4).c_str()));
        date.month = sWORD(std::atoi(s.substr(4, 2).c_str()));
        date.day = sWORD(std::atoi(s.substr(6, 2).c_str()));
      } else if (parts.size() == 3 && parts[0].size() == 4) {
        // A year of four digits first is year-month-day whatever the system's order, and the
        // year as written: 0008-10-26 is in the year 8.
        date.year = sWORD(std::atoi(parts[0].c_str()));
        date.month = sWORD(std::atoi(parts[1].c_str()));
        date.day = sWORD(std::atoi(parts[2].c_str()));
      } else if (!ParseDateString(text, date)) {
        date = DateRecord{0, 0, 0};
      }
      out->u.date = date;
      return true;
    }
    case VT_TIME: {
      out->type = VT_TIME;
      sLONG seconds = 0;
      if (!ParseTimeString(text, seconds)) seconds = 0;
      out->u.time = seconds;
      return true;
    }
    default: return false;
  }
}
