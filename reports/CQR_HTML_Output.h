#pragma once
// The report as an HTML file: its titles and lines as a table, put in the template where it says
// "<!--QR-->" (a page of its own without a template).
#include <string>

#include "reports/CQR_FileOutput.h"

constexpr nexa::sLONG kQRHTMLOutputCommand = 2504;

class CQR_HTML_Output : public CQR_FileOutput {
 public:
  CQR_HTML_Output(CQR_Document* document, std::string path, nexa::VString htmlTemplate);
  void EndOutput() override;
  nexa::sLONG GetCommandNumber() const override { return kQRHTMLOutputCommand; }
  const nexa::VString& GetTemplate() const { return fTemplate; }
  void SetTemplate(const nexa::VString& text) { fTemplate = text; }

 private:
  nexa::VString fTemplate;
};
