// The engine of each format, and the engine that reads a file chosen for import: by the file's
// extension first, then by trying the formats' recognisers in a fixed order, delimited text last
// since it reads any file that opens.
#include <memory>
#include <string>

#include "data/IE_Settings.h"
#include "data/DBF_IE.h"
#include "data/DIF_IE.h"
#include "data/QZ_IE.h"
#include "data/SYLK_IE.h"
#include "data/TEXT_IE.h"
#include "data/XML_IE.h"

namespace {

// The engine of the format when it recognises the file, else none.
IE* RecogniseWithFormat(int format, IE_Settings& settings, VDBLanguageContext* context) {
  std::unique_ptr<IE> engine(NewEngineForFormat(format, context, &settings));
  if (!engine) return nullptr;
  if (engine->OpenImportFile() != 0) return nullptr;
  return engine.release();
}

std::string LowerExtensionOf(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = char(std::tolower(uint8_t(c)));
  return extension;
}

}  // namespace

IE* NewEngineForFormat(int format, VDBLanguageContext* context, IE_Settings* settings) {
  switch (format) {
    case kIE_Text: return new TEXT_IE(context, settings);
    case kIE_FixedText: return new FxTEXT_IE(context, settings);
    case kIE_DIF: return new DIF_IE(context, settings);
    case kIE_SYLK: return new SYLK_IE(context, settings);
    case kIE_DBF: return new DBF_IE(context, settings);
    case kIE_Native: return new _QZ_IE(context, settings);
    case kIE_XML: return new XML_IE(context, settings);
    default: return nullptr;
  }
}

IE* IE_Settings::DetectImportFormat(VDBLanguageContext* context, bool keepText) {
  if (fFilePath.IsEmpty()) return nullptr;
  std::string extension = LowerExtensionOf(GetFilePathUTF8());
  // A type the extension names decides alone.
  static const std::pair<const char*, int> kTyped[] = {
      {"qie", kIE_Native}, {"dbf", kIE_DBF}, {"slk", kIE_SYLK}, {"dif", kIE_DIF}, {"xml", kIE_XML}};
  for (const auto& [name, format] : kTyped) {
    if (extension == name) return RecogniseWithFormat(format, *this, context);
  }
  Bytes4 delimiter = fFieldDelimiter;
  if (extension == "txt") {
    if (keepText && fFormat == kIE_Text) return RecogniseWithFormat(kIE_Text, *this, context);
    fReportXMLErrors = false;
    IE* engine = RecogniseWithFormat(kIE_XML, *this, context);
    fReportXMLErrors = true;
    if (!engine) engine = RecogniseWithFormat(kIE_SYLK, *this, context);
    if (!engine) engine = RecogniseWithFormat(kIE_Text, *this, context);
    if (engine) return engine;
    fFieldDelimiter = Bytes4{0, 0, 0, 0};
    if (fFormat == kIE_FixedText) return RecogniseWithFormat(kIE_FixedText, *this, context);
    fFieldDelimiter = delimiter;
    return RecogniseWithFormat(kIE_Text, *this, context);
  }
  for (int format : {kIE_SYLK, kIE_DIF, kIE_DBF, kIE_Native, kIE_XML}) {
    if (IE* engine = RecogniseWithFormat(format, *this, context)) return engine;
  }
  fFieldDelimiter = Bytes4{0, 0, 0, 0};
  if (IE* engine = RecogniseWithFormat(kIE_FixedText, *this, context)) return engine;
  fFieldDelimiter = delimiter;
  return RecogniseWithFormat(kIE_Text, *this, context);
}
