#pragma once
// The menus of a form's process as its input controller uses them (forms/input/FormMenus.h): the
// bar of the form's window, its choices and the states of the standard actions. Installed once at
// start-up, with the menu services.
void InstallFormMenus();
