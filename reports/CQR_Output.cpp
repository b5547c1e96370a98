#include "reports/CQR_Output.h"

#include <filesystem>

#include "platform/fundus/VFile.h"
#include "platform/fundus/VFilePath.h"
#include "reports/CQR_Document.h"

#include "reports/CQR_FileOutput.h"
#include "reports/CQR_HTML_Output.h"
#include "reports/CQR_Printer_Output.h"
#include "reports/CQR_TessaraOutput.h"

using namespace nexa;

std::unique_ptr<CQR_Output> NewReportOutput(CQR_Document* document, sLONG command, const std::string& path,
                                            const VString& htmlTemplate) {
  switch (command) {
    case kQRPrinterOutputCommand: return std::make_unique<CQR_Printer_Output>(document);
    case kQRFileOutputCommand: return std::make_unique<CQR_FileOutput>(document, path);
    case kQRTessaraOutputCommand: return std::make_unique<CQR_TessaraOutput>(document);
    case kQRHTMLOutputCommand: return std::make_unique<CQR_HTML_Output>(document, path, htmlTemplate);
    default: return nullptr;
  }
}

bool CQR_FileWritingOutput::OpenFile() {
  fOpen = !fPath.empty();
  if (!fOpen) fDocument->Stop(VString("The report needs a file to write to."));
  return fOpen;
}

void CQR_FileWritingOutput::CloseFile(const std::string& bytes) {
  if (!fOpen) return;
  fOpen = false;
  if (!fDocument->GetContinue() && !fDocument->GetError().IsEmpty()) return;
  std::error_code error;  // a folder that cannot be made fails the write, which says so
  const std::filesystem::path parent = std::filesystem::path(fPath).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  if (VFile(VFilePath(VString(fPath.c_str()))).SetContent(bytes.data(), bytes.size()) != VE_OK)
    fDocument->Stop(VString(("The report could not be written to " + fPath + ".").c_str()));
}
