#pragma once
// Making what was written survive a crash: a file's bytes reach the disk only once it is synced,
// and a new name (a created or renamed file) only once the folder holding it is.
#include <string>
#include <system_error>

// The file's bytes, or a folder's names, made durable; false when they cannot be (an empty path
// is the current folder).
bool SyncPath(const std::string& path);
// The folder that holds `path`.
bool SyncParentFolder(const std::string& path);
// A folder with everything under it (or a single file).
bool SyncTree(const std::string& path);
// A copy whose bytes are durable before it is answered; on failure no file is left at `to`, and
// *outError (when given) says why.
bool CopyFileDurably(const std::string& from, const std::string& to, std::error_code* outError = nullptr);
