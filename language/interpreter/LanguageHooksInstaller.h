#pragma once
// Connects the value layer below to the language contexts: the current calculation block of the
// running process and the data sources of references. Every new language root installs them.
void InstallLanguageContextHooks();
