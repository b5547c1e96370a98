// The engine of each format, and the engine that reads a file chosen for import: by the file's
// extension first, then by trying the formats' recognisers in a fixed order, delimited text last
// since it reads any file that opens.
#include <cstdlib>
#include <memory>
#include <string>

#include "data/IE_Settings.h"
#include "data/ImportExportChoices.h"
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

const char* ImportFormatNamedByExtension(const std::string& path) {
  static const std::pair<const char*, const char*> kNamed[] = {
      {"qie", "a transfer file"}, {"dbf", "dBASE"}, {"slk", "SYLK"}, {"dif", "DIF"}, {"xml", "XML"}};
  const std::string extension = LowerExtensionOf(path);
  for (const auto& [name, format] : kNamed)
    if (extension == name) return format;
  return nullptr;
}

int ImportExportFormatOfExtension(const std::string& path) {
  static const std::pair<const char*, int> kTyped[] = {{"qie", kIE_Native}, {"dbf", kIE_DBF}, {"slk", kIE_SYLK},
                                                       {"dif", kIE_DIF},    {"xml", kIE_XML}, {"txt", kIE_Text}};
  const std::string extension = LowerExtensionOf(path);
  for (const auto& [name, format] : kTyped)
    if (extension == name) return format;
  return -1;
}

IE* IE_Settings::DetectImportFormat(VDBLanguageContext* context, bool keepText) {
  if (fFilePath.IsEmpty()) return nullptr;
  std::string extension = LowerExtensionOf(GetFilePathUTF8());
  // A type the extension names decides alone.
  if (const int format = ImportExportFormatOfExtension(GetFilePathUTF8()); format >= 0 && format != kIE_Text) {
    fXMLExpected = format == kIE_XML;
    IE* engine = RecogniseWithFormat(format, *this, context);
    fXMLExpected = false;
    return engine;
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

// --- what the dialogs offer ------------------------------------------------------------------

bool PlatformOffered(bool isExport, int format, uint8_t platform) {
  switch (format) {
    case kIE_Text:
    case kIE_FixedText: return platform <= kIEPlatformCustom;
    case kIE_DIF:
    case kIE_SYLK:
      return isExport ? platform < kIEPlatformCustom : platform >= kIEPlatformMac && platform <= kIEPlatformUnix;
    case kIE_XML: return isExport ? platform < kIEPlatformCustom : platform == kIEPlatformAutomatic;
    case kIE_DBF:
    case kIE_Native:
    case kIE_ODBC: return platform == kIEPlatformAutomatic;
    default: return platform >= kIEPlatformMac && platform <= kIEPlatformCustom;
  }
}

void EncodingOffered(bool isExport, int format, bool* outShown, bool* outEnabled) {
  bool shown = true, enabled = true;
  if (format == kIE_DIF || format == kIE_DBF) {
    enabled = false;
  } else if (format == kIE_Native || format == kIE_ODBC) {
    shown = enabled = false;
  } else if (format == kIE_XML && !isExport) {
    shown = enabled = false;
  }
  if (outShown) *outShown = shown;
  if (outEnabled) *outEnabled = enabled;
}

uint8_t LineEndCodeOf(const IE_Settings::Bytes4& d) {
  if (d[0] == 13 && d[1] == 0) return kIEPlatformMac;
  if (d[0] == 13 && d[1] == 10 && d[2] == 0) return kIEPlatformWindows;
  if (d[0] == 10 && d[1] == 0) return kIEPlatformUnix;
  return kIEPlatformCustom;
}

IE_Settings::Bytes4 LineEndBytes(uint8_t platform, const IE_Settings::Bytes4& current) {
  switch (platform) {
    case kIEPlatformMac: return {13, 0, 0, 0};
    case kIEPlatformUnix: return {10, 0, 0, 0};
    case kIEPlatformCustom: return current;
    default: return {13, 10, 0, 0};
  }
}

IENotation NotationOfCharDisplay(uint8_t charDisplay) {
  switch (charDisplay) {
    case 1: return kIENotationDecimal;
    case 3: return kIENotationHexadecimal;
    default: return kIENotationCharacters;
  }
}

uint8_t CharDisplayOfNotation(IENotation notation) {
  switch (notation) {
    case kIENotationDecimal: return 1;
    case kIENotationHexadecimal: return 3;
    default: return 2;
  }
}

nexa::VString FormatCharCodes(const IE_Settings::Bytes4& bytes, IENotation notation) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (b == 0) break;
    if (notation == kIENotationCharacters) {
      out += char(b);
      continue;
    }
    if (!out.empty()) out += '/';
    if (notation == kIENotationDecimal) {
      out += std::to_string(b);
    } else {
      // Hexadecimal shows the upper-case form of a letter.
      const uint8_t c = b >= 'a' && b <= 'z' ? uint8_t(b - 32) : b;
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (notation != kIENotationCharacters) return nexa::VString(out);
  // Characters stand for themselves: one unit per byte, not UTF-8.
  nexa::VString text;
  for (char c : out) text.AppendUniChar(nexa::UniChar(uint8_t(c)));
  return text;
}

IE_Settings::Bytes4 ParseCharCodes(const nexa::VString& text, IENotation notation) {
  IE_Settings::Bytes4 bytes{0, 0, 0, 0};
  size_t kept = 0;
  const nexa::sLONG length = text.GetLength();
  if (length == 0) return bytes;
  if (notation == kIENotationCharacters) {
    // Shown unchanged, read back unchanged: "/" is a character like any other here.
    for (nexa::sLONG i = 0; i < length && kept < 3; ++i) bytes[kept++] = uint8_t(text[i] & 0xFF);
    return bytes;
  }
  nexa::sLONG start = 0;
  while (start <= length && kept < 3) {
    nexa::sLONG end = start;
    while (end < length && text[end] != u'/') ++end;
    uint32_t value = 0;
    bool any = end > start;
    if (notation == kIENotationDecimal) {
      std::string digits;
      for (nexa::sLONG i = start; i < end; ++i) digits += char(text[i] & 0x7F);
      value = uint32_t(std::strtol(digits.c_str(), nullptr, 10));
    } else {
      for (nexa::sLONG i = start; i < end; ++i) {
        const nexa::UniChar c = text[i];
        uint32_t digit = 0;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        value = (value << 4) | digit;
      }
    }
    if (any) bytes[kept++] = uint8_t(value & 0xFF);
    start = end + 1;
  }
  return bytes;
}
