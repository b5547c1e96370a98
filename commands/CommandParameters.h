#pragma once
// Reading a command's parameters and writing its result.
#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VString.h"

// Parameter n (1-based) read as a text, longint, real or boolean; false (value unchanged) when
// the call has fewer parameters or the value does not convert.
bool GetTextParameter(const CommandCall& call, nexa::sLONG n, nexa::VString& out);
bool GetOptionalLongParameter(const CommandCall& call, nexa::sLONG n, nexa::sLONG* out);
bool GetRealParameter(const CommandCall& call, nexa::sLONG n, double* out);
bool GetBooleanParameter(const CommandCall& call, nexa::sLONG n, bool* out);

// The result cell (owning nothing) receives the value.
void SetTextResult(CommandCall& call, const nexa::VString& text);
void SetLongResult(CommandCall& call, nexa::sLONG value);
void SetRealResult(CommandCall& call, double value);
void SetBooleanResult(CommandCall& call, bool value);
