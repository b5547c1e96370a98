// The language's search of the design into a hierarchical list.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "design/search/VSREngine.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "runtime/DateRecord.h"

using nexa::sLONG;
using nexa::VString;

void SearchDesignIntoListCommand(CommandCall& call, sLONG) {
  const sLONG reference = GetLongParameter(call, 1);
  const sLONG type = GetLongParameter(call, 2);
  const sLONG op = GetLongParameter(call, 3);
  VString text, folder;
  GetTextParameter(call, 4, text);
  const sLONG dateOperator = GetLongParameter(call, 5);
  DateRecord date{};
  GetDateParameter(call, 6, date);
  GetTextParameter(call, 7, folder);
  const sLONG flags = GetLongParameter(call, 8);
  VTreeCommands* registry = GetTreeCommands();
  nexa::VRefPtr<VTree> list =
      nexa::VRefPtr<VTree>::Adopt(registry ? registry->RetainTreeByRef(reference) : nullptr);
  const sLONG day = IsEmptyDate(date) ? 0 : SearchJulianDay(date.year, date.month, date.day);
  const bool ended = list && SearchDesignIntoList(GetCallDatabase(call), list.Get(), nexa::uLONG(type), op, text,
                                                   nexa::uLONG(dateOperator), day, folder, nexa::uLONG(flags));
  SetOKVariable(call, ended);
}
