#pragma once
// The columns of an import or export run. A column is bound to a field of a table or to a
// process variable (its item), has a value kind, a fixed width, a display format and a title, and
// buffers the values of the records being moved: row r of the engine's buffer is row r of every
// column. Values become text for a file here, and text from a file becomes a value here.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>
#include <vector>

#include "language/values/ValueCell.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class IE;
class VDBQzTableProxy;

// What a column is bound to: a field (table and field number) or a variable by name.
class IE_Item : public nexa::VObject {
 public:
  IE_Item() = default;
  void Set(VDBQzTableProxy* table, nexa::sWORD field, const nexa::VString* name);
  void Get(VDBQzTableProxy** outTable, nexa::sWORD* outField, nexa::VString* outName) const;
  std::unique_ptr<IE_Item> Clone() const;
  nexa::sLONG GetTableNumber() const;
  VDBQzTableProxy* GetTable() const { return fTable; }
  nexa::sWORD GetFieldNumber() const { return fField; }
  const nexa::VString& GetName() const { return fName; }
  bool NamesField() const { return fTable && fField > 0; }
  // The bound field's kind; 0 when the item names no field.
  uint8_t GetValueKind() const;
  // The bound field's alpha length when it is alpha, else 0.
  nexa::sLONG GetAlphaLength() const;
  bool Is(VDBQzTableProxy* table, nexa::sWORD field) const { return fTable == table && fField == field; }
  void GetDisplayName(nexa::VString& out, bool fullName, bool withLength) const;

 private:
  VDBQzTableProxy* fTable = nullptr;
  nexa::sWORD fField = 0;
  nexa::VString fName;
};

class IE_Field : public nexa::VObject {
 public:
  explicit IE_Field(IE* engine);
  IE_Field(IE* engine, uint8_t kind, const nexa::VString& title);
  ~IE_Field() override;
  IE_Field(const IE_Field&) = delete;
  IE_Field& operator=(const IE_Field&) = delete;

  virtual nexa::sWORD GetDefaultWidth() const;
  virtual void SetItem(const IE_Item* item, bool flag);
  virtual void ResetColumn() {}
  virtual void GetExportText(nexa::VString& out, nexa::sLONG row, bool asAlpha, bool withBinaries);
  // The value's text in an XML document: dates and times in their XML forms, reals with a point,
  // booleans true and false, BLOBs in Base64 (or as UTF-8 text when the settings say so).
  virtual void GetXMLText(nexa::VString& out, nexa::sLONG row, bool asAlpha, bool withBinaries);
  virtual void GetFixedText(nexa::VString& out, nexa::sLONG row, bool asAlpha);
  virtual void SetFromText(const nexa::VString& text, nexa::sLONG row, bool preview);
  virtual void LoadValue(nexa::sLONG row) { (void)row; }

  IE* GetEngine() const { return fEngine; }
  void SetEngine(IE* engine) { fEngine = engine; }
  const IE_Item* GetItem() const { return fItem.get(); }
  uint8_t GetKind() const { return fKind; }
  void SetKind(uint8_t kind) { fKind = kind; }
  nexa::sWORD GetWidth() const { return fWidth; }
  void SetWidth(nexa::sWORD width) { fWidth = width; }
  const nexa::VString& GetTitle() const { return fTitle; }
  void SetTitle(const nexa::VString& title) { fTitle = title; }
  const nexa::VString& GetDisplayFormat() const { return fDisplayFormat; }
  void SetDisplayFormat(const nexa::VString& format) {
    fDisplayFormat = format;
    fFormatNumber = 0;
  }
  void SetDisplayFormat(const nexa::VString& format, nexa::sWORD number) {
    fDisplayFormat = format;
    fFormatNumber = number;
  }
  nexa::sWORD GetFormatNumber() const { return fFormatNumber; }
  void SetFormatNumber(nexa::sWORD number) {
    fFormatNumber = number;
    fDisplayFormat.Clear();
  }
  bool HasDisplayFormat() const { return fFormatNumber != 0 || !fDisplayFormat.IsEmpty(); }

  // The column's name for a file header: the title, else the bound field's or variable's name.
  void GetName(nexa::VString& out) const;

