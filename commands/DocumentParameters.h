#pragma once
// Paths, documents, character sets and line endings given to the document and folder commands.
//
// A path text may separate its parts with "\" or "/" (the first is turned into the second as the
// text comes in). A text that starts with "/" is a full path; any other (one that starts with
// "\" included) is taken from the folder of the database's structure file. A path that ends with
// a separator names a folder.
#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VFilePath.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VTextConverters.h"

namespace nexa {
class VFile;
class VFileDesc;
class VFolder;
}  // namespace nexa

// File error messages (list 91) and the system's file error codes.
enum : nexa::sLONG {
  kFileMsgOpen = 56,
  kFileMsgRead = 75,
  kFileMsgWrite = 76,
  kFileMsgCreateFolder = 103,
  kFileMsgMissing = 104,
  kFileMsgMove = 109,
  kFileMsgCopyOrDelete = 110,
};
enum : nexa::sWORD {
  kFileErrNoSuchVolume = -35,
  kFileErrBadName = -37,
  kFileErrNotFound = -43,
  kFileErrBusy = -47,
  kFileErrDuplicate = -48,
  kFileErrGeneric = -36,
};

// "\" becomes "/".
nexa::VString NormalizePathText(const nexa::VString& text);
bool IsRelativePath(const nexa::VString& text);
// The last part of a path: a file name with its extension, or a folder name.
nexa::VString GetPathName(const nexa::VFilePath& path);
// The folder of the calling database's structure file; empty when there is none.
nexa::VFilePath GetDatabaseFolderPath(const CommandCall& call);
// The path a text designates; false (and an empty path) for an empty text, or a relative one
// without a database folder.
bool ResolvePath(const CommandCall& call, const nexa::VString& text, nexa::VFilePath& out);
// The existing file or folder a text names, the folder first when both could be meant; false
// when neither exists.
bool ResolveFileOrFolder(const CommandCall& call, const nexa::VString& text, nexa::VRefPtr<nexa::VFile>& outFile,
                         nexa::VRefPtr<nexa::VFolder>& outFolder);

// Parameter N as a file. When that file does not exist and the text ends with ".", the text
// without the dot is tried. With mustExist a missing file (or a text that names a folder) is
// file error 104 / -43 with the text as path. False, with no file, when there is none.
bool GetFileParameter(const CommandCall& call, nexa::sLONG n, bool mustExist, nexa::VRefPtr<nexa::VFile>& out);
// Parameter N as a folder (a file path is taken as the folder of that name).
bool GetFolderParameter(const CommandCall& call, nexa::sLONG n, bool mustExist, nexa::VRefPtr<nexa::VFolder>& out);

// Character set parameter: a number is a MIB enum (or one of the toolbox's own numbers), a
// text a name; VTC_UNKNOWN when the name is unknown.
nexa::CharSet GetCharSetParameter(const CommandCall& call, nexa::sLONG n);

// Line endings of the text documents.
enum ELineEnding : nexa::sLONG {
  kLineEndingUnchanged = 1,
  kLineEndingNative = 2,  // LF on this system
  kLineEndingCR = 3,
  kLineEndingLF = 4,
  kLineEndingCRLF = 5,
};
// The language's codes: 1 native, 2 CR LF, 3 CR, 4 LF, anything else unchanged.
ELineEnding GetLineEndingParameter(const CommandCall& call, nexa::sLONG n);
// Every line ending of the text (CR LF, CR or LF) becomes the one asked for.
void ConvertLineEndings(nexa::VString& text, ELineEnding ending);

// Document references travel as time values.
void SetDocumentRefResult(CommandCall& call, nexa::sLONG reference);
// The open document of a reference number; null when none.
nexa::VFileDesc* GetDocumentOfReference(const CommandCall& call, nexa::sLONG reference);

// Reports a file error (the message of list 91, the system's code, the path) and stops the
// method: its error method, or the error dialog, sees it now.
void RaiseFileError(const CommandCall& call, nexa::sLONG message, nexa::sWORD code, const nexa::VString& path);

// The system's code for a toolbox file error; `fallback` when it has none.
nexa::sWORD FileErrorCode(nexa::VError error, nexa::sWORD fallback = kFileErrGeneric);
