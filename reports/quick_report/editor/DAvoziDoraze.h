#pragma once
// The full quick report editor as a dialog over a table (form "DAZ_Dialog"): the editor's list
// view drawn in the picture "vReportArea", whose area number is in "Lon_reportArea". Fields are
// dropped on the view (the name in "vField", dragged onto it), cells chosen by clicks; the
// buttons sort on the chosen column, sum the chosen column, preview, print, write a text file or
// an HTML page, run the report with its output and save the report as a ".qqr" file in the
// user's documents folder.
#include <string>

#include "platform/fundus/VString.h"

class VDBTableContext;

// True when the user closed the editor with Done; outDocument then holds the report's bytes, and
// the next editor on the same table starts from that design (Cancel keeps the one before). One
// editor at a time: false, with the reason, while one is open.
bool NewQuickReportDialog(VDBTableContext* table, std::string* outDocument, nexa::VString* outError);
