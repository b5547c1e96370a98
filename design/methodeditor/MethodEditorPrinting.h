#pragma once
// Printing a method: its lines in their styles with a grey guide per nesting level, under a page
// header (date, page number, method name) when the database prints headers, page after page
// through the legacy print session. Page lengths are in thousandths of a centimetre (the
// session's units at 100 %); drawing is in screen pixels, 96 to the inch.
#include "platform/fundus/VString.h"

namespace oldbox {
class VPrintSession_Root;
}
class CodeEditorDocument;

// The database's page-header height: headers are printed when it is not 0 (the default, 50).
void SetMethodPrintHeaderHeight(nexa::sWORD height);
nexa::sWORD GetMethodPrintHeaderHeight();

struct MethodPrintSettings {
  nexa::VString documentName;  // names the job and heads each page
  nexa::VString fontName;
  nexa::sLONG fontSize = 12;
  nexa::sLONG lineHeight = 16, ascent = 12;
  nexa::sLONG indentWidth = 16;  // from one guide to the next
};

// A length in thousandths of a centimetre as screen pixels.
double MethodPrintPixels(nexa::sLONG length);

// The pages the lines take on the session's paper under its margins; 0 when not one line fits.
nexa::sLONG ComputeMethodPageCount(const oldbox::VPrintSession_Root& session, nexa::sLONG lineHeight,
                                   nexa::sLONG lineCount);

// Prints the document on the session's pages from its first page to its last (-1: the last the
// text needs), the print dialog shown first when `askUser`. False when nothing was printed: no
// session use, the dialog cancelled, no document, or not one line fits on a page.
bool PrintMethod(oldbox::VPrintSession_Root& session, const CodeEditorDocument& document,
                 const MethodPrintSettings& settings, bool askUser);
