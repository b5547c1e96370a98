#pragma once
// What the print commands share.
#include <functional>
#include <string>

#include "language/interpreter/CommandCall.h"
#include "platform/fundus/VString.h"

// Error 1009 (and true) while a print job the calling process opened is open: the print settings and the
// printer stay as the job began.
bool RefuseWhilePrintJobOpen(const CommandCall& call);
// A path a method gives for a document: relative to the user's documents folder, never above it
// (empty for a relative path that climbs out with "..").
std::string PrintDocumentPath(const std::string& path);
// A print run whose failure is told as an error of the command ("Cannot print." with the reason)
// when the run reported none itself; a failure without a reason (nothing to print, the user's
// cancel, the last page asked for) is none. The run fills the reason and answers whether it
// printed; an error pending before it is kept.
bool RunReportingPrintFailure(const CommandCall& call, const std::function<bool(nexa::VString& reason)>& run);
