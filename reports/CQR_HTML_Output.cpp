#include "reports/CQR_HTML_Output.h"

#include <sstream>

#include "reports/CQR_Document.h"

using namespace nexa;

namespace {

std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

CQR_HTML_Output::CQR_HTML_Output(CQR_Document* document, std::string path, VString htmlTemplate)
    : CQR_FileOutput(document, std::move(path)), fTemplate(std::move(htmlTemplate)) {}

void CQR_HTML_Output::EndOutput() {
  // The lines the text output made, a row each; the first holds the titles.
  std::istringstream lines(MutableText());
  std::string line, table = "<table>\n";
  bool titles = true;
  while (std::getline(lines, line)) {
    table += "<tr>";
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t'))
      table += (titles ? "<th>" : "<td>") + HtmlEscaped(cell) + (titles ? "</th>" : "</td>");
    table += "</tr>\n";
    titles = false;
  }
  table += "</table>\n";
  std::string page = fTemplate.ToUTF8();
  const std::string mark = "<!--QR-->";
  const size_t at = page.find(mark);
  if (at != std::string::npos)
    page.replace(at, mark.size(), table);
  else
    page = "<!DOCTYPE html>\n<html><body>\n" + table + "</body></html>\n";
  MutableText() = page;
  CQR_FileOutput::EndOutput();
}
