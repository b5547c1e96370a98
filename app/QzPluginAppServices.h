#pragma once
// What plug-ins ask of the application itself (the quit, the execute-method dialog, the user
// mode), which the host's layer cannot call.
void InstallPluginAppServices();
