#include "network/protocol/VQzRequest.h"

#include <chrono>
#include <cstring>
#include <new>

#include "network/protocol/QzTransport.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VServerMessageBox.h"
#include "platform/fundus/VByteSwap.h"
#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VMemory.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"
#include "platform/linkwire/IRequestLogger.h"

using namespace nexa;

namespace {

uLONG Swap32(uLONG v) { return __builtin_bswap32(v); }
uWORD Swap16(uWORD v) { return __builtin_bswap16(v); }

// The error stack of the current task as a bag: one "error" element per error.
void SaveErrorStack(VValueBag& bag) {
  VErrorContext* context = VTask::GetCurrent()->GetErrorContext(false);
  if (!context) return;
  for (sLONG i = 0; i < context->GetErrorCount(); ++i) {
    VErrorBase* error = context->GetErrorAt(i);
    if (!error) continue;
    VValueBag* entry = bag.AddElement(VString("error"));
    entry->SetLong(VString("component"), sLONG(ErrorComponent(error->GetError())));
    entry->SetLong(VString("code"), ErrorCode(error->GetError()));
    VString text;
    error->GetErrorDescription(text);
    entry->SetString(VString("text"), text);
  }
}

// An error the server met, described as the server described it (a trigger's refusal names the
// table and the number it answered, which the code alone does not say).
class ServerError final : public VErrorBase {
 public:
  ServerError(VError error, const VString& text) : VErrorBase(error), fText(text) { SetParameter("text", text); }
  void GetErrorDescription(VString& out) const override {
    if (fText.IsEmpty()) VErrorBase::GetErrorDescription(out);
    else out = fText;
  }

 private:
  VString fText;
};

void PushErrorStack(const VValueBag& bag) {
  VErrorContext* context = VTask::GetCurrent()->GetErrorContext(true);
  VIndex count = bag.GetElementsCount(VString("error"));
  for (VIndex i = 1; i <= count; ++i) {
    VRefPtr<VValueBag> entry = VRefPtr<VValueBag>::Adopt(bag.RetainElement(VString("error"), i));
    if (!entry) continue;
    sLONG component = 0, code = 0;
    entry->GetLong(VString("component"), component);
    entry->GetLong(VString("code"), code);
    VString text;
    entry->GetString(VString("text"), text);
    context->PushRetainedError(new ServerError(MakeVError(OsType(component), code), text));
  }
}

}  // namespace

void WriteFrameHeader(char out[6], sWORD word, uLONG length, bool swap) {
  uWORD w = uWORD(word);
  if (swap) {
    w = Swap16(w);
    length = Swap32(length);
  }
  std::memcpy(out, &w, 2);
  std::memcpy(out + 2, &length, 4);
}

void ReadFrameHeader(const char in[6], sWORD& outWord, uLONG& outLength, bool swap) {
  uWORD w;
  std::memcpy(&w, in, 2);
  std::memcpy(&outLength, in + 2, 4);
  if (swap) {
    w = Swap16(w);
    outLength = Swap32(outLength);
  }
  outWord = sWORD(w);
}

// --- Client ---------------------------------------------------------------------------------

VQzRequest* VQzRequest::NewConnectionRequest(IQzRequestDatabase* database, VQzConnection* connection, sWORD id,
                                             bool needsSwap) {
  return new (std::nothrow) VQzRequest(database, connection, id, needsSwap);
}

VQzRequest::VQzRequest(IQzRequestDatabase* database, VQzConnection* connection, sWORD id, bool needsSwap)
    : fConnection(connection), fDatabase(database), fRequestID(id), fNeedsSwap(needsSwap) {
  if (fConnection) fConnection->Retain();
  fRequestStream.SetNeedSwap(needsSwap);
  fRequestStream.OpenWriting();
}

VQzRequest::~VQzRequest() {
  CloseStreams();
  if (fConnection) fConnection->Release();
}

void VQzRequest::CloseStreams() {
  if (fReplyStream.IsReading()) fReplyStream.CloseReading();
  if (fRequestStream.IsWriting()) fRequestStream.CloseWriting();
}

sLONG VQzRequest::GetError() const {
  VError err = fError;
  if (err == 0) err = fSent ? fReplyStream.GetLastError() : fRequestStream.GetLastError();
  if (err == 0) return 0;
  if (ErrorComponent(err) == kCOMPONENT_QZRT) return ErrorCode(err);
  if (err == VE_MEMORY_FULL) return -108;
  return -1;
}

sWORD VQzRequest::WriteRequest() {
  char header[6];
  VSize size = fRequestStream.GetDataSize();
  WriteFrameHeader(header, fRequestID, uLONG(size), fNeedsSwap);
  if (size == 0) return SendBytes(fConnection, header, 6);
  sWORD status = SendBytesPartial(fConnection, header, 6);
  if (status != 0) return status;
  return SendBytes(fConnection, fRequestStream.GetDataPtr(), size);
}

