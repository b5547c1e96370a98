#pragma once
// The report as one HTML page made from a template. Marked blocks of the template (HTML comments
// such as <!--#QzQRRow--> ... <!--/#QzQRRow-->) describe the title row, a report line and its
// cells; the output fills them line by line and writes the page, in UTF-8, when the run ends.
// Every text taken from the report is escaped, characters outside ASCII as numeric references.
#include <string>

#include "reports/CQR_Output.h"
#include "reports/CQR_ReportLayout.h"

class CQR_HTML_Output : public CQR_FileWritingOutput {
 public:
  // An empty template stands for the default page.
  CQR_HTML_Output(CQR_Document* document, std::string path, nexa::VString htmlTemplate);

  bool BeginOutput() override;
  void EndOutput() override;
  void BeginTitleLine() override { fLine.clear(); }
  QZ_REPORT_LINE_OVERRIDES;
  void EndLine() override;
  nexa::sLONG GetCommandNumber() const override { return kQRHTMLOutputCommand; }
  nexa::sLONG SaveSettings(CIFF_File& file) const override;
  nexa::sLONG LoadSettings(CIFF_File& file) override;

  const nexa::VString& GetTemplate() const { return fTemplate; }
  void SetTemplate(const nexa::VString& text) { fTemplate = text; }
  // The page of the last run, as the file holds it.
  const std::string& GetPage() const { return fPage; }
  // The page used when the report has no template of its own.
  static const char* DefaultTemplate();

 private:
  std::u16string FormatCell(const std::u16string& text, const std::u16string& block, const CQR_FontInfo& font) const;

  nexa::VString fTemplate;
  std::u16string fPageTemplate;  // the template of the run
  std::u16string fRowBlock, fTitleBlock, fTitleCellBlock;
  std::u16string fLine, fTitleHTML, fRowsHTML;
  std::string fPage;
  nexa::sLONG fLineCount = 0;
  bool fLineHasContent = false;
};

// The HTML escaping of report texts: markup characters as entities, a carriage return as "<br>",
// control characters and whatever lies outside ASCII as "&#n;" of the whole code point.
std::u16string EscapeReportHTML(std::u16string_view text);
