#pragma once
// The execute-method dialog: the user picks a project method of the application (selected in the
// list "listeProc" of every usable method, or typed by name in "vMethod") and runs it in the calling process or
// in a new process "P_n", and, on a server's client, on the server or on another client. The form
// "ExecProc" of the dialog database, run through a dialog record.
#include "platform/fundus/VString.h"

class DialQzRec;
class VQzDatabase;
class VTree;

// The whole command; nothing without an open database or the form.
void RunExecuteMethodDialog();

// One item per usable project method with code (its name, its id), sorted by name, from the
// database and its components; "listeProc" gets the list's reference number when a record is given.
void FillMethodList(VTree* list, VQzDatabase* database, DialQzRec* record);

// A double-click (the form event) on the method list ends the dialog as its Execute button does
// ("doisexe" 1); true when the event was one.
bool ExecuteMethodDialogEvent(DialQzRec* record, const nexa::VString& objectName, nexa::sLONG event);

// Runs the method of that id as chosen. A method without code reports error -9991 and nothing runs.
// False when nothing was started.
bool ExecuteMethodAsChosen(VQzDatabase* database, nexa::sLONG methodID, bool debug, bool newProcess,
                           nexa::sLONG clientIndex, bool onServer, const nexa::VString& clientName);

// The counter that names the processes these dialogs start ("P_n", "M_n").
nexa::sLONG NextMethodProcessNumber();
// The last state of "cbnewprocess" (1 at first), kept for the run.
nexa::sLONG GetNewProcessPreference();
void SetNewProcessPreference(nexa::sLONG value);
