#pragma once
// Ole Tools as the program carries it: its commands and its place first in every plug-in list.
#include <memory>

class VQzPluginManifest;

std::unique_ptr<VQzPluginManifest> DescribeOleToolsPlugin();
// Once at start-up, before a database opens.
void InstallOleToolsPlugin();
