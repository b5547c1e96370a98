#include "plugins/host/PluginResourceDescription.h"

#include "legacy/compat/MacCharset.h"
#include "plugins/host/PluginBundles.h"

namespace fs = std::filesystem;
using nexa::sLONG;
using nexa::sWORD;
using nexa::uBYTE;
using nexa::VString;

namespace {

constexpr nexa::OsType kBundleType = nexa::MakeOsType('Q', 'B', 'N', 'X');
constexpr nexa::OsType kThemesType = nexa::MakeOsType('T', 'H', 'M', '#');
constexpr nexa::OsType kCommandThemesType = nexa::MakeOsType('F', 'O', 'N', '#');
constexpr nexa::OsType kVersionType = nexa::MakeOsType('v', 'e', 'r', 's');

// Resources are stored big-endian.
sLONG Word(const std::vector<uBYTE>& data, size_t at) {
  return at + 2 <= data.size() ? sLONG(int16_t(uint16_t(data[at] << 8 | data[at + 1]))) : 0;
}

// The length-prefixed string at `at`; false when it runs past the data. `at` moves past it.
bool PString(const std::vector<uBYTE>& data, size_t& at, VString& out) {
  out.Clear();
  if (at >= data.size() || at + 1 + data[at] > data.size()) return false;
  const uBYTE length = data[at];
  if (length > 0 && !MacStringToVString(&data[at + 1], length, out)) return false;
  at += 1 + size_t(length);
  return true;
}

// A count word then strings; what does not fit is left out.
std::vector<VString> CountedStrings(const std::vector<uBYTE>& data) {
  std::vector<VString> out;
  const sLONG count = Word(data, 0);
  size_t at = 2;
  for (sLONG i = 0; i < count; ++i) {
    VString text;
    if (!PString(data, at, text)) break;
    out.push_back(text);
  }
  return out;
}

}  // namespace

nexa::VRefPtr<VResourceChain> OpenPluginResourceChain(const fs::path& pluginPath, sWORD* outPrimary) {
  if (outPrimary) *outPrimary = -1;
  fs::path primary, secondary;
  FindPluginResourceFiles(pluginPath, primary, secondary);
  auto chain = nexa::VRefPtr<VResourceChain>::Adopt(new VResourceChain);
  // The secondary first, so that the primary is searched first.
  for (const fs::path* file : {&secondary, &primary}) {
    if (file->empty()) continue;
    sWORD ref = -1;
    bool alreadyOpen = false;
    if (OpenResourceFileOfFile(file->string(), true, ref, &alreadyOpen) == 0 && ref != -1) {
      chain->AddResourceFile(ref, !alreadyOpen);
      if (outPrimary) *outPrimary = ref;  // the one added last
    }
  }
  return chain->CountStores() > 0 ? chain : nexa::VRefPtr<VResourceChain>();
}

sWORD AddLocalizedPluginResources(VResourceChain& chain, const fs::path& localizedFolder) {
  std::error_code ec;
  const fs::path file = localizedFolder / "Localized.rsrc";
  if (localizedFolder.empty() || !fs::is_regular_file(file, ec)) return -1;
  sWORD ref = -1;
  bool alreadyOpen = false;
  if (OpenResourceFileOfFile(file.string(), true, ref, &alreadyOpen) != 0 || ref == -1) return -1;
  chain.AddResourceFile(ref, !alreadyOpen);
  return ref;
}

std::unique_ptr<VQzPluginManifest> ReadPluginResourceDescription(const VResourceChain& chain, sWORD& outListID) {
  outListID = 0;
  std::vector<uBYTE> bundle;
  sWORD id = 0;
  if (!chain.GetIndexedResource(kBundleType, 1, bundle, &id)) return nullptr;
  VString name;
  chain.GetResource(kBundleType, id, bundle, &name);
  if (bundle.size() < 10) return nullptr;
  const sWORD listID = sWORD(Word(bundle, 8));
  std::vector<VString> syntaxes;
  if (!chain.GetListStrings(listID, syntaxes)) return nullptr;

  std::vector<uBYTE> themeData, commandThemes;
  VString themeResourceName;
  std::vector<VString> themes;
  if (chain.GetResource(kThemesType, id, themeData, &themeResourceName)) themes = CountedStrings(themeData);
  if (name.IsEmpty()) name = !themeResourceName.IsEmpty() ? themeResourceName : themes.empty() ? VString() : themes[0];
  if (name.IsEmpty()) return nullptr;
  // Theme lists need both resources.
  const bool themed = !themeData.empty() && chain.GetResource(kCommandThemesType, id, commandThemes);

  auto manifest = std::make_unique<VQzPluginManifest>();
  manifest->SetIdentity(id, name);
  if (themed)
    for (const VString& theme : themes) manifest->AddTheme(theme);
  for (size_t n = 0; n < syntaxes.size(); ++n) {
    sLONG theme = themed && n < commandThemes.size() ? commandThemes[n] : 0;
    if (theme > sLONG(themes.size())) theme = 0;
    manifest->AddCommand(syntaxes[n], theme);
  }
  outListID = listID;
  return manifest;
}

bool ReadPluginVersionResource(const VResourceChain& chain, VString& outVersion, VString& outCopyright) {
  std::vector<uBYTE> data;
  if (!chain.GetResource(kVersionType, 1, data)) return false;
  size_t at = 6;
  if (!PString(data, at, outVersion)) return false;
  PString(data, at, outCopyright);
  return true;
}
