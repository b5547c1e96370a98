#pragma once
// Connects the layers below to the language contexts: the current calculation block of the
// running process, the data sources of references and the error path. Every new language root
// installs them.
void InstallLanguageContextHooks();
