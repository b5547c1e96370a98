#pragma once
// Reporting errors met while language code runs. A report pushes an error on the current task's
// error stack; without a block the runtime error dialog follows at once, otherwise the error
// waits for the running code's next error check (ExaminePendingErrors).
#include "platform/fundus/VErrorBase.h"
#include "runtime/IQzLanguageErrorContext.h"

class calcblock;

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
// Action: list id, item index (a reference text when missing).
nexa::VError ReportListError(const nexa::VString* descriptionDetail, calcblock* block, nexa::sWORD code, nexa::sLONG listID,
                             nexa::sLONG index, const nexa::VString* actionDetail);
nexa::VError ReportListErrorCode(calcblock* block, nexa::sWORD code, nexa::sLONG listID, nexa::sLONG index);
nexa::VError ReportListErrorWithDetail(calcblock* block, nexa::sWORD code, nexa::sLONG listID, nexa::sLONG index,
                                       const nexa::VString& detail);
// Action: list 91, item index.
nexa::VError ReportIndexedError(calcblock* block, nexa::sLONG index, nexa::sWORD code);
// The same, and the code becomes the pending language error code.
nexa::VError ReportIndexedLanguageError(calcblock* block, nexa::sLONG index, nexa::sWORD code);
nexa::VError ReportIndexedLanguageErrorWithText(calcblock* block, nexa::sLONG index, nexa::sWORD code,
                                                const nexa::VString& text);
// Action: list 93, item index; the text is not shown (the variant with detail shows it).
nexa::VError ReportList93Error(calcblock* block, nexa::sLONG index, nexa::sWORD code, const nexa::VString& text);
nexa::VError ReportList93ErrorWithDetail(calcblock* block, nexa::sLONG index, nexa::sWORD code, const nexa::VString& text);
nexa::VError ReportIndexedErrorWithNumber(calcblock* block, nexa::sLONG index, nexa::sWORD code, nexa::sLONG number);
nexa::VError ReportTableFieldError(calcblock* block, nexa::sLONG index, nexa::sWORD code, nexa::sLONG table, nexa::sLONG field);
nexa::VError ReportFileError(calcblock* block, nexa::sLONG index, nexa::sWORD code, const nexa::VString& path);
// Nothing when the toolbox error has no Mac OS code; otherwise ReportFileError with that code.
nexa::VError ReportToolboxFileError(calcblock* block, nexa::sLONG index, nexa::VError error, const nexa::VString& path);
// The path fills the "{path}" placeholder of the code's text.
nexa::VError ReportErrorWithPath(calcblock* block, nexa::sWORD code, const nexa::VString& path);
nexa::VError ReportSyntaxError(calcblock* block, nexa::sWORD code, nexa::sLONG table);
