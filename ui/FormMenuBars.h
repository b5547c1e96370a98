#pragma once
// The menus of a form's process as its input controller uses them (forms/input/FormMenus.h): the
// bar of the form's window, its choices and the states of the standard actions. Installed once at
// start-up, with the menu services.
#include <functional>

#include "platform/fundus/Kernel.h"

namespace nexa {
class VMenuBar;
}

void InstallFormMenus();
// The bar whose shortcuts the forms of a process take in windows without a bar of their own (the
// design mode's menus, shown in a window of their own); null for none. Nothing: none anywhere.
void SetBarOfBarlessWindows(std::function<nexa::VMenuBar*(nexa::sLONG process)> bar);