  // Rows of the buffer. A row past the end reads as undefined.
  const ValueCell* GetValueAt(nexa::sLONG row) const;
  // The cell's contents move into the row (the cell is left undefined).
  void TakeValueAt(nexa::sLONG row, ValueCell* cell);
  void StoreTextAt(nexa::sLONG row, const nexa::VString& text);
  void ClearCell();
  void SetRowCount(nexa::sLONG count);
  nexa::sLONG GetRowCount() const { return nexa::sLONG(fRows.size()); }
  nexa::sLONG GetBufferSize() const;

  bool AreKindsCompatible(uint8_t kind) const;
  bool IsTrueText(const nexa::VString& text) const;
  bool IsFalseText(const nexa::VString& text) const;
  void FormatValueAt(uint8_t kind, const nexa::VString& displayFormat, nexa::VString& out, nexa::sLONG row,
                     bool asAlpha, bool withBinaries) const;

 protected:
  bool IsXMLRun() const;
  bool IsBooleanText(const nexa::VString& text, bool value) const;
  // The same for the column's value kind found by the caller (it asks the structure).
  bool IsBooleanTextOfKind(const nexa::VString& text, bool value, uint8_t kind) const;
  // A text of the file that is no value of the column's kind, counted for the run's error.
  void NoteRefused(nexa::sLONG row, const nexa::VString& text, const char* what);
  // The cell's text as a value of that kind.
  void FormatCell(const ValueCell* cell, uint8_t kind, const nexa::VString& displayFormat, nexa::VString& out,
                  bool withBinaries) const;
  IE* fEngine;
  std::unique_ptr<IE_Item> fItem;
  uint8_t fKind = VT_UNDEFINED;
  nexa::sWORD fWidth = 0;
  nexa::VString fDisplayFormat;
  // The language's words for false and true, found on first use.
  mutable nexa::VString fBooleanWords[2];
  mutable bool fBooleanWordsKnown = false;
  nexa::VString fTitle;
  nexa::sWORD fFormatNumber = 0;
  std::vector<ValueCell> fRows;
  // The texts of the dates written, by day and form: a column's dates repeat, and formatting one
  // goes through the calendar and the system's date form.
  mutable std::unordered_map<uint64_t, nexa::VString> fDateTexts;
};

// Takes over the item given to it, with its kind and default width.
class IE_BaseField : public IE_Field {
 public:
  IE_BaseField(IE* engine, const IE_Item& item);
};

// An export column reading a field of the current record.
class IE_CritField : public IE_BaseField {
 public:
  using IE_BaseField::IE_BaseField;
  void LoadValue(nexa::sLONG row) override;
};

// An export column reading a process variable.
class IE_VarField : public IE_BaseField {
 public:
  using IE_BaseField::IE_BaseField;
  void LoadValue(nexa::sLONG row) override;
};

// An import column read from a file; bound later with SetItem.
class IE_StreamField : public IE_Field {
 public:
  IE_StreamField(IE* engine, uint8_t kind, const nexa::VString& title) : IE_Field(engine, kind, title) {}
  void SetItem(const IE_Item* item, bool flag) override;
  void ResetColumn() override { ClearCell(); }
  void GetExportText(nexa::VString& out, nexa::sLONG row, bool asAlpha, bool withBinaries) override;
};

using IE_FieldList = std::vector<std::unique_ptr<IE_Field>>;

// The value a text holds in a file for a kind: numbers with either decimal mark and without
// group separators, dates, times, booleans; false when the kind takes no text.
bool ParseImportText(const nexa::VString& text, uint8_t kind, ValueCell* out);
// The common plain forms of a number ([-]digits[.digits]) or a date (three runs of digits) read
// in one pass, as ParseImportText reads them; false for any other text, left to it.
bool ReadPlainImportText(const nexa::VString& text, uint8_t kind, ValueCell* out);
// Whether a file's text is a value of the kind, or no value at all (an empty field): "12x" is
// no number, "1/2/3/4" no date.
bool IsReadableImportText(const nexa::VString& text, uint8_t kind);
// Whether an integer field of the kind (int16 or longint) holds the value.
bool IsWithinIntegerKind(double value, uint8_t kind);
bool IsEmptyImportText(const nexa::VString& text);
// Whether the date read from the text is the one it writes: a day of the calendar, or the empty
// date of a text that holds none; 2024-02-30 would read as another day.
bool IsImportDateAsWritten(const nexa::VString& text, const DateRecord& date);
// The value an XML document's text holds for a kind read in XML forms; false for the kinds read
// as in other formats.
bool ReadXMLImportText(const nexa::VString& text, uint8_t kind, ValueCell* out);
