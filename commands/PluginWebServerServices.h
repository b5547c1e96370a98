#pragma once
// The built-in web server's services for plug-ins, over the settings the database parameters
// read and keep.
void InstallPluginWebServerServices();
