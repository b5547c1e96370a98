#pragma once
// The engine of one import or export run between a table and a file. It drives a whole export
// (records fetched into a buffer of columns, then written by the format) and a whole import
// (records read by the format into the buffer, then stored), with progress, cancellation, the
// selection saved and restored, and the byte-level reading and writing the formats share. Each
// format is a subclass supplying the virtual operations.
//
// Codes of the reading operations: 0 go on, -39 no more data (also a truncated header), -1 not
// this format. Record counts: 0 unknown, negative an estimate, positive final.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "data/IE_Field.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTextConverters.h"

namespace nexa {
class CDBQzTable;
}
class IE_Settings;
class VDBLanguageContext;
class VDBQzTableProxy;
class VDBTableContext;
class VFormContext;

// Format codes.
enum IEFormat : int {
  kIE_Text = 0,
  kIE_FixedText = 1,
  kIE_DIF = 2,
  kIE_SYLK = 3,
  kIE_DBF = 4,
  kIE_Native = 5,
  kIE_XML = 6,
  kIE_ODBC = 7,
};

// Item of a string list, or the fallback when the list has none.
nexa::VString IEListText(nexa::sLONG list, nexa::sLONG item, const char* fallback);

// Codes of the reading operations.
constexpr nexa::sWORD kIE_EndOfData = -39;
constexpr nexa::sWORD kIE_NotThisFormat = -1;

// Kinds of ReportImportExportError.
enum IEErrorKind : int {
  kIEError_Create = 2,          // the file cannot be created or written
  kIEError_Missing = 6,         // the file is missing or its format not recognised
  kIEError_SettingsFile = 11,   // the settings file could not be written
  kIEError_SettingsVersion = 14,
  kIEError_NoRecordEnd = 15,    // no record delimiter, or a length past the data
  kIEError_CompiledTable = 16,
  kIEError_Value = 18,          // a value does not fit its column (reported, the run goes on)
  kIEError_Described = 255,     // a failure told by the text given
};

// The header, records and trailer a format of its own writes, and the records it skips and
// reads; declared at once in its class.
#define QZ_IE_RECORD_OVERRIDES                \
  bool WriteHeader() override;                \
  bool WriteRecord(nexa::sLONG row) override; \
  bool WriteTrailer() override;               \
  nexa::sWORD SkipRecord() override;          \
  nexa::sWORD ReadRecord() override

class IE : public nexa::VObject {
 public:
  IE(VDBLanguageContext* context, IE_Settings* settings);
  ~IE() override;
  IE(const IE&) = delete;
  IE& operator=(const IE&) = delete;

  virtual bool Export();
  virtual bool Import();
  virtual nexa::sWORD ExportNextRecord();
  virtual nexa::sWORD OpenImportFile();
  virtual nexa::sWORD GuessFieldTypes() { return 0; }
  virtual nexa::sWORD AnalyseImportFile();
  virtual nexa::sWORD PrepareRun();
  virtual int GetFormatCode() const { return kIE_Text; }
  virtual void ReleaseConverters();
  virtual void ComputeBlockMode();
  virtual nexa::CharSet GetSettingsCharSet() const;
  virtual nexa::CharSet GetCharSet();
  virtual bool WriteHeader() { return false; }
  virtual bool WriteRecord(nexa::sLONG row) {
    (void)row;
    return false;
  }
  virtual bool WriteTrailer() { return false; }
  virtual bool WriteEndOfLine();
  virtual bool WriteFieldSeparator();
  virtual bool WriteText(const nexa::VString& text);
  virtual bool WriteBytes(const void* bytes, size_t length);
  virtual nexa::sWORD SkipRecord() { return 0; }
  virtual nexa::sWORD ReadRecord() { return 0; }
  virtual nexa::sWORD SeekRecord(nexa::sLONG n);

  // --- accessors ---------------------------------------------------------------------------
  IE_Settings* GetSettings() const { return fSettings; }
  VDBLanguageContext* GetLanguageContext() const { return fContext; }
  VDBQzTableProxy* GetTableProxy() const;
  VDBTableContext* GetTableContext() const;
  nexa::sLONG GetNextRecord() const { return fNextRecord; }
  nexa::sLONG GetBufferStart() const { return fBufferStart; }
  nexa::sLONG GetRecordCount() const { return fRecordCount; }
  nexa::sLONG GetRecordCountMagnitude() const { return fRecordCount < 0 ? -fRecordCount : fRecordCount; }
  void SetRecordCount(nexa::sLONG count) { fRecordCount = count; }
  void AddOneRecord() { ++fRecordCount; }
  bool IsPreview() const { return fPreview; }
  // Outside a run the buffer is the editor's preview: 50 rows, values kept as their texts.
  void SetPreview(bool preview) { fPreview = preview; }
  nexa::sLONG GetBufferSize() const { return fPreview ? 50 : 200; }
  bool IsBlockMode() const { return fBlockMode; }
  // A form runs per record: its load event before each record is exported, its validation
  // event before each imported record is saved.
  bool IsFormNamed() const;
  VFormContext* GetRunForm() const { return fFormContext.get(); }
  // How many times the buffer was filled during the last import, and the rows of each fill.
  const std::vector<nexa::sLONG>& GetImportFills() const { return fImportFills; }

