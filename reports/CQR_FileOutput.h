#pragma once
// The report as a text file: a line of column titles, then a line per record, cells separated by
// tabs. The file is written whole when the run ends (a temporary file renamed over the target),
// so a run that fails leaves the old file.
#include <string>

#include "reports/CQR_Output.h"

class CQR_FileOutput : public CQR_Output {
 public:
  CQR_FileOutput(CQR_Document* document, std::string path);

  bool BeginOutput() override;
  void EndOutput() override;
  void PutTitleCell(const nexa::VString* title, const CQR_Column& column, nexa::sLONG kind, bool first,
                    bool last) override;
  void EndTitleLine() override { fText += "\n"; }
  void BeginLine(nexa::sLONG kind) override;
  void PutCell(std::vector<nexa::VString> values, const CQR_Column& column, nexa::sLONG kind,
               bool repeated) override;
  void EndLine() override;
  nexa::sLONG GetCommandNumber() const override { return kQRFileOutputCommand; }
  void GetDestinationName(nexa::VString& out) const override { out = nexa::VString(fPath.c_str()); }

  const std::string& GetPath() const { return fPath; }
  // The text of the last run as the file holds it.
  const std::string& GetText() const { return fText; }

 protected:
  std::string& MutableText() { return fText; }

 private:
  void AddCell(const std::string& cell);

  std::string fPath;
  std::string fText;
  bool fOpen = false;
  bool fLineStart = true;
};
