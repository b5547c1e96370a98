#pragma once
// The dialogs of printing (page setup, labels, quick report): forms of the program's dialog
// database whose text variables the caller fills and reads back. With someone at the screen
// the form shows as a modal dialog; without, the dialog responder answers, and a dialog it does
// not answer ends cancelled.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/vuzorere/MacMemory.h"

struct QzPageSetup;

using QzDialogTexts = std::vector<std::pair<std::string, nexa::VString>>;

// The texts are the form's variables as they start and, once accepted ("bOK"), as they were left.
// False when cancelled or when the form is not there.
bool RunReportDialog(const char* formName, QzDialogTexts& texts);
// The same with command buttons: a hit on one of them calls onCommand with its name and the texts
// as they are, and the dialog stays.
using QzDialogCommand = std::function<void(const std::string& button, const QzDialogTexts& texts)>;
bool RunReportDialog(const char* formName, QzDialogTexts& texts, const std::vector<std::string>& commands,
                     const QzDialogCommand& onCommand);

// The page setup dialog ("PageSetup": vPaper, vOrientation 1 portrait or 2 landscape, vScale in
// percent); an unknown paper or a scale that is not a number keeps what the setup had.
bool RunPageSetupDialogOf(QzPageSetup& setup);
// "PrintJob": first and last page (0 all), copies (1 to 999), and the preview check box when it
// is shown; an entry that means nothing keeps the record's value.
bool RunPrintJobDialogOf(vuzorere::Handle record);
void SetPrintJobDialogPreview(bool shown, bool checked);
bool GetPrintJobDialogPreview();

// What was typed as a whole number; false when it is not one.
bool ParseDialogNumber(const nexa::VString& text, nexa::sLONG& out);