  // --- character sets ----------------------------------------------------------------------
  void PrepareCharSet();
  // Bytes of a text in the output set; false when it cannot be converted. Characters the set
  // lacks become "?": those of a text to be written (not one only measured) are counted, with
  // the first, and the export ends with the error that says so.
  bool EncodeText(const nexa::VString& text, std::string& out, bool written = true);
  // A text from bytes of the input set; bytes that are not of the set become U+FFFD, counted
  // with the input position of the first (at, when the bytes are the input's from there).
  void DecodeText(const void* bytes, size_t length, nexa::VString& out, size_t at = SIZE_MAX);
  // False after the error when the settings name a character set that has no converter.
  virtual bool CheckCharSet();
  // The width in bytes of one character unit of the run's set (1, 2 or 4).
  int GetCharUnitWidth();
  // A delimiter byte or padding as the bytes of one unit of the run's set.
  void AppendCharUnit(std::string& out, nexa::uLONG code);

  // --- input -------------------------------------------------------------------------------
  bool OpenInputStream();
  nexa::sLONG8 GetPos() const { return nexa::sLONG8(fInputPos); }
  // True when the move failed (past the end).
  bool SetPos(nexa::sLONG8 position);
  nexa::sLONG8 GetInputSize() const { return nexa::sLONG8(fInput.size()); }
  size_t BytesLeft() const { return fInput.size() - fInputPos; }
  bool AtEnd() const { return fInputPos >= fInput.size(); }
  // The end of the data: the records read are the file's count.
  nexa::sWORD EndOfData() {
    fRecordCount = fNextRecord;
    return kIE_EndOfData;
  }
  const std::string& GetInputBytes() const { return fInput; }
  void DetectLineEnding();
  uint8_t GetLineEndingMode() const { return fLineEnding; }
  // One character unit; false past the end.
  bool ReadCharUnit(nexa::uLONG* outCode, int* outWidth);
  void SkipLineFeed();
  // End codes: 0 field delimiter, 1 record delimiter, 2 length limit; false when the data
  // ended before a delimiter.
  bool ScanToDelimiter(nexa::sLONG8* outStart, nexa::sLONG* outLength, nexa::sLONG* outUnits, int* outEndCode,
                       nexa::sLONG maximum, const std::string& fieldDelimiter, const std::string& recordDelimiter);
  bool ReadDelimitedField(nexa::VString& out, int* outEndCode, nexa::sLONG maximum, const std::string& fieldDelimiter,
                          const std::string& recordDelimiter);
  bool ReadPaddedField(nexa::VString& out, int* outEndCode, nexa::sLONG maximum, const std::string& fieldDelimiter,
                       const std::string& recordDelimiter);
  bool ReadLine(nexa::VString& out);
  bool ReadQuotedLine(nexa::VString& out);
  bool ReadString(size_t length, nexa::VString& out);
  bool ReadFixedString(nexa::VString& out, size_t length);
  bool ReadBytes(void* out, size_t length);

  // --- output ------------------------------------------------------------------------------
  bool WriteFixedString(const nexa::VString& text, size_t length, uint8_t padByte);
  bool HasWriteFailed() const { return fWriteFailed; }
  // Overwrites already written bytes at a position of the output (headers completed at the end).
  bool PatchOutput(nexa::sLONG8 position, const void* bytes, size_t length);
  nexa::sLONG8 GetOutputPos() const { return fOutputPos; }

  // Reads the records first to first + count - 1 into the buffer (the preview's or a run's):
  // 0, or the code of the read that ended it.
  nexa::sWORD FillImportBuffer(nexa::sLONG first, nexa::sLONG count);
  // The same for the records an export writes (the preview's rows).
  nexa::sWORD FillExportBuffer(nexa::sLONG first, nexa::sLONG count);

  // --- shared helpers ----------------------------------------------------------------------
  // 1 real, 6 boolean, 11 time, 4 date, else 0 (alpha).
  uint8_t GuessValueType(const nexa::VString& text) const;
  static void GetVersionText(nexa::VString& out);
  void ReportImportExportError(int kind, nexa::VError toolboxError, const nexa::VString* text);
  bool HasErrorBeenRaised() const { return fErrorRaised; }
  // A value of the file that its column could not take as it is (a date that is no date):
  // the run reports how many there were and the first, by record and field, and fails.
  void NoteRefusedValue(nexa::sLONG row, const nexa::VString& field, const nexa::VString& text, const char* what);
  // The import columns, made the columns of a new table's fields or the file's.
  IE_Field* AddImportColumn(uint8_t kind, const nexa::VString& title, nexa::sWORD width);
  IE_FieldList& GetColumns();  // the list of the run's direction

  // Delimiters in effect, up to their first NUL.
  std::string GetFieldDelimiter() const;
  virtual std::string GetRecordDelimiter() const;
  std::string GetEndDelimiter() const;

