#include "reports/CQR_FileOutput.h"

#include <algorithm>
#include <filesystem>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VFilePath.h"
#include "reports/CQR_Document.h"

using namespace nexa;

namespace {

// Tabs and line ends inside a value would break the file's columns and lines.
std::string Cell(const VString& value) {
  std::string text = value.ToUTF8();
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return text;
}

}  // namespace

CQR_FileOutput::CQR_FileOutput(CQR_Document* document, std::string path)
    : CQR_Output(document), fPath(std::move(path)) {}

bool CQR_FileOutput::BeginOutput() {
  fText.clear();
  fLineStart = true;
  if (fPath.empty()) {
    fDocument->Stop(VString("The report needs a file to write to."));
    return false;
  }
  fOpen = true;
  return true;
}

void CQR_FileOutput::EndOutput() {
  if (!fOpen) return;
  fOpen = false;
  if (!fDocument->GetContinue() && !fDocument->GetError().IsEmpty()) return;
  std::error_code error;  // a folder that cannot be made fails the write, which says so
  const std::filesystem::path parent = std::filesystem::path(fPath).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  if (VFile(VFilePath(VString(fPath.c_str()))).SetContent(fText.data(), fText.size()) != VE_OK)
    fDocument->Stop(VString(("The report could not be written to " + fPath + ".").c_str()));
}

void CQR_FileOutput::AddCell(const std::string& cell) {
  if (!fLineStart) fText += "\t";
  fText += cell;
  fLineStart = false;
}

void CQR_FileOutput::PutTitleCell(const VString* title, const CQR_Column&, sLONG, bool first, bool) {
  if (first) fLineStart = true;
  AddCell(title ? Cell(*title) : std::string());
}

void CQR_FileOutput::BeginLine(sLONG) { fLineStart = true; }

void CQR_FileOutput::PutCell(std::vector<VString> values, const CQR_Column&, sLONG, bool repeated) {
  std::string cell;
  if (!repeated)
    for (size_t i = 0; i < values.size(); ++i) cell += (i ? " " : "") + Cell(values[i]);
  AddCell(cell);
}

void CQR_FileOutput::EndLine() { fText += "\n"; }
