#pragma once
// The design mode (qzdeskrun --design): once the start-up method ran, the design tools work in
// the application's process on the host database; an option names the editor shown first.
#include <cstdint>
#include <string>

#include "platform/fundus/VString.h"

class VQzDatabase;
class VTree;

// "compiler": the compiler window; "method-editor:NAME": the editor of the project method NAME
// (the program quits once it closed). An empty name opens nothing yet. False for an unknown name.
bool IsKnownDesignEditor(const std::string& editor);
// Whether the design menus' items of that action run in the design mode (the others show disabled).
bool IsDesignActionCarried(std::uint32_t action);
void StartDesignMode(VQzDatabase* database, const std::string& editor);
// Before the host database closes: the design tools let it go.
void EndDesignMode();
// The window of the design menus across the top of the screen, titled with the database's name
// and " - Design", whose bar ("Design") shows the design process's bar as it changes; the
// explorer's run opens it. Closing it ends the design mode.
void OpenDesignMenuWindow(VQzDatabase* database);
void CloseDesignMenuWindow();
// The list a pane of the method editor shows for its kind: the design tools' lists of the
// database (tables and fields, a table's fields, forms, methods, folders, macros, commands, menu
// bars, constants, choice lists, pictures, plug-ins, SQL names); null for a kind without one.
VTree* GetMethodEditorPaneList(VQzDatabase* database, nexa::sLONG kind, nexa::sLONG value,
                               const nexa::VString& parameter);
