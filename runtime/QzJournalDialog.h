#pragma once
// The dialog "LogFileNotFound": the data file's journal cannot be used; the user opens another
// journal file ("bOpen"), makes a new one ("bCreate") or goes on without ("bDebug").
#include <functional>

#include "platform/fundus/VString.h"

enum QzJournalChoice { kJournalChoiceNone = 0, kJournalChoiceOpen = 1, kJournalChoiceCreate = 2, kJournalChoiceNoJournal = 3 };

// Whether the dialog ended accepted (a file chosen with "bOpen" or a path with "bCreate"); the
// chosen path (the answer's "path") and the choice. "bDebug" ends it cancelled with choice 3; any
// other way of closing it, cancelled with choice 0. Headless, without a responder, the user goes
// on without a journal.
bool RunJournalOpenCreateDialog(const nexa::VString& dataFile, nexa::VString& outPath, QzJournalChoice& outChoice);

// The dialog as a window, when someone is at the screen: 1 ended accepted, 0 not, -1 not shown
// (the responder is asked then). Installed by the layer that owns the dialog forms.
using JournalFileWindowRunner =
    std::function<int(const nexa::VString& dataFile, nexa::VString& outPath, QzJournalChoice& outChoice)>;
void SetJournalFileWindowRunner(JournalFileWindowRunner runner);
