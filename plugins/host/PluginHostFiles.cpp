#include "plugins/host/PluginHostFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VChecksumMD5.h"
#include "platform/fundus/VString.h"
#include "runtime/QzProcessAPI.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kFlNoMemory = -108, kFlFileNotFound = -43, kFlCannotOpen = -38, kFlReadError = -36;
constexpr size_t kFlDigestChunk = 32768;

// The path of a call: the Unicode text on the Unicode path when it has one, else the counted
// Mac text of the name.
VString FlPathOf(const QzHostCallBlock& b, const QzHostCallBlockUni* unicode) {
  VString path;
  if (unicode && unicode->text.units && unicode->text.length > 0) {
    for (int32_t i = 0; i < unicode->text.length && i < 32000; ++i) path.AppendUniChar(unicode->text.units[i]);
  } else {
    MacStringToVString(b.name + 1, b.name[0], path);
  }
  return path;
}

// 606: the digest as 32 lower-case hexadecimal digits and a zero byte in the name; on any error
// the name is left as it was.
int16_t FlDigestOfFile(QzHostCallBlock& b, const VString& path) {
  struct Closer {
    void operator()(FILE* f) const { std::fclose(f); }
  };
  const std::string native = path.ToUTF8();
  std::error_code ec;
  if (native.empty() || std::filesystem::is_directory(native, ec)) return kFlCannotOpen;
  std::unique_ptr<FILE, Closer> file(std::fopen(native.c_str(), "rb"));
  if (!file) return errno == ENOENT || errno == ENOTDIR ? kFlFileNotFound : kFlCannotOpen;
  std::vector<uint8_t> chunk;
  try {
    chunk.resize(kFlDigestChunk);
  } catch (const std::bad_alloc&) {
    return kFlNoMemory;
  }
  nexa::VChecksumMD5 md5;
  for (;;) {
    const size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
    if (n > 0) md5.Update(chunk.data(), nexa::VSize(n));
    if (n < chunk.size()) {
      if (std::ferror(file.get())) return kFlReadError;
      break;
    }
    YieldToSchedulerIfDue();
  }
  nexa::VChecksumMD5::Digest digest{};
  md5.GetChecksum(digest);
  static constexpr char kDigits[] = "0123456789abcdef";
  for (size_t i = 0; i < digest.size(); ++i) {
    b.name[2 * i] = uint8_t(kDigits[digest[i] >> 4]);
    b.name[2 * i + 1] = uint8_t(kDigits[digest[i] & 0xF]);
  }
  b.name[32] = 0;
  return 0;
}

}  // namespace

bool DispatchFileSelector(int16_t s, QzHostCallBlock* block, const QzHostCallBlockUni* unicode, calcblock*) {
  QzHostCallBlock& b = *block;
  switch (s) {
    case 606: b.error = FlDigestOfFile(b, FlPathOf(b, unicode)); return true;
    case 115: {
      // The structure file's name; empty without one.
      VQzDatabase* db = VQzDatabase::GetCurrentDatabase();
      const VString file = db ? db->GetStructureFile() : VString();
      const std::string name = file.IsEmpty() ? std::string() : std::filesystem::path(file.ToUTF8()).filename().string();
      VStringToMacString(VString(std::string_view(name)), b.name, QZ_HOST_NAME_SIZE);
      b.long1 = 0;
      return true;
    }
    default: return false;
  }
}
