#pragma once
// A quick report document as bytes: what Report to BLOB gives and BLOB to report reads, the
// bytes of its ".qqr" file. Bytes stored before, "QZQR1" and a line end then a JSON object with
// its kind, table, columns, layout and output, are still read.
#include <string>

#include "platform/fundus/VString.h"

class CQR_Document;

std::string WriteReportDocument(const CQR_Document& document);
// The older form; the document takes what the bytes hold; false (the document unchanged) with the reason for
// bytes that are not a report document.
bool ReadReportDocument(CQR_Document& document, const std::string& bytes, nexa::VString* outError);
// Those bytes or a ".qqr" file's (which start with 80 1A), whichever they are.
bool ReadStoredReport(CQR_Document& document, const std::string& bytes, nexa::VString* outError);
