#pragma once
// Edits of a built application's resource files (the Macintosh resource-fork layout): an item of
// a string list ('STR#'), a string resource, the bytes of an icon resource ('icns'); and the
// lookups of a package folder's engine, resource and icon files. Results are the build's codes:
// 0, or 72 when the resource file cannot be opened; a missing resource or an index outside the
// list changes nothing.
#include <string>

#include "platform/fundus/VString.h"

// The reference number of the file's resource file (the file itself, else the same name with the
// extension "RSR"), opened for reading and writing; -1 when neither opens.
nexa::sWORD OpenResourceFileOf(const std::string& path, nexa::sWORD permission);

nexa::sLONG SetStringListItem(nexa::sWORD index, nexa::sWORD refNum, nexa::sWORD listID, const nexa::VString& text);
nexa::sLONG SetFileStringListItem(const std::string& path, nexa::sWORD listID, nexa::sWORD index, const nexa::VString& text);
// Replaces or makes (with no name) the resource as a length-prefixed string.
nexa::sLONG SetResourceString(nexa::sWORD refNum, nexa::OsType type, nexa::sWORD id, const nexa::VString& text);
nexa::sLONG SetFileResourceString(const std::string& path, nexa::OsType type, nexa::sWORD id, const nexa::VString& text);
// The source file's bytes into an existing 'icns' resource (never made).
nexa::sLONG CopyFileIntoIconResource(const std::string& source, const std::string& target, nexa::sWORD id);
nexa::sLONG CopyIconFileIntoResource(const std::string& icon, const std::string& target, nexa::sWORD id);

// "N.rsr" of the engine's folder's "Resources" sub-folder, else of its folder; false (the path
// cleared) when neither exists.
bool FindEngineResourceFile(const std::string& engine, std::string& outPath);
// The first file of the folder (in name order) with the extension (any case): 0, or -43.
nexa::sLONG FindFileByExtension(const std::string& folder, std::string& outPath, const std::string& extension);
// The same with the name too: 0 whether found or not; the path is set only when found.
nexa::sLONG FindFileByNameAndExtension(const std::string& folder, std::string& outPath, const std::string& name,
                                       const std::string& extension);
nexa::sLONG FindEngineFile(const std::string& folder, std::string& outPath);
nexa::sLONG FindExeFile(const std::string& folder, std::string& outPath);
nexa::sLONG FindIcoFile(const std::string& folder, std::string& outPath);
nexa::sLONG FindRsrFile(const std::string& folder, std::string& outPath);
nexa::sLONG FindNamedRsrFile(const std::string& folder, const std::string& name, std::string& outPath);
// The owner's write bit set again (this system's read-only attribute); nothing for an empty path.
void ClearReadOnly(const std::string& path);
