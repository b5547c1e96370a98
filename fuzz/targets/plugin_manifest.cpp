// A plug-in bundle's Contents/manifest.json as the plug-in host reads it when it loads plug-ins:
// the id and name, the themes, the commands and their syntax, the compiler's variables, and the
// commands' names as the host reads them from their syntax and translated by an empty localization.
#include <filesystem>
#include <fstream>
#include <string>

#include "app/base/VQzLocalizationManager.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"
#include "plugins/host/VQzPluginHost.h"
#include "plugins/host/VQzPluginManifest.h"

namespace {

namespace fs = std::filesystem;

const fs::path& ManifestFuzzBundle() {
  static const fs::path bundle = QzFuzzScratchPath("plugin") / "Fuzz.bundle";
  return bundle;
}

}  // namespace

QZ_FUZZ_SETUP(plugin_manifest) {
  fs::create_directories(ManifestFuzzBundle() / "Contents");
}

QZ_FUZZ_TARGET(plugin_manifest) {
  using namespace nexa;
  if (size > 2 << 20) return 0;
  std::ofstream(ManifestFuzzBundle() / "Contents" / "manifest.json", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  std::string problem;
  if (std::unique_ptr<VQzPluginManifest> manifest = ReadPluginManifest(ManifestFuzzBundle(), &problem)) {
    VString text;
    for (sLONG n = 1; n <= manifest->CountThemes(); ++n) manifest->GetThemeName(n, text);
    sLONG theme = 0;
    // The host names each command by its syntax.
    for (sLONG n = 1; n <= manifest->CountCommands(); ++n)
      if (manifest->GetCommand(n, text, theme)) PluginCommandNameOfSyntax(text);
    bool interprocess = false;
    for (sLONG n = 1; n <= manifest->CountCompilerVariables(); ++n) manifest->GetCompilerVariable(n, text, interprocess);
    auto localization = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager);
    manifest->LocalizeCommands(*localization);
  }
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
