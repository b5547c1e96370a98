#include "plugins/host/PluginHostFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "database/VQzDatabase.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VChecksumMD5.h"
#include "platform/fundus/VString.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResFile.h"
#include "resources/CPseudoResManager.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/StandardFolder.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr int16_t kFlRefused = -1, kFlNoMemory = -108, kFlFileNotFound = -43, kFlCannotOpen = -38, kFlReadError = -36;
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

// A path answered: in the Unicode text on the Unicode path (malloc'ed units the plug-in frees),
// else as counted Mac text in the name (at most 255 bytes).
void FlAnswerPath(QzHostCallBlock& b, QzHostCallBlockUni* unicode, const std::filesystem::path& path) {
  const VString text{std::string_view(path.string())};
  if (!unicode) {
    VStringToMacString(text, b.name, QZ_HOST_NAME_SIZE);
    return;
  }
  unicode->text = QzUniText{};
  const size_t n = size_t(text.GetLength());
  if (n == 0) return;
  unicode->text.units = static_cast<uint16_t*>(std::malloc(n * 2));
  if (!unicode->text.units) {
    b.error = kFlNoMemory;
    return;
  }
  for (size_t i = 0; i < n; ++i) unicode->text.units[i] = text[sLONG(i)];
  unicode->text.length = unicode->text.capacity = int32_t(n);
}

// 342: a resource file of the platform's format opened as a store, first in the chain: its
// number (the one the resource services take) at param1; the legacy resource chain is not
// opened (-1 at param2).
void FlOpenResourceFile(QzHostCallBlock& b, const VString& path) {
  b.param1 = -1;
  b.param2 = -1;
  VQzDatabase* db = VQzDatabase::GetCurrentDatabase();
  CPseudoResManager* manager = db ? db->GetPseudoResourceManager() : nullptr;
  if (!manager || path.IsEmpty()) {
    b.error = kFlFileNotFound;
    return;
  }
  nexa::sWORD error = 0;
  CPseudoResContainer* container = manager->OpenFileContainer(path.ToUTF8(), &error);
  b.error = container ? 0 : (error ? error : kFlCannotOpen);
  if (container) b.param1 = int16_t(manager->GetStoreNumber(container));
}

// 346: a new resource file; one already there is not taken.
void FlCreateResourceFile(QzHostCallBlock& b, const VString& path) {
  b.param1 = -1;
  b.param2 = -1;
  VQzDatabase* db = VQzDatabase::GetCurrentDatabase();
  CPseudoResManager* manager = db ? db->GetPseudoResourceManager() : nullptr;
  std::error_code ec;
  if (!manager || path.IsEmpty() || std::filesystem::exists(std::filesystem::path(path.ToUTF8()), ec)) return;
  if (CPseudoResFile::CreateFile(path.ToUTF8(), true) != 0) return;
  if (CPseudoResContainer* container = manager->OpenFileContainer(path.ToUTF8()))
    b.param1 = int16_t(manager->GetStoreNumber(container));
}

}  // namespace

bool DispatchFileSelector(int16_t s, QzHostCallBlock* block, QzHostCallBlockUni* unicode, calcblock*) {
  QzHostCallBlock& b = *block;
  switch (s) {
    case 606: b.error = FlDigestOfFile(b, FlPathOf(b, unicode)); return true;
    case 342: FlOpenResourceFile(b, FlPathOf(b, unicode)); return true;
    case 346: FlCreateResourceFile(b, FlPathOf(b, unicode)); return true;
    case 551: {
      // The standard folder of the kind, made when asked and missing; empty when there is none.
      if (!unicode) b.handle = nullptr;
      FlAnswerPath(b, unicode, GetStandardFolder(b.long1, b.long2 != 0, VQzDatabase::GetCurrentDatabase()));
      return true;
    }
    case 335: {
      // The program's executable, in the payload only: no counted string holds a path for sure.
      if (!unicode) {
        b.error = kFlRefused;
        return true;
      }
      std::error_code ec;
      FlAnswerPath(b, unicode, std::filesystem::read_symlink("/proc/self/exe", ec));
      return true;
    }
    case 427: {
      // The language's folder kinds under 'GQZF', else the program's own folder.
      constexpr int32_t kLanguageKinds = 0x47515A46;  // 'GQZF'
      FlAnswerPath(b, unicode,
                   b.long3 == kLanguageKinds ? GetStandardFolder(b.long1, b.long2 == 1, VQzDatabase::GetCurrentDatabase())
                                             : GetProcessFolder(nexa::OsType(0x45584543)));  // 'EXEC'
      return true;
    }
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
