#pragma once
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VString.h"

// The text of a language error code from the program's resources; false when it has none.
bool GetErrorCodeText(nexa::sWORD code, nexa::VString& out);

// The code of the last error when it is a 'QZRT' one, else that of the first when it is, else
// -1; 0 without a context or without errors.
nexa::sWORD GetLanguageErrorCode(const nexa::VErrorContext* context);

// The Mac OS error code that stands for a toolbox error; 0 when there is none.
nexa::sWORD ToolboxErrorToMacError(nexa::VError error);
