#pragma once
// Process-wide flags of the application shell, read by the scheduler and the language core.

// Set when the application quits; while set, paused processes are resumed anyway.
extern bool ApplicationQuitFlag;
// Set while the start-up methods of a database run.
extern bool DatabaseOpeningFlag;

// True once start-up found that the system's dialect uses a non-Roman script. Never cleared.
bool IsNonRomanScript();
void SetNonRomanScript(bool nonRoman);
// Sets the flag from the user's locale (its likely script other than Latin).
void InitNonRomanScriptFlag();
