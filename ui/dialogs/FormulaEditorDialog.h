#pragma once
// The formula editor: the form "Calc Editor" of the program's dialogs on a formula of a table.
// The formula is parsed with the names users' formulas may call after every edit; one that does
// not parse, or calls what it may not, shows the reason and keeps OK disabled. Formulas are saved
// to and loaded from formula files (".qfr").
#include "platform/fundus/VString.h"

class IQzDatabase;

// The formula as it will be kept (the parsed tokens printed back) or, false, why it cannot be.
bool CheckFormulaText(nexa::sLONG table, const nexa::VString& text, nexa::VString& outFormula,
                      nexa::VString& outMessage, IQzDatabase* database = nullptr);
// True when the user validated a formula, which is then in ioText; else ioText is unchanged.
bool EditFormulaText(nexa::sLONG table, nexa::VString& ioText, IQzDatabase* database = nullptr);
