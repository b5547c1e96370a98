#pragma once
// Delimited text (records separated by a record delimiter, fields by a field delimiter) and
// fixed-length text (every field a fixed width filled with a padding character).
#include "data/IE.h"

class TEXT_IE : public IE {
 public:
  using IE::IE;
  nexa::sWORD OpenImportFile() override;
  nexa::sWORD AnalyseImportFile() override;
  int GetFormatCode() const override { return kIE_Text; }
  void ReleaseConverters() override;
  nexa::CharSet GetCharSet() override;
  bool WriteHeader() override;
  bool WriteRecord(nexa::sLONG row) override;
  bool WriteTrailer() override;
  bool WriteText(const nexa::VString& text) override;
  nexa::sWORD SkipRecord() override;
  nexa::sWORD ReadRecord() override;
  // Occurrences of the field and record delimiters in the bytes become spaces; CR and LF too
  // when they end records, so a value never ends a record early.
  void MaskDelimiters(std::string& bytes);

 protected:
  // The delimiters as units of the run's character set.
  std::string EncodedDelimiter(const std::string& delimiter);
  bool WriteDelimiter(const std::string& delimiter);
  bool SkipThroughDelimiter(const std::string& delimiter);
  // The title line and the line of column titles, as the settings ask; each title through
  // WriteColumnTitle with its column's width (8 for the line numbers).
  bool WriteTitleLines();
  virtual bool WriteColumnTitle(const nexa::VString& text, nexa::sLONG width);
  void ReviseEstimate();
  // The byte-order mark at the start of the input: its character set and the data start.
  void DetectMark();

  nexa::sLONG8 fMarkStart = 0;
  nexa::CharSet fMarkCharSet = nexa::VTC_UNKNOWN;
  bool fMarkSeen = false;
  bool fMarkChecked = false;
  bool fExtraReported = false;  // a record with values past the columns
};

class FxTEXT_IE : public TEXT_IE {
 public:
  using TEXT_IE::TEXT_IE;
  nexa::sWORD OpenImportFile() override;
  nexa::sWORD GuessFieldTypes() override;
  nexa::sWORD AnalyseImportFile() override;
  int GetFormatCode() const override { return kIE_FixedText; }
  bool WriteHeader() override;
  bool WriteRecord(nexa::sLONG row) override;
  nexa::sWORD ReadRecord() override;
  // The text in the width's units, padded; a text that does not fit is cut when mayCut, else
  // written as stars, and false.
  bool WritePaddedText(const nexa::VString& text, nexa::sLONG width, uint8_t padByte, bool mayCut = true);
  // The settings name this format for the file: a control character (a tab in a text) is then
  // a value's, as the export wrote it, not a sign that the file is of another format.
  void SetFormatNamed(bool named) { fFormatNamed = named; }

 protected:
  bool WriteColumnTitle(const nexa::VString& text, nexa::sLONG width) override;
  // The units of the file's character set the text takes.
  nexa::sLONG UnitsOf(const nexa::VString& text);

 private:
  nexa::sLONG fReferenceLineLength = 0;
  bool fFormatNamed = false;
};
