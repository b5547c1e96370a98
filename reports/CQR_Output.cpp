#include "reports/CQR_Output.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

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

nexa::VString ExpandBandText(const nexa::VString& text, nexa::sLONG page) {
  const std::string in = text.ToUTF8();
  std::string out;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  for (size_t i = 0; i < in.size(); ++i) {
    const char next = i + 1 < in.size() ? char(std::tolower(static_cast<unsigned char>(in[i + 1]))) : 0;
    if (in[i] == '#' && (next == 'p' || next == 'd' || next == 'h')) {
      if (next == 'p')
        std::snprintf(buffer, sizeof buffer, "%d", int(page));
      else if (next == 'd')
        std::strftime(buffer, sizeof buffer, "%d/%m/%Y", &local);
      else
        std::strftime(buffer, sizeof buffer, "%H:%M:%S", &local);
      out += buffer;
      ++i;
    } else {
      out += in[i];
    }
  }
  return nexa::VString(out.c_str());
}
