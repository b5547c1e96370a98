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

std::unique_ptr<CQR_Output> NewReportOutput(CQR_Document* document, sLONG command, const std::string& path) {
  switch (command) {
    case kQRPrinterOutputCommand: return std::make_unique<CQR_Printer_Output>(document);
    case kQRFileOutputCommand: return std::make_unique<CQR_FileOutput>(document, path);
    case kQRTessaraOutputCommand: return std::make_unique<CQR_TessaraOutput>(document);
    case kQRHTMLOutputCommand: return std::make_unique<CQR_HTML_Output>(document, path, VString());
    default: return nullptr;
  }
}

void WriteReportFile(CQR_Document* document, const std::string& path, const std::string& bytes) {
  std::error_code error;  // a folder that cannot be made fails the write, which says so
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, error);
  if (VFile(VFilePath(VString(path.c_str()))).SetContent(bytes.data(), bytes.size()) != VE_OK)
    document->Stop(VString(("The report could not be written to " + path + ".").c_str()));
}
