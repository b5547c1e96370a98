#pragma once
// Installs what the form objects do for the legacy toolbox's services on them (web area views,
// focus hand-over to plug-in areas); called once, where the plug-in areas install theirs.
bool InstallToolboxFormObjectHooks();
