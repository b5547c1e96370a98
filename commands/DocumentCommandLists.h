#pragma once
// The commands of documents, folders, BLOBs, the clipboard and system information, by family;
// each family's list is kept in its own header so that the families grow apart.
#include "commands/BlobCommandList.h"
#include "commands/DocumentCommandList.h"
#include "commands/FolderCommandList.h"
#include "commands/ClipboardCommandList.h"
#include "commands/SystemInfoCommandList.h"
#include "commands/ScriptTextCommandList.h"
#include "commands/ImportExportCommandList.h"

#define QZ_DOCUMENT_COMMANDS QZ_BLOB_COMMANDS QZ_DOCUMENT_FILE_COMMANDS QZ_FOLDER_COMMANDS \
  QZ_CLIPBOARD_COMMANDS QZ_SYSTEM_INFO_COMMANDS \
  QZ_SCRIPT_TEXT_COMMANDS QZ_IMPORT_EXPORT_COMMANDS
