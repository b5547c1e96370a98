#pragma once
// Everything one import or export needs: direction, table, format and file, character set, the
// text and XML options, what to do with the table's records, and the two lists of columns. It
// owns the engine of the run. Read from and written to the settings document's value bag.
#include <array>
#include <memory>
#include <string>

#include "data/IE.h"
#include "data/IE_Field.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

class VDBLanguageContext;

class IE_Settings : public nexa::VObject {
 public:
  using Bytes4 = std::array<uint8_t, 4>;

  IE_Settings(nexa::sWORD table, bool import);
  ~IE_Settings() override;
  IE_Settings(const IE_Settings&) = delete;
  IE_Settings& operator=(const IE_Settings&) = delete;

  virtual bool CreateEngine(VDBLanguageContext* context);
  virtual void LoadImportFields(const nexa::VValueBag& bag);
  virtual void LoadExportFields(const nexa::VValueBag& bag);
  virtual bool SupportsForm() const { return true; }
  // Whether the format carries BLOB fields as they are, so that the default columns include them.
  virtual bool MovesBLOBs() const { return false; }

  IE* GetEngine() const { return fEngine.get(); }
  void SetEngine(std::unique_ptr<IE> engine);
  bool IsImport() const { return fImport; }
  nexa::sWORD GetTableNumber() const { return fTable; }
  void SetTable(nexa::sWORD table, VDBLanguageContext* context);
  int GetFormat() const { return fFormat; }
  void SetFormat(int format) { fFormat = uint8_t(format); }
  // The format a document left to the file's kind: the character set follows it (IBM437 for DIF
  // and dBASE) unless the document named one.
  void TakeFormatOfFile(int format);

  // File.
  bool SetFilePath(const nexa::VString& path);
  const nexa::VString& GetFilePath() const { return fFilePath; }
  std::string GetFilePathUTF8() const { return fFilePath.ToUTF8(); }
  void ReleaseFile() { fFilePath.Clear(); }

  // Columns.
  IE_FieldList& GetImportColumns() { return fImportColumns; }
  IE_FieldList& GetExportColumns() { return fExportColumns; }
  void DeleteImportColumns() { fImportColumns.clear(); }
  void DeleteExportColumns() { fExportColumns.clear(); }
  IE_Field* AddImportColumn(uint8_t kind, const nexa::VString& title, nexa::sWORD width);
  void BindImportColumnsToTableFields(VDBLanguageContext* context);
  // The kinds of field the default columns (by place) are bound to.
  bool IsDefaultColumnKind(nexa::sLONG kind) const;
  void AddAllTableFieldsToExport(VDBLanguageContext* context);
  // The objects of the table's current output form (or of its form of that name) become the
  // export columns, or those of its current input form (or the named one) are bound to the import
  // columns, in the form's order; the form's name becomes the settings' form name. False
  // (nothing changed) when the table has no such form.
  bool ExportColumnsFromForm(VDBLanguageContext* context, const nexa::VString* formName = nullptr);
  bool ImportColumnsFromForm(VDBLanguageContext* context, const nexa::VString* formName = nullptr);
  void ResetDelimiters();

  // Engine.
  bool CreateEngineForFormat(VDBLanguageContext* context, const nexa::VString& path, int format);
  // False, after the error when report is set, for a missing file or one no engine reads.
  // analyse: the engine builds the columns at once; a caller that changes the settings and
  // analyses again after asks none, or a refusal of the file would be raised twice.
  bool SetImportFile(VDBLanguageContext* context, const nexa::VString& path, bool report, bool analyse = true);
  // The engine that reads the settings' file, by its extension then by trying the formats;
  // null when none does. keepText: a text file stays delimited text when that is the format.
  IE* DetectImportFormat(VDBLanguageContext* context, bool keepText);

  // Documents.
  void LoadFromBag(const nexa::VValueBag& bag);
  void SaveToBag(nexa::VValueBag& bag) const;
  void SaveFieldsToBag(nexa::VValueBag& bag) const;

  // Members the engines read and the editor binds to.
  nexa::VString fFormName;
  uint8_t fCharDisplay = 2;
  Bytes4 fAlphaPadding{32, 0, 0, 0};
  Bytes4 fNumericPadding{32, 0, 0, 0};
  Bytes4 fDatePadding{32, 0, 0, 0};
  Bytes4 fFieldDelimiter{9, 0, 0, 0};
  Bytes4 fRecordDelimiter{13, 0, 0, 0};
  Bytes4 fEndDelimiter{0, 0, 0, 0};
  uint8_t fPlatform = 0;
  bool fAllRecords = false;
  bool fCreateTable = false;
  bool fHasTitle = false;
  bool fWithColumnTitles = false;
  bool fWithLineNumbers = false;
  nexa::sLONG fFirstImportedLine = 1;
  nexa::VString fTitle;
  nexa::sWORD fImportMode = 0;  // 0 create, 1 replace, 2 update
  nexa::VString fTableName;
  bool fWithBOM = true;
  nexa::VString fEncoding{"UTF-8"};
  bool fEncodingNamed = false;  // the document named the character set
  bool fNoDTD = true;
  bool fReplaceSpaces = true;
  bool fGenerateDTD = false;
  bool fDTDInside = false;
  bool fReferenceDTD = false;
  bool fWithIndentation = true;
  nexa::VString fDTDName;
  bool fUseXSL = false;
  bool fReferenceXSL = false;
  bool fApplyXSL = false;
  nexa::VString fXSLToApply;
  nexa::VString fXSLToReference;
  bool fBase64Binaries = false;
  bool fPNGPictures = true;
  bool fValidateXML = false;
  bool fHasAlternateDTD = false;
  nexa::VString fAlternateDTD;
  bool fRebuildIndexes = true;
  bool fReportXMLErrors = true;
  // Set while the file is read as XML because its extension or the settings say it is: then any
  // parse error is reported, the first line's too.
  bool fXMLExpected = false;
  // Set by the XML reader once it has reported a parse error: the error says why the file is not
  // read, and no other follows it.
  bool fXMLErrorReported = false;

 private:
  // The columns work for the current engine.
  void AttachColumns();

  std::unique_ptr<IE> fEngine;
  bool fImport;
  nexa::sWORD fTable;
  uint8_t fFormat = 0;
  nexa::VString fFilePath;
  IE_FieldList fImportColumns;
  IE_FieldList fExportColumns;
};

// The item a settings "field" element names: the field when it exists, else the variable by name.
IE_Item IEItemOfElement(const nexa::VValueBag& element, VDBLanguageContext* context);

// Delimiter notation of the document: byte codes in decimal separated by single spaces.
IE_Settings::Bytes4 ParseDelimiterCodes(const nexa::VString& text);
// Whether a settings document's format word names one of the formats.
bool IsImportExportFormatWord(const nexa::VString& word);
// The format a file's extension names, as the user knows it ("dBASE"); null for none.
const char* ImportFormatNamedByExtension(const std::string& path);
// The format code a file's extension names (".txt" delimited text); -1 for none.
int ImportExportFormatOfExtension(const std::string& path);
// The character set a format is written and read in when the settings name none.
const char* DefaultEncodingOfFormat(int format);
nexa::VString DelimiterCodesText(const IE_Settings::Bytes4& bytes);
