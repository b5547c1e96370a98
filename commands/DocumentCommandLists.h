#pragma once
// The commands of documents, folders, BLOBs, the clipboard and system information, by family;
// each family's list is kept in its own header so that the families grow apart.
#include "commands/BlobCommandList.h"
#include "commands/DocumentCommandList.h"

#define QZ_DOCUMENT_COMMANDS QZ_BLOB_COMMANDS QZ_DOCUMENT_FILE_COMMANDS
