#pragma once
// The design mode (qzdeskrun --design): once the start-up method ran, the design tools work in
// the application's process on the host database; an option names the editor shown first.
#include <cstdint>
#include <string>

class VQzDatabase;

// "compiler": the compiler window; "method-editor:NAME": the editor of the project method NAME
// (the program quits once it closed). An empty name opens nothing yet. False for an unknown name.
bool IsKnownDesignEditor(const std::string& editor);
// Whether the design menus' items of that action run in the design mode (the others show disabled).
bool IsDesignActionCarried(std::uint32_t action);
void StartDesignMode(VQzDatabase* database, const std::string& editor);
// Before the host database closes: the design tools let it go.
void EndDesignMode();
