#include "network/protocol/QzServerFileTransfer.h"

#include <algorithm>

#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/QzTransport.h"
#include "network/protocol/VQzRequest.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTime.h"

using namespace nexa;

namespace {

VRefPtr<VQzRequest> NewRequest(IQzRequestDatabase* database, VQzConnection* connection, sWORD id) {
  return VRefPtr<VQzRequest>::Adopt(VQzRequest::NewConnectionRequest(database, connection, id, false));
}

}  // namespace

VError RequestServerFileList(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind,
                             std::vector<VRemoteFileInfo>& outFiles) {
  outFiles.clear();
  VRefPtr<VQzRequest> request = NewRequest(database, connection, kQzRequest_ListFiles);
  if (!request) return VE_MEMORY_FULL;
  request->GetRequestStream()->PutLong(kind);
  VError err = request->SendRequestAndWait();
  VStream* in = request->GetReplyStream();
  while (err == VE_OK) {
    VRemoteFileInfo info;
    err = info.ReadFromStream(in);
    if (err != VE_OK || info.fName.IsEmpty()) break;
    outFiles.push_back(info);
  }
  return err;
}

VError DownloadServerFile(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const VString& path,
                          std::vector<char>& outData) {
  outData.clear();
  VRefPtr<VQzRequest> request = NewRequest(database, connection, kQzRequest_DownloadFile);
  if (!request) return VE_MEMORY_FULL;
  VStream* body = request->GetRequestStream();
  body->PutLong(kind);
  body->PutString(path);
  body->PutByte(0);
  VError err = request->SendRequestAndWait();
  if (err != VE_OK) return err;
  sLONG8 size = 0;
  if (request->GetReplyStream()->GetLong8(size) != VE_OK || size < 0) return VE_STREAM_BAD_DATA;
  // Kept only as far as the announced size: a server cannot make the client take more. Memory
  // follows the frames that arrive, not the size announced.
  if (uLONG8(size) > GetMaxRequestSize()) return VE_MEMORY_FULL;
  outData.reserve(std::min<size_t>(size_t(size), kQzReceiveStep));
  for (;;) {
    VPtrStream frame;
    err = request->ReadFurtherReply(&frame);
    if (err != VE_OK) break;
    VSize length = frame.GetDataSize();
    if (length == 0) break;  // the end frame
    if (sLONG8(outData.size() + length) > size) {
      err = VE_STREAM_BAD_DATA;
      break;
    }
    const char* bytes = static_cast<const char*>(frame.GetDataPtr());
    outData.insert(outData.end(), bytes, bytes + length);
  }
  if (err == VE_OK && sLONG8(outData.size()) != size) err = VE_STREAM_BAD_DATA;
  if (err != VE_OK) outData.clear();
  return err;
}

VError UploadServerFile(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const VString& path,
                        const void* data, VSize size, VSize chunkSize) {
  VRefPtr<VQzRequest> request = NewRequest(database, connection, kQzRequest_UploadFile);
  if (!request || chunkSize == 0) return VE_MEMORY_FULL;
  VStream* body = request->GetRequestStream();
  VTime now;
  VTime::Now(now);
  body->PutLong(kind);
  body->PutString(path);
  body->PutLong(0);
  body->PutValue(now);
  body->PutValue(now);
  body->PutLong8(sLONG8(size));
  body->PutLong8(0);
  body->PutLong(sLONG(chunkSize));
  VError err = request->SendRequestAndWait();  // the ready reply
  const char* bytes = static_cast<const char*>(data);
  VSize sent = 0;
  do {
    if (err != VE_OK) break;
    VSize length = std::min(chunkSize, size - sent);
    if (length > 0) {
      char header[6];
      WriteFrameHeader(header, kQzUploadChunk_DataFork, uLONG(length), false);
      sWORD status = SendBytesPartial(connection, header, 6);
      if (status == 0) status = SendBytes(connection, bytes + sent, length);
      if (status != 0) return MakeQZRTError(status);
      sent += length;
    }
    // An acknowledgement while bytes remain, else the final answer.
    err = request->ReadFurtherReply(nullptr);
  } while (sent < size);
  return err;
}
