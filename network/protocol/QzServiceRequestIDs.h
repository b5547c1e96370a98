#pragma once
// The ids of the server's services beside the connection requests: remote files, server
// information and commands, client-to-client calls and shutdown.
#include "platform/fundus/Kernel.h"

enum : nexa::sWORD {
  kQzRequest_ClientCount = 40,
  kQzRequest_ProcessCount = 41,
  kQzRequest_ReadFile = 42,
  kQzRequest_WriteFile = 43,
  kQzRequest_GetPluginData = 44,          // long value, word value, word plug-in id; long length, bytes
  kQzRequest_PutPluginData = 45,          // the same, then long size and the bytes; no body
  kQzRequest_SelectJournalFile = 46,
  kQzRequest_RunBackup = 47,              // none; 16-bit result of the backup, once it ended
  kQzRequest_GetBackupSettings = 48,      // byte 1: the settings as text, 0: their stream form
  kQzRequest_SetBackupSettings = 49,      // byte 1 and a path inside the structure's folder: 64-bit
                                          // error; byte 0 and the stream form: status 0, -1 none
  kQzRequest_RestoreInfo = 50,            // none; the time of the last journal integration at open
                                          // (64-bit stamp, 0 none)
  kQzRequest_JournalPath = 51,            // the journal the engine writes now

  kQzRequest_FileExists = 53,
  kQzRequest_ListFiles = 54,
  kQzRequest_UploadFile = 55,
  kQzRequest_DeleteFile = 56,
  kQzRequest_DeleteFolder = 57,
  kQzRequest_DownloadFile = 58,
  kQzRequest_CreateFolder = 59,
  kQzRequest_RenameFolder = 60,
  kQzRequest_RenameFile = 61,
  kQzRequest_MoveFolder = 62,
  kQzRequest_MoveFile = 63,
  kQzRequest_FindProcess = 67,
  kQzRequest_SetProcessVariables = 68,    // database; block: word process, word count, entries
  kQzRequest_GetProcessVariables = 69,    // an entry: byte scope, name (68: and its value)
  kQzRequest_AnnounceStructureChange = 70,  // a structure-change record; relayed to the other clients
  kQzRequest_DatabaseParameter = 71,      // byte set, word table, long selector, long value; long result
  kQzRequest_FlushDatabase = 72,
  kQzRequest_ServerTime = 73,
  kQzRequest_RegisterClient = 74,
  kQzRequest_UnregisterClient = 75,
  kQzRequest_ListRegisteredClients = 76,
  kQzRequest_ExecuteOnClient = 77,
  kQzRequest_FetchClientCall = 78,
  kQzRequest_MonitorData = 84,           // the administration monitor's figures since a version
  kQzRequest_MonitorCommand = 85,        // a monitor command or action
  kQzRequest_UserLock = 86,              // byte take, lock request bag; long status, lock id, [holder], long stamp
  kQzRequest_UserUnlock = 87,            // lock id (a value); long status
  kQzRequest_ResourcesFolderChange = 90,  // a resources-folder change notice; relayed likewise
  kQzRequest_AbortProgress = 93,          // progress UUID (a value), 32-bit action (1: abort)
  kQzRequest_CancelShutdown = 94,
  kQzRequest_Reserved95 = 95,
  kQzRequest_ProgressSnapshot = 96,       // the activities under way as JSON text
  kQzRequest_SQLServerControl = 97,       // the SQL server: QzSQLServerControl.h
};

// Server to client, a frame at most this long; the client's upload chunks are of this size too.
constexpr nexa::VSize kQzFileTransferBuffer = 8142;

// Chunk kinds of an upload, ahead of each chunk in a 6-byte header {16-bit kind, 32-bit length}.
enum : nexa::sWORD {
  kQzUploadChunk_End = -1,
  kQzUploadChunk_DataFork = 1,
  kQzUploadChunk_ResourceFork = 2,
};

// The folder kind a client may read before it logged in: where the client update lies.
constexpr nexa::sLONG kQzClientUpdateFolderKind = 16;

// Toolbox errors of the file requests beside those of Kernel.h.
constexpr nexa::VError VE_FOLDER_KIND_NOT_SERVED = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 5);
constexpr nexa::VError VE_NO_STANDARD_FOLDER = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 650);
constexpr nexa::VError VE_DESTINATION_IS_FOLDER = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 653);
constexpr nexa::VError VE_FILE_REQUEST_FAILED = nexa::MakeVError(nexa::kCOMPONENT_NEXA, 1);

// Server message kinds of the services.
constexpr const char* kQzMessage_ClientCallWaiting = "c2c_notifyHasMethodToExecute";
constexpr const char* kQzMessage_ServerShutdown = "server_shutdown";
