#pragma once
// Reporting errors met while language code runs. A report pushes an error on the current task's
// error stack; without a block the runtime error dialog follows at once, otherwise the error
// waits for the running code's next error check (ExaminePendingErrors).
// Mac strings are length-prefixed legacy strings (one length byte, at most 255 bytes).
#include "platform/fundus/VErrorBase.h"
#include "runtime/IQzLanguageErrorContext.h"
#include "runtime/LegacyHandles.h"

class calcblock;
namespace nexa {
class VFile;
class VFolder;
class VValueBag;
}  // namespace nexa

// Takes over the caller's reference. 0 and nothing done for a null error.
nexa::VError ReportError(calcblock* block, nexa::VErrorBase* error, bool showNow);

// False when the block's context has an error-handling method, or the current process record is
// ended, asked to abort or evaluating silently.
bool ShouldShowErrorDialog(calcblock* block);

// The error check of running code: pending errors go to the error-handling method, or to the
// runtime error dialog, after which an aborting process gets the pending code -1000. Returns the
// pending language error code.
nexa::sWORD ExaminePendingErrors(calcblock* block);

nexa::VError ReportErrorCode(calcblock* block, nexa::sWORD code);
nexa::VError ReportErrorWithAction(calcblock* block, nexa::sWORD code, const nexa::VString& action);
// A null Mac string stands for an empty text.
nexa::VError ReportErrorWithMacAction(calcblock* block, nexa::sWORD code, const uint8_t* action);
nexa::VError ReportErrorWithMacStrings(const uint8_t* actionDetail, const uint8_t* actionText, calcblock* block,
                                       nexa::sWORD code, const uint8_t* descriptionDetail);
// Action: list id, item index (a reference text when missing).
nexa::VError ReportListError(const nexa::VString* descriptionDetail, calcblock* block, nexa::sWORD code, nexa::sLONG listID,
                             nexa::sLONG index, const nexa::VString* actionDetail);
nexa::VError ReportListErrorCode(calcblock* block, nexa::sWORD code, nexa::sLONG listID, nexa::sLONG index);
nexa::VError ReportListErrorWithDetail(calcblock* block, nexa::sWORD code, nexa::sLONG listID, nexa::sLONG index,
                                       const nexa::VString& detail);
// Action: list 91, item index.
nexa::VError ReportIndexedError(calcblock* block, nexa::sLONG index, nexa::sWORD code);
// The same with a text that says more (the description's detail).
nexa::VError ReportIndexedErrorWithDetail(calcblock* block, nexa::sLONG index, nexa::sWORD code, const nexa::VString& text);
// The same with a description of its own in place of the code's text; the code becomes the
// pending language error code when asked.
nexa::VError ReportIndexedErrorDescribed(calcblock* block, nexa::sLONG index, nexa::sWORD code,
                                         const nexa::VString& description, bool pending);
// The same, and the code becomes the pending language error code.
nexa::VError ReportIndexedLanguageError(calcblock* block, nexa::sLONG index, nexa::sWORD code);
nexa::VError ReportIndexedLanguageErrorWithText(calcblock* block, nexa::sLONG index, nexa::sWORD code,
                                                const nexa::VString& text);
nexa::VError ReportIndexedLanguageErrorWithMacText(calcblock* block, nexa::sLONG index, nexa::sWORD code,
                                                   const uint8_t* text);
