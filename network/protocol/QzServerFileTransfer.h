#pragma once
// The client's side of the server's file transfers: the list of a folder kind (request 54), a
// download (58, frames until an empty one) and an upload (55, chunks each answered); a small file
// read or written whole (42, 43); files and folders deleted, made, renamed and moved (56, 57,
// 59-63). Paths are relative to the folder of the kind, "/" between their names.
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

// 42: the whole file; 43: the file replaced by the bytes (a negative length sends nothing: error 3
// of 'nexa').
nexa::VError ReadServerFile(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                            const nexa::VString& name, std::vector<char>& outData);
nexa::VError WriteServerFile(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                             const nexa::VString& name, const void* data, nexa::sLONG length);
nexa::VError DeleteServerFile(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                              const nexa::VString& path);
nexa::VError DeleteServerFolder(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                                const nexa::VString& path, bool withContents);
// Its missing parents are made too.
nexa::VError CreateServerFolder(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                                const nexa::VString& path);
nexa::VError RenameServerFolder(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                                const nexa::VString& path, const nexa::VString& newName);
nexa::VError RenameServerFile(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                              const nexa::VString& path, const nexa::VString& newName);
// Into the destination folder (a folder of the same name there goes first).
nexa::VError MoveServerFolder(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                              const nexa::VString& path, const nexa::VString& destination);
nexa::VError MoveServerFile(IQzRequestDatabase* database, VQzConnection* connection, nexa::sLONG kind,
                            const nexa::VString& path, const nexa::VString& destination, bool overwrite);
