#include "network/protocol/QzServerFileTransfer.h"

#include <algorithm>
#include <functional>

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

namespace {

// One change: the kind, the path, and what the request adds after them.
VError ChangeServerItem(IQzRequestDatabase* database, VQzConnection* connection, sWORD id, sLONG kind,
                        const VString& path, const std::function<void(VStream*)>& rest) {
  VRefPtr<VQzRequest> request = NewRequest(database, connection, id);
  // A change that was never sent was not accepted.
  if (!request) return VE_MEMORY_FULL;
  VStream* body = request->GetRequestStream();
  body->PutLong(kind);
  body->PutString(path);
  if (rest) rest(body);
  return request->SendRequestAndWait();
}

}  // namespace

VError ReadServerFile(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const VString& name,
                      std::vector<char>& outData) {
  outData.clear();
  VRefPtr<VQzRequest> request = NewRequest(database, connection, kQzRequest_ReadFile);
  if (!request) return VE_MEMORY_FULL;
  request->GetRequestStream()->PutString(name);
  request->GetRequestStream()->PutLong(kind);
  VError err = request->SendRequestAndWait();
  if (err != VE_OK) return err;
  VStream* in = request->GetReplyStream();
  sLONG length = 0;
  if (in->GetLong(length) != VE_OK || length < 0 || sLONG8(length) > in->GetRemaining()) return VE_MEMORY_FULL;
  outData.resize(size_t(length));
  if (length > 0 && in->GetData(outData.data(), VSize(length)) != VE_OK) {
    outData.clear();
    return VE_MEMORY_FULL;
  }
  return VE_OK;
}

VError WriteServerFile(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const VString& name,
                       const void* data, sLONG length) {
  if (length < 0) return MakeVError(kCOMPONENT_NEXA, 3);
  VRefPtr<VQzRequest> request = NewRequest(database, connection, kQzRequest_WriteFile);
  if (!request) return VE_MEMORY_FULL;
  VStream* body = request->GetRequestStream();
  body->PutString(name);
  body->PutLong(kind);
  body->PutLong(length);
  if (length > 0) body->PutData(data, VSize(length));
  return request->SendRequestAndWait();
}

VError DeleteServerFile(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const VString& path) {
  return ChangeServerItem(database, connection, kQzRequest_DeleteFile, kind, path, nullptr);
}

VError DeleteServerFolder(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const VString& path,
                          bool withContents) {
  return ChangeServerItem(database, connection, kQzRequest_DeleteFolder, kind, path,
                          [withContents](VStream* body) { body->PutLong(withContents ? 1 : 0); });
}

VError CreateServerFolder(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const VString& path) {
  return ChangeServerItem(database, connection, kQzRequest_CreateFolder, kind, path, nullptr);
}

VError RenameServerFolder(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const VString& path,
                          const VString& newName) {
  return ChangeServerItem(database, connection, kQzRequest_RenameFolder, kind, path,
                          [&newName](VStream* body) { body->PutString(newName); });
}

VError RenameServerFile(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const VString& path,
                        const VString& newName) {
  return ChangeServerItem(database, connection, kQzRequest_RenameFile, kind, path,
                          [&newName](VStream* body) { body->PutString(newName); });
}

VError MoveServerFolder(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const VString& path,
                        const VString& destination) {
  return ChangeServerItem(database, connection, kQzRequest_MoveFolder, kind, path,
                          [&destination](VStream* body) { body->PutString(destination); });
}

VError MoveServerFile(IQzRequestDatabase* database, VQzConnection* connection, sLONG kind, const VString& path,
                      const VString& destination, bool overwrite) {
  // The overwrite flag is 32 bits wide, as the server reads it.
  return ChangeServerItem(database, connection, kQzRequest_MoveFile, kind, path, [&](VStream* body) {
    body->PutString(destination);
    body->PutLong(overwrite ? 1 : 0);
  });
}