sWORD VQzRequest::ReadReplyHeader(sWORD& outStatus, uLONG& outLength) {
  for (;;) {
    outStatus = 0;
    outLength = 0;
    char header[6];
    sWORD transport = ReceiveBytes(fConnection, header, 6);
    if (transport != 0) return transport;
    ReadFrameHeader(header, outStatus, outLength, fNeedsSwap);
    if (outStatus != kQzReply_ServerMessage) return 0;
    // A server message box ahead of the reply. A length over the maximum is not read: the
    // connection is out of step and fails.
    if (outLength > GetMaxRequestSize()) {
      AbortConnection(fConnection);
      return kQzStatus_ConnectionBroken;
    }
    char* buffer = static_cast<char*>(VMemory::Malloc(std::max<VSize>(outLength, 1)));
    if (!buffer) {
      AbortConnection(fConnection);
      return kQzReply_MemoryFull;
    }
    transport = ReceiveBytes(fConnection, buffer, outLength);
    if (transport == 0) {
      VConstPtrStream stream(buffer, outLength);
      stream.SetNeedSwap(fNeedsSwap);
      stream.OpenReading();
      VRefPtr<VServerMessageBox> box = VRefPtr<VServerMessageBox>::Adopt(ReadServerMessageBox(&stream));
      stream.CloseReading();
      if (box && fDatabase) fDatabase->ReceiveServerMessageBox(box.Get());
    }
    VMemory::Free(buffer);
    if (transport != 0) return transport;
  }
}

sWORD VQzRequest::ReadReplyBody(uLONG length, VPtrStream* stream) {
  if (length == 0) return 0;
  // Refused before allocating: a broken or hostile peer cannot make the client reserve gigabytes.
  if (length > GetMaxRequestSize()) {
    AbortConnection(fConnection);
    return kQzReply_MemoryFull;
  }
  if (stream->OpenWriting() != VE_OK) {
    AbortConnection(fConnection);
    return kQzReply_MemoryFull;
  }
  sWORD status = ReceiveAnnouncedBytes(fConnection, length, [stream](VSize size) {
    return stream->SetSize(sLONG8(size)) == VE_OK ? static_cast<char*>(const_cast<void*>(stream->GetDataPtr())) : nullptr;
  });
  if (status == -108) {
    stream->SetSize(0);
    stream->CloseWriting();
    AbortConnection(fConnection);
    return kQzReply_MemoryFull;
  }
  if (status != 0) stream->SetSize(0);
  stream->CloseWriting();
  if (status == 0) {
    stream->OpenReading();
    stream->SetPos(0);
  }
  return status;
}

VError VQzRequest::ReadReply(VPtrStream* stream, sWORD& outTransport) {
  sWORD status = 0;
  uLONG length = 0;
  outTransport = ReadReplyHeader(status, length);
  if (outTransport == 0) outTransport = ReadReplyBody(length, stream);
  if (outTransport != 0) {
    fReplyStatus = 0;
    return MakeQZRTError(outTransport);
  }
  fReplyStatus = status;
  VError err = 0;
  if (status == kQzReply_ErrorValue || status == kQzReply_ErrorStack) {
    if (stream->IsReading()) {
      stream->SetNeedSwap(fNeedsSwap);
      sLONG8 value = 0;
      if (stream->GetLong8(value) == VE_OK) err = VError(value);
      if (status == kQzReply_ErrorStack && stream->GetRemaining() > 0) {
        VValueBag bag;
        if (bag.ReadFromStream(stream) == VE_OK) PushErrorStack(bag);
      }
      stream->SetNeedSwap(false);
      stream->CloseReading();
    }
  }
  if (err == 0 && status != 0) err = MakeQZRTError(status);
  return err;
}

VError VQzRequest::SendRequestAndWait() {
  fSent = true;
  VError result = fRequestStream.IsWriting() ? fRequestStream.CloseWriting() : fRequestStream.GetLastError();
  sWORD transport = 0;
  auto started = std::chrono::steady_clock::now();
  if (result == VE_OK) {
    transport = WriteRequest();
    if (transport == 0) result = ReadReply(&fReplyStream, transport);
  }
  if (IRequestLogger* logger = GetRequestLogger(); logger && logger->IsEnabled()) {
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    logger->LogRequest(MakeOsType('c', 'l', 'i', 'q'), nullptr, fRequestID, sLONG(fRequestStream.GetDataSize()),
                       sLONG(fReplyStream.GetDataSize()), sLONG(millis.count()));
  }
  if (transport != 0) {
    if (result == VE_OK) result = MakeQZRTError(transport);
    if (fDatabase) fDatabase->ConnectionFailed(result);
  }
  fError = result;
  return result;
}

