#pragma once
// The report as a delimited text file: one text line per report line (the titles, the records,
// the break lines), cells separated by the field delimiter (a tab) and lines ended by the record
// delimiter (a carriage return, followed by a line feed), unless the process's variables
// FLDdelimit and RECdelimit name others. Each cell carries its first value. A database in
// Unicode mode gets UTF-8 after a byte-order mark, another Windows-1252 ("?" for what it lacks).
#include <string>

#include "reports/CQR_Output.h"

class CQR_FileOutput : public CQR_FileWritingOutput {
 public:
  static constexpr nexa::uBYTE kDefaultFieldDelimiter = '\t', kDefaultRecordDelimiter = '\r';
  CQR_FileOutput(CQR_Document* document, std::string path);

  bool BeginOutput() override;
  void EndOutput() override;
  void BeginTitleLine() override { fFieldWritten = false; }
  void PutTitleCell(const nexa::VString* title, const CQR_Column& column, nexa::sLONG kind, bool first,
                    bool last) override;
  void EndTitleLine() override { EndRecord(); }
  void BeginLine(nexa::sLONG /*kind*/) override { fFieldWritten = false; }
  void PutCell(std::vector<nexa::VString> values, const CQR_Column& column, nexa::sLONG kind,
               bool repeated) override;
  void EndLine() override;
  nexa::sLONG GetCommandNumber() const override { return kQRFileOutputCommand; }
  // The record delimiter, then the field delimiter.
  nexa::sLONG SaveSettings(CIFF_File& file) const override;
  nexa::sLONG LoadSettings(CIFF_File& file) override;

  nexa::uBYTE GetFieldDelimiter() const { return fField; }
  nexa::uBYTE GetRecordDelimiter() const { return fRecord; }
  void SetDelimiters(nexa::uBYTE record, nexa::uBYTE field) {
    fRecord = record;
    fField = field;
  }
  // The bytes of the last run as the file holds them.
  const std::string& GetText() const { return fText; }

 private:
  void PutField(const nexa::VString& text);
  void EndRecord();

  std::string fText;
  bool fUnicode = true;
  bool fFieldWritten = false;
  nexa::sLONG fLinesWritten = 0;
  nexa::uBYTE fField = kDefaultFieldDelimiter, fRecord = kDefaultRecordDelimiter;
};
