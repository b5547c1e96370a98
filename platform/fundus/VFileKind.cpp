#include "platform/fundus/VFileKind.h"

#include <mutex>

namespace nexa {

namespace {

std::mutex& KindMutex() {
  static std::mutex mutex;
  return mutex;
}

bool SameExtension(const VString& a, const VString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (sLONG i = 0; i < a.GetLength(); ++i) {
    UniChar x = a.GetCPointer()[i], y = b.GetCPointer()[i];
    if (x >= 'A' && x <= 'Z') x = UniChar(x + 32);
    if (y >= 'A' && y <= 'Z') y = UniChar(y + 32);
    if (x != y) return false;
  }
  return true;
}

struct BuiltinKind {
  const char* identifier;
  const char* description;
  const char* osTypes;     // four characters each, one after the other
  const char* extensions;  // separated by ","
};

// The common kinds; the first type and extension of each are preferred.
const BuiltinKind kBuiltinKinds[] = {
    {"public.plain-text", "Text document", "TEXT", "txt,text"},
    {"public.comma-separated-values-text", "Comma-separated values", "CSV ", "csv"},
    {"public.html", "HTML document", "HTML", "html,htm,shtml"},
    {"public.xml", "XML document", "XML ", "xml"},
    {"public.json", "JSON document", "JSON", "json"},
    {"public.rtf", "Rich text document", "RTF ", "rtf"},
    {"com.adobe.pdf", "PDF document", "PDF ", "pdf"},
    {"public.jpeg", "JPEG picture", "JPEG", "jpg,jpeg"},
    {"public.png", "PNG picture", "PNGf", "png"},
    {"com.compuserve.gif", "GIF picture", "GIFf", "gif"},
    {"public.tiff", "TIFF picture", "TIFF", "tif,tiff"},
    {"com.microsoft.bmp", "BMP picture", "BMPf", "bmp"},
    {"public.svg-image", "SVG picture", "svg ", "svg"},
    {"public.zip-archive", "Zip archive", "ZIP ", "zip"},
    {"org.gnu.gnu-zip-archive", "Gzip archive", "GZIP", "gz"},
    {"com.microsoft.word.doc", "Word document", "W8BN", "doc"},
    {"com.microsoft.excel.xls", "Excel workbook", "XLS8", "xls"},
    {"com.qz.structure", "Structure file", "QZDB", "QZB"},
    {"com.qz.data", "Data file", "QZDT", "QZD"},
};

}  // namespace

bool VFileKind::GetPreferredExtension(VString& out) const {
  if (extensions.empty()) return false;
  out = extensions.front();
  return true;
}

bool VFileKind::GetPreferredOsType(OsType& out) const {
  if (osTypes.empty()) return false;
  out = osTypes.front();
  return true;
}

VFileKindManager* VFileKindManager::Get() {
  static VFileKindManager manager;
  return &manager;
}

VFileKindManager::VFileKindManager() {
  for (const BuiltinKind& builtin : kBuiltinKinds) {
    VFileKind kind;
    kind.identifier = VString(builtin.identifier);
    kind.description = VString(builtin.description);
    for (const char* p = builtin.osTypes; p[0] && p[1] && p[2] && p[3]; p += 4)
      kind.osTypes.push_back(MakeOsType(p[0], p[1], p[2], p[3]));
    VString(builtin.extensions).GetSubStrings(u',', kind.extensions);
    fKinds.push_back(kind);
  }
}

bool VFileKindManager::FindKindByOsType(OsType type, VFileKind& out) const {
  std::lock_guard<std::mutex> lock(KindMutex());
  for (const VFileKind& kind : fKinds) {
    for (OsType t : kind.osTypes) {
      if (t == type) {
        out = kind;
        return true;
      }
    }
  }
  return false;
}

bool VFileKindManager::FindKindByExtension(const VString& extension, VFileKind& out) const {
  VString wanted = extension;
  if (wanted.BeginsWith(VString("."))) wanted.Remove(1, 1);
  if (wanted.IsEmpty()) return false;
  std::lock_guard<std::mutex> lock(KindMutex());
  for (const VFileKind& kind : fKinds) {
    for (const VString& e : kind.extensions) {
      if (SameExtension(e, wanted)) {
        out = kind;
        return true;
      }
    }
  }
  return false;
}

bool VFileKindManager::FindKindByIdentifier(const VString& identifier, VFileKind& out) const {
  std::lock_guard<std::mutex> lock(KindMutex());
  for (const VFileKind& kind : fKinds) {
    if (kind.identifier.EqualToStringRaw(identifier)) {
      out = kind;
      return true;
    }
  }
  return false;
}

bool VFileKindManager::RegisterPrivateFileKind(const VString& identifier, const VString& description,
                                               const std::vector<OsType>& osTypes,
                                               const std::vector<VString>& extensions,
                                               const std::vector<VString>&) {
  std::lock_guard<std::mutex> lock(KindMutex());
  for (const VFileKind& kind : fKinds)
    if (kind.identifier.EqualToStringRaw(identifier)) return false;
  VFileKind kind;
  kind.identifier = identifier;
  kind.description = description;
  kind.osTypes = osTypes;
  for (const VString& e : extensions) {
    VString clean = e;
    if (clean.BeginsWith(VString("."))) clean.Remove(1, 1);
    if (!clean.IsEmpty()) kind.extensions.push_back(clean);
  }
  fKinds.push_back(kind);
  return true;
}

bool VFileKindManager::OsTypeFromText(const VString& text, OsType& out) {
  if (text.GetLength() != 4) return false;
  const UniChar* p = text.GetCPointer();
  out = MakeOsType(char(p[0]), char(p[1]), char(p[2]), char(p[3]));
  return true;
}

VString VFileKindManager::OsTypeToText(OsType type) {
  VString text;
  for (int shift = 24; shift >= 0; shift -= 8) text.AppendUniChar(UniChar((type >> shift) & 0xFF));
  return text;
}

}  // namespace nexa
