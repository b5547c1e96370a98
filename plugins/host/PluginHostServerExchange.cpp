#include "plugins/host/PluginHostServerExchange.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "database/IQzRemoteEngine.h"
#include "database/VDBBaseContext.h"
#include "database/VQzDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "legacy/compat/MacCharset.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "platform/fundus/VStream.h"
#include "platform/fundus/VString.h"
#include "platform/vuzorere/MacMemory.h"
#include "plugins/host/PluginHostRecords.h"
#include "platform/fundus/VErrorContext.h"

using nexa::sLONG;
using nexa::VError;
using nexa::VStream;
using nexa::VString;

namespace {

constexpr int16_t kSxRefused = -1, kSxNoPath = -108, kSxNoMemory = -108;
// The server's structure folder, where the plug-ins' files live.
constexpr sLONG kSxStructureFolder = 3;

// The toolbox's own errors as the legacy codes a plug-in knows; any other is -1.
int16_t LegacyCode(VError error) {
  if (error == nexa::VE_OK) return 0;
  if (nexa::ErrorComponent(error) != nexa::kCOMPONENT_NEXA) return kSxRefused;
  switch (nexa::ErrorCode(error)) {
    case 5: return -45;
    case 100: return -108;
    case 200: return -39;
    case 401: return -192;
    case 600: return -43;
    case 614: return -37;
    case 650: return -120;
    case 651: return -47;
    case 658: return -34;
    default: return kSxRefused;
  }
}

VString PathOf(const QzHostCallBlock& b, const QzHostCallBlockUni* unicode) {
  VString path;
  if (unicode) {
    for (size_t i = 0; i < 256 && unicode->name[i]; ++i) path.AppendUniChar(unicode->name[i]);
  } else {
    MacStringToVString(b.name + 1, b.name[0], path);
  }
  return path;
}

// The plug-in's data: a QzBlock, as on the local folder; a size in long2 takes that many of its
// bytes, never more than it holds.
bool DataOf(const QzHostCallBlock& b, const char*& data, sLONG& size, int16_t& error) {
  const uint8_t* bytes = nullptr;
  size_t held = 0;
  if (b.long2 < 0 || !ReadPluginBlock(b.handle, bytes, held) || size_t(b.long2) > held ||
      held > size_t(vuzorere::kMaxHandleSize)) {
    error = kSxRefused;
    return false;
  }
  data = reinterpret_cast<const char*>(bytes);
  size = b.long2 > 0 ? b.long2 : sLONG(held);
  return true;
}

// A reply's bytes as a new QzBlock the plug-in frees; none when empty.
bool ReadIntoBlock(VStream* in, QzHostCallBlock& b) {
  const sLONG size = in->GetLong();
  if (in->GetLastError() != nexa::VE_OK || size < 0 || size > in->GetRemaining()) return false;
  if (size == 0) return true;
  std::vector<char> bytes(static_cast<size_t>(size));
  in->GetData(bytes.data(), nexa::VSize(size));
  b.handle = NewPluginBlock(bytes.data(), bytes.size());
  return b.handle != nullptr;
}

void PutKey(VStream* out, const QzHostCallBlock& b) {
  out->PutLong(b.long3);
  out->PutWord(int16_t(b.long4));
  out->PutWord(int16_t(b.long1));
}

// The error of a request: the error the server or the link reported, as its legacy code, else
// the reply's status.
int16_t RequestError(VError error, nexa::sWORD status) { return error != nexa::VE_OK ? LegacyCode(error) : int16_t(status); }

}  // namespace

