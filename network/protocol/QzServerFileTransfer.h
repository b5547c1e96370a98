#pragma once
// The client's side of the server's file transfers: the list of a folder kind (request 54), a
// download (58, frames until an empty one) and an upload (55, chunks each answered).
#include <vector>

#include "network/protocol/VRemoteFileInfo.h"
#include "platform/fundus/VString.h"

class IQzRequestDatabase;
class VQzConnection;

nexa::VError RequestServerFileList(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                                   std::vector<VRemoteFileInfo>& outFiles);
// The data of the file at the path inside the folder kind.
nexa::VError DownloadServerFile(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                                const nexa::VString& path, std::vector<char>& outData);
// The bytes become the file at the path inside the folder kind, whole or not at all.
nexa::VError UploadServerFile(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                              const nexa::VString& path, const void* data, nexa::VSize size,
                              nexa::VSize chunkSize = 8142);
