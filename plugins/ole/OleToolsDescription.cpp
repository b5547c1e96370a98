#include "plugins/ole/OleToolsDescription.h"

#include "plugins/host/VQzPluginList.h"
#include "plugins/host/VQzPluginManifest.h"
#include "plugins/ole/OleToolsPlugin.h"

std::unique_ptr<VQzPluginManifest> DescribeOleToolsPlugin() {
  // Command n is entry selector n: 1 is the area, 2 to 6 the language's commands.
  static const char* const kManifest = R"json({
    "id": 14950, "name": "Ole Tools", "area events": "block",
    "commands": [
      {"syntax": "%Ole Area", "theme": "Ole Tools"},
      {"syntax": "OleCreateFromFile(&L;&S):L", "theme": "Ole Tools"},
      {"syntax": "OleInsertObject(&L)", "theme": "Ole Tools"},
      {"syntax": "OleDeleteObject(&L)", "theme": "Ole Tools"},
      {"syntax": "OleDoVerb(&L;&I)", "theme": "Ole Tools"},
      {"syntax": "OleGetExtent(&L;&I;&I)", "theme": "Ole Tools"}
    ]})json";
  auto manifest = std::make_unique<VQzPluginManifest>();
  manifest->ParseText(nexa::VString(kManifest));
  return manifest;
}

void InstallOleToolsPlugin() { AddBuiltInPlugin(OleToolsEntry, false, DescribeOleToolsPlugin); }