// Action: list 93, item index; the text is not shown (the variant with detail shows it).
nexa::VError ReportList93Error(calcblock* block, nexa::sLONG index, nexa::sWORD code, const nexa::VString& text);
nexa::VError ReportList93ErrorWithDetail(calcblock* block, nexa::sLONG index, nexa::sWORD code, const nexa::VString& text);
// Action: list 91 item; detail: list 92 item 1 and the text, at most 255 characters.
nexa::VError ReportIndexedErrorWithText(calcblock* block, nexa::sLONG index, nexa::sWORD code, const uint8_t* text);
nexa::VError ReportIndexedErrorWithNumber(calcblock* block, nexa::sLONG index, nexa::sWORD code, nexa::sLONG number);
nexa::VError ReportTableFieldError(calcblock* block, nexa::sLONG index, nexa::sWORD code, nexa::sLONG table, nexa::sLONG field);
nexa::VError ReportFileError(calcblock* block, nexa::sLONG index, nexa::sWORD code, const nexa::VString& path);
// The same with the path of a file or folder (empty for null) or a Mac string path.
nexa::VError ReportFileErrorForFile(calcblock* block, nexa::sLONG index, nexa::sWORD code, const nexa::VFile* file);
nexa::VError ReportFileErrorForFolder(calcblock* block, nexa::sLONG index, nexa::sWORD code, const nexa::VFolder* folder);
nexa::VError ReportFileErrorWithMacPath(calcblock* block, nexa::sLONG index, nexa::sWORD code, const uint8_t* path);
// Nothing when the toolbox error has no Mac OS code; otherwise ReportFileError with that code,
// which also becomes the pending code.
nexa::VError ReportToolboxFileError(calcblock* block, nexa::sLONG index, nexa::VError error, const nexa::VString& path);
nexa::VError ReportToolboxFileErrorForFile(calcblock* block, nexa::sLONG index, nexa::VError error, const nexa::VFile* file);
nexa::VError ReportToolboxFileErrorForFolder(calcblock* block, nexa::sLONG index, nexa::VError error,
                                             const nexa::VFolder* folder);
// Action and detail: list 94 item; the detail adds " : " and the bytes read as UTF-8, and is also
// written into the text handle, when one is given, as legacy text. Answers 0.
nexa::VError ReportIndexedErrorWithBytes(calcblock* block, nexa::sLONG index, nexa::sWORD code, const void* bytes,
                                         nexa::sLONG count, Handle text);
// A general error without texts whose bag gets a copy of the given one: its values fill the
// "{name}" placeholders of the code's text.
nexa::VError ReportErrorWithBag(calcblock* block, nexa::sWORD code, const nexa::VValueBag& bag);
// The bag holds "path".
nexa::VError ReportErrorWithPath(calcblock* block, nexa::sWORD code, const nexa::VString& path);
nexa::VError ReportSyntaxError(calcblock* block, nexa::sWORD code, nexa::sLONG table);

// What the error path reads of a plug-in.
struct QzPluginErrorFacts {
  nexa::VString name;
  nexa::VString detail;  // empty unless set when the plug-in was loaded
  bool ok = true;        // cleared when loading failed
  nexa::sLONG errorNumber = 0;
};
// Action: the text of the key "ERR_PLUG_<error number>" for a plug-in that failed to load with a
// number; detail: the name and " (" detail ")"; action detail: list 91 item index.
nexa::VError ReportPluginError(calcblock* block, nexa::sLONG index, nexa::sWORD code, const QzPluginErrorFacts& plugin);

nexa::VError ReportODBCError(calcblock* block, nexa::sLONG nativeCode, const nexa::VString& message, nexa::VError error,
                             const nexa::VString& actionText);
// An SQL error, with the failing statement and the range start..end when one is given. Without
// a context the dialog follows at once; with one, when showNow is set. Answers 0.
nexa::VError ReportSQLError(IQzLanguageErrorContext* context, nexa::VError error, const nexa::VString& message,
                            const nexa::VString* statement, nexa::sLONG start, nexa::sLONG end, bool showNow);
nexa::VError ReportSQLErrorMessage(calcblock* block, nexa::VError error, const nexa::VString& message);

// Error 9980. The message is the handle's bytes (legacy text, at most 255), else for a non-zero
// index list 1095 item index, else empty. Action "XSL Error", followed on a line of its own by
// "Line : l, Column : c" when a line is given; detail: the message. Answers a new handle with the message bytes.
Handle ReportXSLError(calcblock* block, void* unused, Handle message, nexa::sLONG line, nexa::sLONG column,
                      nexa::sLONG index);
