#pragma once
// The runtime error dialog: shows the current task's pending errors for a language context and
// offers to abort, trace, edit or continue. Headless it prints the error and takes the dialog
// responder's answer, abort by default (continue when there is no context to abort).
#include <string>

#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VErrorContext.h"
#include "runtime/IQzLanguageErrorContext.h"

// True when no error was pending, false when one was, whatever became of it. The task's error
// stack is empty afterwards, except under a silent error context, which keeps its errors.
bool ShowRuntimeErrorDialog(IQzLanguageErrorContext* context);
// How many methods the dialog stopped (its abort answer) since the program started: a run that
// stopped one has failed.
nexa::sLONG CountMethodsAbortedByErrors();
// Counts a method stopped by an error shown another way (the stack overflow alert).
void NoteMethodAbortedByError();

// Fills the error stack arrays of the context from the errors shown; installed by the layer that
// knows the language's arrays (none: the arrays are not made).
using ErrorStackArraysFiller = void (*)(IQzLanguageErrorContext& context, const nexa::VErrorContext& errors);
void SetErrorStackArraysFiller(ErrorStackArraysFiller filler);

// The failing line and the part to highlight: a formula error's own, else the context's current
// line (-1, -1), else empty.
void GetErrorLineText(const nexa::VErrorBase* error, nexa::VString& text, nexa::sLONG& start,
                      IQzLanguageErrorContext* context, nexa::sLONG& end);

// The runtime error XML of the current task's errors (which it flushes).
std::string BuildRuntimeErrorXML(const nexa::VString& method, const nexa::VString& line, const nexa::VString& description,
                                 const nexa::VString& text);

// The error log: a dated entry per error shown, when a file is set (empty: none).
void SetErrorLogPath(const std::string& path);
void AppendErrorLogEntry(const nexa::VString& description, const nexa::VString& action, const nexa::VString& location,
                         nexa::sLONG line);
