#pragma once
// What crosses between legacy code and the rest of the program: strings, single values, arrays,
// files and folders, toolbox error codes, the job part of a legacy print record and the user
// of a language process. Results are new objects the caller owns (null: no value).
#include <functional>
#include <vector>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/core/VValue.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VFolder.h"
#include "legacy/toolbox/strings/VString.h"
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VFile.h"
#include "platform/fundus/VFolder.h"
#include "platform/fundus/VValue.h"
#include "platform/vuzorere/MacMemory.h"

// Legacy texts cross with at most this many characters; longer input is cut.
constexpr nexa::sLONG kMaxOldStringLength = 2 * 1024 * 1024;

// Strings. The target is replaced; a legacy string not held in UTF-16 is converted from its
// Mac or ANSI character set first, and into the target's own set on the way back.
void OldStringToVString(const oldbox::VString& source, nexa::VString& target);
void VStringToOldString(const nexa::VString& source, oldbox::VString& target);
struct UniBuffer {
  nexa::sLONG length;
  const nexa::UniChar* units;
};
void UniBufferToOldString(const UniBuffer& source, oldbox::VString& target);

// Single values, by kind; kinds without a counterpart give null. Dates cross as UTC midnights,
// durations as whole seconds truncated toward zero. Pictures have no legacy form yet here. A
// string crosses as a legacy text in UTF-16.
nexa::VValueSingle* LegacyValueToVValue(const oldbox::VValue* value);
oldbox::VValue* VValueToLegacyValue(const nexa::VValueSingle* value, bool forPrinting = false);

// Arrays, elements 1..count in order; append false empties the target first. A null string
// element crosses as an empty text.
void LegacyStringArrayToVArray(const oldbox::VArrayString& source, std::vector<nexa::VString>& target, bool append);
void VArrayToLegacyStringArray(const std::vector<nexa::VString>& source, oldbox::VArrayString& target, bool append);
void LegacyLongArrayToVArray(const oldbox::VArrayLong& source, std::vector<nexa::sLONG>& target, bool append);
void VArrayToLegacyLongArray(const std::vector<nexa::sLONG>& source, oldbox::VArrayLong& target, bool append);
void LegacyWordArrayToVArray(const oldbox::VArrayWord& source, std::vector<nexa::sWORD>& target, bool append);
void VArrayToLegacyWordArray(const std::vector<nexa::sWORD>& source, oldbox::VArrayWord& target, bool append);

// Files and folders; null in, null out. A legacy path names a folder with a trailing "/".
nexa::VFile* LegacyFileToVFile(const oldbox::VFile* file);
nexa::VFolder* LegacyPathToVFolder(const oldbox::VString* path);
oldbox::VFolder* VFolderToLegacyFolder(const nexa::VFolder* folder);

// 0 for no error; the toolbox's stream errors as their legacy numbers; -1 for anything else.
nexa::sLONG ToolboxErrorToLegacyCode(nexa::VError error);

// First page 0, last page 0, one copy, in a legacy print record (a handle of 120 bytes); a
// handle too small for the job part is left alone.
void ResetPrintRecordJob(vuzorere::Handle printRecord);

// The user of a running language process; 0 for no such process or one that ended.
nexa::sLONG GetProcessUserID(nexa::sLONG processNumber);
// Whether that process's user passes the access check; never for a process without a user.
bool IsProcessUserAllowed(const std::function<bool(nexa::sLONG userID)>& checkUserAccess, nexa::sLONG processNumber);
