#include "plugins/host/PluginFileExtensions.h"

#include <cstring>
#include <string>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VTextConverters.h"

namespace {

std::vector<FileExtensionRecord> gTable;
bool gBuilt = false;

FileExtensionRecord Terminator() {
  FileExtensionRecord r{};
  std::memcpy(r.extension, "???", 3);
  return r;
}

// Mac bytes to the ANSI code page, cut on a character to 32 bytes and a zero.
void ToAnsi(const char* mac, size_t length, char (&out)[33]) {
  std::memset(out, 0, sizeof out);
  nexa::VString text;
  if (!MacStringToVString(mac, nexa::sLONG(length), text)) return;
  nexa::VRefPtr<nexa::VFromUnicodeConverter> ansi = nexa::VRefPtr<nexa::VFromUnicodeConverter>::Adopt(
      nexa::VTextConverters::Get()->RetainFromUnicodeConverter(nexa::VTC_WINDOWS_1252));
  nexa::VSize produced = 0;
  if (!ansi || !ansi->Convert(text.GetCPointer(), text.GetLength(), nullptr, out, sizeof out - 1, &produced)) return;
  out[produced] = 0;
}

}  // namespace

void BuildFileExtensionTable() {
  gTable.assign(1, Terminator());
  gBuilt = true;
}

void AddFileExtensionEntry(uint32_t type, const char (&extension)[3], const char* macDescription) {
  if (!gBuilt) BuildFileExtensionTable();
  if (type == 0) return;
  for (const FileExtensionRecord& r : gTable)
    if (r.type == type) return;  // the first one stays
  FileExtensionRecord record{};
  record.type = type;
  std::memcpy(record.extension, extension, 3);
  ToAnsi(macDescription, macDescription ? strnlen(macDescription, 33) : 0, record.description);
  gTable.back() = record;
  gTable.push_back(Terminator());
}

void AddFileExtensionEntries(const std::vector<nexa::uBYTE>& resource) {
  for (size_t at = 0; at + sizeof(FileExtensionRecord) <= resource.size(); at += sizeof(FileExtensionRecord)) {
    const nexa::uBYTE* r = &resource[at];
    const uint32_t type = uint32_t(r[0]) << 24 | uint32_t(r[1]) << 16 | uint32_t(r[2]) << 8 | r[3];
    char extension[3];
    std::memcpy(extension, r + 4, 3);
    char description[34] = {0};  // a description without its zero stops at the record's end
    std::memcpy(description, r + 7, 33);
    AddFileExtensionEntry(type, extension, description);
  }
}

const FileExtensionRecord* GetFileExtensionTable() {
  if (!gBuilt) BuildFileExtensionTable();
  return gTable.data();
}

bool FindFileExtensionEntry(uint32_t type, char* outExtension, char* outDescription) {
  for (const FileExtensionRecord* r = GetFileExtensionTable(); r->type != 0; ++r) {
    if (r->type != type) continue;
    if (outExtension) {
      std::memcpy(outExtension, r->extension, 3);
      outExtension[3] = 0;
    }
    if (outDescription) {
      std::memcpy(outDescription, r->description, 32);
      outDescription[32] = 0;
    }
    return true;
  }
  return false;
}
