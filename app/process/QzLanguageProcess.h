#pragma once
// Language processes: their records and their life under the scheduler.
#include <functional>

#include "app/base/taskuser.h"

// Creates a language process: its record joins the language-process table and is the current
// record while the process is made; the process gets the requested stack plus 40960 bytes.
// Background processes never become the front process. Its number, or -1.
nexa::sLONG CreateLanguageProcess(LanguageProcessEntry entry, const nexa::VString& name, nexa::sLONG kind,
                                  nexa::sLONG options, size_t stackSize, void* entryData = nullptr,
                                  bool background = false);

// The design process (the design tools' one, GetDesignProcessNumber).
constexpr nexa::sLONG kDesignProcessKind = 1;
// The kind of a process started by a method: local for a name that begins with "$" (14), else
// 15; its start options add 0x40.
constexpr nexa::sLONG kLocalProcessKind = 14;
constexpr nexa::sLONG kProcessKind = 15;
constexpr nexa::sLONG kNewProcessOptions = 0x40;
nexa::sLONG ProcessKindForName(const nexa::VString& name);

// The end of a language process: what the language holds for it is released (the end hook),
// the record is marked ended, leaves the table and is deleted.
void EndLanguageProcess(taskuser* record);

// Called by EndLanguageProcess before the record goes: the language releases the process's
// semaphores, documents, window stack and database contexts.
void SetLanguageProcessEndHook(void (*hook)(taskuser* record));

// The application's run loop: the main task's event waits, which run the scheduling rounds,
// until no language process is left or quit() answers true.
void RunLanguageProcesses(const std::function<bool()>& quit);

// Connects the error path at start-up: the runtime's localizer for the component 'QZRT' and
// the error stack arrays of the runtime error dialog.
void RegisterErrorLocalizers();