VError VQzRequest::ReadFurtherReply(VStream* stream) {
  if (!fSent) {
    VTask::GetCurrent()->PushRetainedError(new VErrorBase(VE_UNIMPLEMENTED));
    return VE_UNIMPLEMENTED;
  }
  if (fReplyStream.IsReading()) fReplyStream.CloseReading();
  if (fRequestStream.IsWriting()) fRequestStream.CloseWriting();
  VPtrStream buffer;
  sWORD transport = 0;
  VError err = ReadReply(&buffer, transport);
  if (transport != 0 && fDatabase) fDatabase->ConnectionFailed(err);
  if (transport == 0 && stream && buffer.GetDataSize() > 0) {
    stream->OpenWriting();
    stream->PutData(buffer.GetDataPtr(), buffer.GetDataSize());
    stream->CloseWriting();
    stream->OpenReading();
  }
  return err;
}

bool VQzRequest::ServerVersionAtLeast(uLONG serverVersion, const uLONG* table) {
  if (serverVersion == 0) return false;
  auto exchanged = [](uLONG v) { return (v << 16) | (v >> 16); };
  for (const uLONG* entry = table; entry && *entry; ++entry) {
    if (((*entry >> 8) & 0xFF) == ((serverVersion >> 8) & 0xFF)) return exchanged(serverVersion) >= exchanged(*entry);
  }
  return true;
}

bool VQzRequest::ServerVersionAtLeast(const uLONG* table) const {
  uLONG version = fDatabase ? fDatabase->GetServerVersion() : 0;
  if (version == 0) version = kQzClientVersion;
  return ServerVersionAtLeast(version, table);
}

// --- Server ---------------------------------------------------------------------------------

VQzRequestReply::VQzRequestReply(VQzServer* server, VQzConnection* connection, VQzServerUser* client, void* session,
                                 sWORD id, const void* body, VSize length)
    : fRequestID(id),
      fConnection(connection),
      fClient(client),
      fRequestStream(body, body ? length : 0),
      fServer(server),
      fSession(session) {
  fRequestStream.SetNeedSwap(false);
  fReplyStream.SetNeedSwap(false);
  fRequestStream.OpenReading();
  fReplyStream.OpenWriting();
}

VQzRequestReply::~VQzRequestReply() {
  if (fRequestStream.IsReading()) fRequestStream.CloseReading();
  if (fReplyStream.IsWriting()) fReplyStream.CloseWriting();
}

sWORD VQzRequestReply::ReplyWithData(sWORD status, const void* data, VSize length) {
  char header[6];
  WriteFrameHeader(header, status, uLONG(length), false);
  if (length == 0) return SendBytes(fConnection, header, 6);
  sWORD transport = SendBytesPartial(fConnection, header, 6);
  if (transport != 0) return transport;
  return SendBytes(fConnection, data, length);
}

VError VQzRequestReply::ReplyOk() {
  if (fRequestStream.IsReading()) fRequestStream.CloseReading();
  if (!fReplyStream.IsWriting()) return VE_OK;
  VError closeError = fReplyStream.CloseWriting();
  if (closeError != VE_OK) {
    char header[6];
    WriteFrameHeader(header, kQzReply_ErrorValue, 8, false);
    if (SendBytesPartial(fConnection, header, 6) == 0) {
      sLONG8 value = closeError;
      SendBytes(fConnection, &value, 8);
    }
    return closeError;
  }
  sWORD transport = ReplyWithData(fReplyStatus, fReplyStream.GetDataPtr(), fReplyStream.GetDataSize());
  return transport ? MakeQZRTError(transport) : VE_OK;
}

VError VQzRequestReply::ReplyError(VError error) {
  if (fRequestStream.IsReading()) fRequestStream.CloseReading();
  if (fReplyStream.IsWriting()) fReplyStream.CloseWriting();
  if (error == 0) error = VTask::GetCurrent()->GetLastError();
  if (error == 0) {
    sWORD transport = ReplyWithData(0, nullptr, 0);
    return transport ? MakeQZRTError(transport) : VE_OK;
  }
  VPtrStream stream;
  stream.OpenWriting();
  stream.PutLong8(sLONG8(error));
  if (VTask::GetCurrent()->GetErrorContext(false)) {
    VValueBag bag;
    SaveErrorStack(bag);
    bag.WriteToStream(&stream);
  }
  stream.CloseWriting();
  sWORD transport = ReplyWithData(kQzReply_ErrorStack, stream.GetDataPtr(), stream.GetDataSize());
  return transport ? MakeQZRTError(transport) : VE_OK;
}

VError VQzRequestReply::ReplyOkThenData(sWORD status, const void* data, VSize length) {
  VError err = ReplyOk();
  if (err != VE_OK) return err;
  sWORD transport = ReplyWithData(status, data, length);
  return transport ? MakeQZRTError(transport) : VE_OK;
}
