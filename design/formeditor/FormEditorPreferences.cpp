#include "design/formeditor/FormEditorPreferences.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "database/VQzDatabase.h"
#include "design/LayoutKindDefaults.h"
#include "design/VLayoutDocument.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "platform/fundus/VCriticalSection.h"
#include "platform/tagwork/VPreferences.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

constexpr const char* kInternalPath = "internal_prefs_qz/layout_editor";
constexpr const char* kTemplateKey = "objects_template";
constexpr OsType kResType_ObjectsTemplate = MakeOsType('F', 'O', 'p', 't');
constexpr sLONG kObjectsTemplateId = 1001;

FormEditorDesignerSettings gDesigner;
FormEditorInternalSettings gInternal;
bool gLoaded = false;

std::string Path(const char* below) {
  std::string path(kFormEditorPreferencePrefix);
  path.append("/").append(below);
  return path;
}

VPreferences* HostPreferences() {
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  return host ? host->GetUserPreferences() : nullptr;
}

// The built-in template: the host database's own, else the program's.
sLONG ReadBuiltInTemplate(std::vector<uBYTE>& out) {
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  VResourceChain* chain = host ? host->GetResourceChain() : nullptr;
  if (chain && chain->GetResource(kResType_ObjectsTemplate, kObjectsTemplateId, out)) return 0;
  return ReadProgramResource(kResType_ObjectsTemplate, kObjectsTemplateId, out) ? 0 : -2;
}

}  // namespace

bool ReadProgramResource(uLONG type, sLONG id, std::vector<uBYTE>& out) {
  oldbox::VResourceFile* file = oldbox::GetHostResourceFile();
  oldbox::VHandle handle = file ? file->GetResource(oldbox::uLONG(type), id, nullptr) : nullptr;
  if (!handle) return false;
  out.clear();
  if (const auto* data = reinterpret_cast<const uBYTE*>(file->LockResource(handle))) {
    out.assign(data, data + std::max<sLONG>(file->GetResourceSize(handle), 0));
    file->UnlockResource(handle);
  }
  file->ReleaseResource(handle);
  return true;
}

const FormEditorDesignerSettings& GetFormEditorDesignerSettings() { return gDesigner; }
FormEditorInternalSettings& GetFormEditorInternalSettings() { return gInternal; }

void ReadDesignerPreferences(const VPreferences* store) {
  if (!store) store = HostPreferences();
  if (!store) return;
  FormEditorDesignerSettings s;
  {
    StCriticalSectionLocker lock(store->GetLock());
    const std::string move = Path("move"), display = Path("display"), color = Path("marker/color");
    s.autoAlignment = store->GetBooleanPref(move.c_str(), "auto_alignment", false);
    s.autoScroll = store->GetLongPref(move.c_str(), "auto_scroll", 0);
    // Shift+arrow steps and Duplicate offsets by it: nothing, backwards or a wrapped 16-bit step
    // would move nothing or stack a copy on its original.
    const sLONG step = store->GetLongPref(move.c_str(), "step_using_keyboard", 20);
    s.keyboardStep = step >= 1 && step <= 1000 ? step : 20;
    s.showLimits = store->GetBooleanPref(display.c_str(), "limits", true);
    s.showRulers = store->GetBooleanPref(display.c_str(), "rulers", true);
    s.showPaper = store->GetBooleanPref(display.c_str(), "paper", true);
    s.showInheritedForm = store->GetBooleanPref(display.c_str(), "inherited_form", true);
    s.showPage0 = store->GetBooleanPref(display.c_str(), "page_0", true);
    s.showMarkers = store->GetBooleanPref(display.c_str(), "markers", true);
    const sLONG shield = store->GetLongPref(display.c_str(), "default_shield", 1);
    s.defaultShield = shield >= 0 && shield <= 1023 ? shield : 1;
    auto component = [&](const char* key) { return uBYTE(store->GetLongPref(color.c_str(), key, 0)); };
    s.markerColor = VColor(component("red"), component("green"), component("blue"), 255);
  }
  gDesigner = s;
}

void LoadFormEditorSettings() {
  if (gLoaded) return;
  gLoaded = true;
  const VPreferences* store = HostPreferences();
  if (store && store->HasPref(kInternalPath, "show_props")) {
    StCriticalSectionLocker lock(store->GetLock());
    gInternal.showProps = store->GetBooleanPref(kInternalPath, "show_props", true);
    gInternal.useList = store->GetBooleanPref(kInternalPath, "use_list", true);
    gInternal.useThemes = store->GetBooleanPref(kInternalPath, "use_themes", true);
    gInternal.showMore = store->GetBooleanPref(kInternalPath, "show_more", true);
    gInternal.foldTools = store->GetBooleanPref(kInternalPath, "fold_tools", true);
  }
  ReadDesignerPreferences(store);
  // The defaults of new objects: the user's template, else the program's.
  if (VQzDatabase* host = VQzDatabase::GetCurrentDatabase()) {
    std::vector<uBYTE> stream;
    if (ReadObjectsTemplate(&stream) == 0) {
      VRefPtr<VLayoutDocument> defaults = VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(host));
      if (LoadKindDefaults(*defaults, stream) != 0)
        std::fprintf(stderr, "qzdeskrun: the form editor's objects template is damaged: part of it is used\n");
    }
  }
}

sLONG StoreObjectsTemplate() {
  std::vector<uBYTE> stream;
  if (!SaveKindDefaults(stream)) return -2;
  return WriteObjectsTemplate(&stream);
}

void ForgetFormEditorSettings() {
  ClearKindDefaults();
  gLoaded = false;
  gDesigner = FormEditorDesignerSettings();
  gInternal = FormEditorInternalSettings();
}

sLONG ReadObjectsTemplate(std::vector<uBYTE>* out, const VPreferences* store) {
  if (!out) return -50;
  if (!store) store = HostPreferences();
  if (!store) return -1;
  VString text;
  bool own = false;
  {
    StCriticalSectionLocker lock(store->GetLock());
    // The store's own value: a parent's does not count.
    if (store->GetSettings()) {
      auto alone = VRefPtr<VPreferences>::Adopt(new VPreferences(store->GetSettings()));
      own = alone->GetStringPref(kInternalPath, kTemplateKey, text);
    }
  }
  if (own && !text.IsEmpty()) {
    std::vector<char> bytes;
    if (text.DecodeBase64(bytes)) {
      out->assign(bytes.begin(), bytes.end());
      return 0;
    }
    // A damaged key would leave new objects without defaults: the built-in ones are used.
    std::fprintf(stderr, "qzdeskrun: the form editor's objects template is not Base64: the built-in one is used\n");
  }
  return ReadBuiltInTemplate(*out);
}

sLONG WriteObjectsTemplate(const std::vector<uBYTE>* block, VPreferences* store) {
  if (!block) return -50;
  if (!store) store = HostPreferences();
  if (!store) return -1;
  VString text;
  text.EncodeBase64(block->data(), VSize(block->size()));
  {
    StCriticalSectionLocker lock(store->GetLock());
    store->SetStringPref(kInternalPath, kTemplateKey, text);
    store->SetChanged(true);
  }
  // Written out with the user's preferences.
  if (VQzDatabase* host = VQzDatabase::GetCurrentDatabase(); host && host->GetUserPreferences() == store)
    host->SaveUserPreferences();
  return 0;
}
