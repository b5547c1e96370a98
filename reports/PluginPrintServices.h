#pragma once
// Gives the plug-in host's print selectors the application's print record and print session.
void InstallPluginPrintServices();