void ExchangeWithServer(IQzRemoteEngine& server, int16_t selector, QzHostCallBlock& b,
                        const QzHostCallBlockUni* unicode) {
  nexa::sWORD status = 0;
  // The server's errors come back with their stack: the block's error field says them, and the
  // calling method goes on.
  nexa::StErrorContextInstaller answered(false, true);
  // The request carries the plug-in's id in a word: cut to it, a wider id would name another
  // plug-in.
  if ((selector == 102 || selector == 103) && (b.long1 < INT16_MIN || b.long1 > INT16_MAX)) {
    if (selector == 102) b.handle = nullptr;
    b.error = kSxRefused;
    return;
  }
  switch (selector) {
    case 100: {
      b.handle = nullptr;
      b.long3 = b.long4 = 0;
      const VString path = PathOf(b, unicode);
      if (path.IsEmpty()) {
        b.error = kSxNoPath;
        return;
      }
      bool read = true;
      const VError error = server.Request(
          kQzRequest_ReadFile,
          [&](VStream* out) {
            out->PutString(path);
            out->PutLong(kSxStructureFolder);
          },
          [&](VStream* in) { read = ReadIntoBlock(in, b); }, &status);
      b.error = RequestError(error, status);
      if (b.error == 0 && !read) b.error = kSxNoMemory;
      return;
    }
    case 101: {
      const VString path = PathOf(b, unicode);
      const char* data = nullptr;
      sLONG size = 0;
      if (path.IsEmpty()) {
        b.error = kSxNoPath;
        return;
      }
      if (!DataOf(b, data, size, b.error)) return;
      const VError error = server.Request(
          kQzRequest_WriteFile,
          [&](VStream* out) {
            out->PutString(path);
            out->PutLong(kSxStructureFolder);
            out->PutLong(size);
            if (size > 0) out->PutData(data, nexa::VSize(size));
          },
          nullptr, &status);
      b.error = RequestError(error, status);
      return;
    }
    case 127: {
      const VString name = PathOf(b, unicode);
      uint8_t answer = 0;
      const VError error = server.Request(
          kQzRequest_FileExists, [&](VStream* out) { out->PutString(name); },
          [&](VStream* in) { answer = in->GetByte(); }, &status);
      b.error = RequestError(error, status);
      b.long1 = b.error == 0 && answer ? 1 : 0;
      b.flag = uint8_t(b.long1);
      return;
    }
    case 102: {
      b.handle = nullptr;
      bool read = true;
      const VError error = server.Request(
          kQzRequest_GetPluginData, [&](VStream* out) { PutKey(out, b); },
          [&](VStream* in) { read = ReadIntoBlock(in, b); }, &status);
      b.error = RequestError(error, status);
      if (b.error == 0 && !read) b.error = kSxNoMemory;
      return;
    }
    case 103: {
      const char* data = nullptr;
      sLONG size = 0;
      if (!DataOf(b, data, size, b.error)) return;
      const VError error = server.Request(
          kQzRequest_PutPluginData,
          [&](VStream* out) {
            PutKey(out, b);
            out->PutLong(size);
            if (size > 0) out->PutData(data, nexa::VSize(size));
          },
          nullptr, &status);
      b.error = RequestError(error, status);
      return;
    }
    default: b.error = kSxRefused; return;
  }
}

bool DispatchServerExchangeSelector(int16_t s, QzHostCallBlock& b, const QzHostCallBlockUni* unicode, calcblock* calc) {
  if (s != 100 && s != 101 && s != 102 && s != 103 && s != 127) return false;
  VDBLanguageContext* context = calc ? calc->GetLanguageContext() : nullptr;
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  IQzRemoteEngine* server = base ? base->GetRemoteEngine() : nullptr;
  if (!server) {
    // A client's call from no process (a plug-in's own thread) has no link to the server: the
    // local folder would answer for a folder that is not the one asked.
    const VQzDatabase* current = VQzDatabase::GetCurrentDatabase();
    if ((s == 101 || s == 127) && !(current && current->IsClientOfServer())) return false;
    b.error = kSxRefused;
    b.flag = 0;
    b.long1 = 0;
    return true;
  }
  ExchangeWithServer(*server, s, b, unicode);
  return true;
}