 protected:
  // The units of a field up to a delimiter or the maximum; padded: two padding characters in a
  // row end it too, the padding that follows included.
  bool ReadFieldUnits(nexa::VString& out, int* outEndCode, nexa::sLONG maximum, const std::string& fieldDelimiter,
                      const std::string& recordDelimiter, bool padded);
  // The same for one-byte units, a field delimiter of one byte and a record delimiter of one or
  // two, without padding: the common case, scanned in place.
  // recordSecond: the second byte of a record delimiter of two (CR LF), -1 for one of one byte.
  bool ReadByteField(nexa::VString& out, int* outEndCode, nexa::sLONG maximum, int fieldByte, int recordByte,
                     int recordSecond);
  // False when the record could not be saved (the database or an error refused it); true when
  // saved or when the form's validation refused it.
  bool StoreImportRecord(nexa::sLONG n);
  // The table "create_table" asks for, one field per column, the columns bound to its fields in
  // order; false after the error when it cannot be made.
  bool CreateImportTable();
  // The engine table whose plain indexes are suspended for the run ("rebuild_indexes"), to be
  // resumed at its end; null when they are kept as records come.
  nexa::VRefPtr<nexa::CDBQzTable> SuspendIndexes(VDBTableContext& table);
  // False when the indexes are still missing after a second try.
  bool ResumeIndexes(nexa::CDBQzTable& engineTable);
  void SaveSelection();
  void RestoreSelection();
  // The form the settings name, loaded for the run when the table has it.
  void CreateRunForm();
  // The new record saved, through the run's form when there is one: its validation may refuse
  // the record (not saved, the run goes on) or fail with an error (not saved, the run fails).
  enum SaveResult { kIE_Saved, kIE_Refused, kIE_NotSaved };
  SaveResult SaveImportedRecord(VDBTableContext& table);
  bool CreateOutput(const std::string& path);
  bool CloseOutput();
  // A write of the output failed: the run has failed, and the first failure's reason is kept.
  void NoteOutputFailure();
  // The output's path and, when the system gave one, the reason it could not be written.
  nexa::VString OutputFailureText() const;
  // Where an export writes: the settings' file, created at the start and closed (kept) at the
  // end; false after the error when it cannot be.
  virtual bool OpenExportOutput();
  virtual bool CloseExportOutput();
  // An import in mode "replace" first deletes the table's records. The records another process
  // holds, or the table's trigger refuses to delete, are left (in "LockedSet"); false after the
  // error naming them and why.
  virtual bool DeleteReplacedRecords(VDBTableContext& table);
  bool DeleteSelectionReportingLeft(VDBTableContext& table);
  void DiscardOutput();
  bool FlushOutput();
  void EmptyBuffer();

  nexa::sLONG8 fDataStart = 0;
  nexa::sLONG fNextRecord = 0;
  nexa::sLONG fBufferStart;
  nexa::sLONG fRecordCount = 0;
  nexa::sLONG fTableRecordCount = 0;
  nexa::sLONG fRowsBuffered = 0;
  uint8_t fLineEnding;
  bool fPreview = true;
  bool fBlockMode = false;
  bool fSelectionSaved = false;
  bool fErrorRaised = false;
  bool fWriteFailed = false;
  // The system's reason for the first failed write of the output (errno), 0 while none failed.
  int fOutputErrno = 0;
  bool fInputOpen = false;
  nexa::CharSet fCharSet = nexa::VTC_UNKNOWN;
  IE_Settings* fSettings;
  VDBLanguageContext* fContext;
  // Bytes of the input that were not of its character set, and where the first was.
  nexa::sLONG8 fInvalidBytes = 0;
  size_t fFirstInvalidAt = SIZE_MAX;
  // Characters written as "?" because the output set lacks them, the record being written (0
  // outside the records) and the first such text with its record.
  nexa::sLONG8 fUnencoded = 0;
  nexa::sLONG fWritingRecord = 0;
  nexa::sLONG fFirstUnencodedRecord = 0;
  nexa::VString fFirstUnencoded;
  // Reports the characters written as "?"; false when there were any.
  bool ReportUnencoded();
  // Values refused by their columns ("dates"), and the first's description.
  nexa::sLONG fRefusedValues = 0;
  std::string fRefusedWhat;
  nexa::VString fFirstRefused;
  // The line number of an input position, counting the file's line ends.
  nexa::sLONG LineOfPosition(size_t at) const;
  // Reports what the reading changed (invalid bytes, refused values); false when it did.
  bool ReportReadChanges();
  nexa::VToUnicodeConverter* fInputConverter = nullptr;
  nexa::VFromUnicodeConverter* fOutputConverter = nullptr;
  std::string fInput;
  size_t fInputPos = 0;
  std::FILE* fOutput = nullptr;
  std::string fOutputPath;
  std::string fOutputTempPath;
  std::string fOutputBuffer;
  nexa::sLONG8 fOutputFlushed = 0;
  nexa::sLONG8 fOutputPos = 0;
  std::vector<nexa::sLONG> fImportFills;
  std::unique_ptr<VFormContext> fFormContext;
};

// The engine of a format; null for a code without one.
IE* NewEngineForFormat(int format, VDBLanguageContext* context, IE_Settings* settings);
