#pragma once
// Raising errors from compiled code: runtime errors n (language error -20000 - n) and language
// errors by number, shown through the runtime error path for the process's context.
#include <vector>

#include "platform/fundus/Kernel.h"
#include "platform/fundus/VString.h"

struct CompiledProcessFrame;

// Reports runtime error n against the process's current block and shows the runtime error
// dialog; the answer: -1000 when the process now aborts, else 0.
nexa::sWORD RaiseCompiledRuntimeError(CompiledProcessFrame* frame, nexa::sLONG n);
// A code of 0 or below is a general language error, reported always (the dialog follows unless an
// error-handling method is installed); a code above 0 is a syntax error, reported and shown
// only when no error-handling method is installed. The pending error code is kept.
void ReportCompiledLanguageError(CompiledProcessFrame* frame, nexa::sLONG code);
// An error the interpreter raises on a line (an operator's, a text longer than the longest
// text, an index outside an array), raised as it raises it: shown with the running method and
// line, or, with an error-handling method installed, handed to that method. The pending error
// code is then what the interpreter's error check leaves: -1000 when the process aborts, else 0.
// With the kinds a command's syntax expected, the error names them as the parse's error does.
void RaiseCompiledLanguageError(CompiledProcessFrame* frame, nexa::sWORD code,
                                const std::vector<nexa::uBYTE>* expectedKinds = nullptr);
// The same for an error of a value of the wrong kind that a local never given a value caused
// (`local` its name as shown): the text names it, as the interpreter's does.
void RaiseCompiledLanguageError(CompiledProcessFrame* frame, nexa::sWORD code, const nexa::VString& local);
// With an error-handling method installed: runs it for the code (unless the process aborts) and
// answers true; false without one.
bool HandCompiledErrorToMethod(CompiledProcessFrame* frame, nexa::sLONG code);
// With an error-handling method installed: raises the error as RaiseCompiledLanguageError does
// and answers true; without one raises nothing and answers false.
bool RaiseCompiledErrorToMethod(CompiledProcessFrame* frame, nexa::sWORD code);
// Whether the process has an error-handling method installed.
bool CompiledErrorMethodInstalled(CompiledProcessFrame* frame);
