#pragma once
// Plug-in areas in the form editor: the plug-in of an area's kind is asked to draw it (event 26,
// message 102 when it has) into an offscreen of its rectangle, and to tell and edit its advanced
// properties (603, 600 answering 1536 with its new data, then 601), through the form editor's
// hooks of the layout model.

// Installs the hooks; the plug-in host does it as it starts.
void InstallPluginAreaDesignMode();
