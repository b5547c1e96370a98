#pragma once
// What the print commands share.
#include <string>

#include "language/interpreter/CommandCall.h"

// Error 1009 (and true) while a print job opened by a method is open: the print settings and the
// printer stay as the job began.
bool RefuseWhilePrintJobOpen(const CommandCall& call);
// A path a method gives for a document: relative to the user's documents folder, never above it
// (empty for a relative path that climbs out with "..").
std::string PrintDocumentPath(const std::string& path);
