#pragma once
// The design mode's menu bar of the search: its Edit menu finds in the design (the search dialog,
// then a results window) and finds the unused methods and variables. It sits in a window of its
// own beside the explorer, as the application's bar does.
class VQzDatabase;

void OpenDesignSearchMenu(VQzDatabase* database);
void CloseDesignSearchMenu();
