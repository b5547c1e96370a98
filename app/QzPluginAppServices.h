#pragma once
// What plug-ins ask of the application itself (the quit, the execute-method dialog, the user
// mode, the choice of a server), which the host's layer cannot call.
struct QzConnectDialogSettings;

void InstallPluginAppServices();

// How the server connection dialog that plug-ins show looks for servers (the standard discovery
// by default).
void SetPluginConnectDialogSettings(const QzConnectDialogSettings& settings);
