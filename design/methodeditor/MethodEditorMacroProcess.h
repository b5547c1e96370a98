#pragma once
// The language process "Macro_Call" that runs the code of a macro's method block while the
// editor waits: for a macro of version 1 the method gets the editor's text and selection in the
// macro variables ("_textMethod", "_blobMethod", "_methodLen", "_textSel", "_blobSel",
// "_selLen", "_methodEvent") and leaves its answer in "_action", "_textReplace" and
// "_blobReplace"; a later version's code only runs.
#include "design/methodeditor/MethodEditorMacros.h"

class VQzDatabase;

constexpr nexa::sLONG kMacroProcessKind = -17;
constexpr nexa::sLONG kMacroProcessOptions = 15;

// What the method left; not `ran` when it could not run: no database, code that does not
// parse, no process, or another macro method still running.
MacroMethodResult RunMacroMethod(VQzDatabase* database, const nexa::VString& code, nexa::sLONG version,
                                 const nexa::VString& methodText, const nexa::VString& selection, nexa::sLONG event);
