#pragma once
// A plug-in's request for the focus (306) reaches the input controller of the form it runs in,
// which the host's layer cannot call itself.
void InstallPluginFormFocus();
