#include "app/QzSettingsDialog.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "platform/fundus/VFile.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "runtime/StandardFolder.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

constexpr const char kMessageObject[] = "tMessage";

// The program's settings: what a new database starts with.
const std::vector<QzSettingsPage> kProgramPages = {
    {"/General",
     {{"automatic_backup_strategy", "general/new_databases", "automatic_backup_strategy", false, 0}}},
};

// The database's settings, as the runtime reads them.
const std::vector<QzSettingsPage> kDatabasePages = {
    {"/General",
     {{"allow_user_settings", "general", "allow_user_settings", false, 0},
      {"execute_host_database_event", "general", "execute_host_database_event", false, 0}}},
    {"/Interface",
     {{"prevent_drop_not_coming_from_qz", "interface/misc", "prevent_drop_not_coming_from_qz", false, 0},
      {"fields_enterable_in_dialogs", "interface/misc", "fields_enterable_in_dialogs", false, 1},
      {"radio_buttons_grouped_by_name", "interface/misc", "radio_buttons_grouped_by_name", false, 0},
      {"formula_editor_with_full_lists", "interface/user", "formula_editor_with_full_lists", false, 0}}},
    {"/Database",
     {{"unicode_mode", "database/misc", "unicode_mode", false, 1},
      {"allow_nested_transactions", "database/misc", "allow_nested_transactions", false, 1},
      {"period_and_commas_in_numerics", "database/misc", "period_and_commas_in_numerics", false, 1},
      {"allow_data_read_only", "database/data_storage", "allow_data_read_only", false, 0},
      {"adaptative", "database/cache", "adaptative", false, 1},
      {"object_inversion", "database/intl", "object_inversion", true, 0}}},
    {"/Client-server",
     {{"use_encryption", "database/server/network/client_server", "use_encryption", false, 0},
      {"connections_timeout", "server/network/client_server", "connections_timeout", true, 1}}},
    {"/SQL",
     {{"port_number", "sql/publication", "port_number", true, 0},
      {"enable_ssl", "sql/publication", "enable_ssl", false, 0},
      {"case_sensitive", "sql/engine", "case_sensitive", false, 0}}},
};

sLONG ReadItem(const VPreferences& settings, const QzSettingItem& item) {
  if (item.isLong) return settings.GetLongPref(item.path, item.key, item.defaultValue);
  return settings.GetBooleanPref(item.path, item.key, item.defaultValue != 0) ? 1 : 0;
}

void WriteItem(VPreferences& settings, const QzSettingItem& item, sLONG value) {
  if (item.isLong)
    settings.SetLongPref(item.path, item.key, value);
  else
    settings.SetBooleanPref(item.path, item.key, value != 0);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

class VSettingsDialogDelegate : public IQzDialogDelegate {
 public:
  VSettingsDialogDelegate(const QzSettingsDialogCall& call, VPreferences* shown) : fCall(call), fShown(shown) {}
  bool IsStored() const { return fStored; }

  void Fill(VQzDialog* dialog) {
    for (const QzSettingsPage& page : GetSettingsPages(fCall.kind))
      for (const QzSettingItem& item : page.items) dialog->SetLongVariable(VString(item.variable), ReadItem(*fShown, item));
    dialog->MarkVariablesChanged();
  }

  // The page buttons, bPage1 and on, show their page.
  void ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) override {
    const std::string text = name.ToUTF8();
    if (text.rfind("bPage", 0) != 0) return;
    const sLONG page = sLONG(std::atoi(text.c_str() + 5));
    if (page >= 1 && page <= sLONG(GetSettingsPages(fCall.kind).size())) dialog->GotoPage(page);
  }

  // Only what the user changed is written: the rest keeps coming from where it came from.
  bool CanAccept(VQzDialog* dialog) override {
    VRefPtr<VPreferences> stored = LoadStoredSettings(fCall);
    bool changed = false;
    for (const QzSettingsPage& page : GetSettingsPages(fCall.kind)) {
      for (const QzSettingItem& item : page.items) {
        const sLONG value = item.isLong ? dialog->GetLongVariable(VString(item.variable))
                                        : (dialog->GetLongVariable(VString(item.variable)) != 0 ? 1 : 0);
        if (value == ReadItem(*fShown, item)) continue;
        WriteItem(*stored, item, value);
        changed = true;
      }
    }
    if (!changed) return true;
    if (!StoreSettings(fCall, *stored)) {
      dialog->SetObjectTitle(VString(kMessageObject), false, VString("The settings could not be saved."));
      dialog->MarkVariablesChanged();
      return false;
    }
    fStored = true;
    return true;
  }

 private:
  const QzSettingsDialogCall& fCall;
  VPreferences* fShown;
  bool fStored = false;
};

}  // namespace

const std::vector<QzSettingsPage>& GetSettingsPages(sLONG kind) { return kind == 1 ? kProgramPages : kDatabasePages; }

sLONG FindSettingsPage(sLONG kind, const VString& path) {
  std::string first = path.ToUTF8();
  if (!first.empty() && first[0] == '/') first.erase(0, 1);
  first = "/" + first.substr(0, first.find('/'));
  const std::vector<QzSettingsPage>& pages = GetSettingsPages(kind);
  for (size_t i = 0; i < pages.size(); ++i)
    if (VString(pages[i].path).EqualToString(VString(first.c_str()), false)) return sLONG(i + 1);
  return 1;
}

std::string GetSettingsFilePath(const QzSettingsDialogCall& call, bool create) {
  if (call.kind == 1) return VQzDatabase::GetProgramSettingsPath(create);
  fs::path folder = call.kind == 3 && call.database ? GetStandardFolder(42, create, call.database) : fs::path();
  if (folder.empty()) return {};
  std::error_code ec;
  if (create) fs::create_directories(folder, ec);
  return (folder / "settings.QzSettings").string();
}

VRefPtr<VPreferences> LoadStoredSettings(const QzSettingsDialogCall& call) {
  auto settings = VRefPtr<VPreferences>::Adopt(new VPreferences);
  std::string text;
  if (call.kind == 2) {
    CPseudoResManager* resources = call.database ? call.database->GetPseudoResourceManager() : nullptr;
    std::vector<uBYTE> data;
    if (resources && resources->GetResource(kResType_Settings, 0, data)) text.assign(data.begin(), data.end());
  } else if (std::string path = GetSettingsFilePath(call, false); !path.empty()) {
    text = ReadWholeFile(path);
  }
  if (!text.empty()) settings->LoadFromXML(VString(text.c_str()));
  return settings;
}

bool StoreSettings(const QzSettingsDialogCall& call, const VPreferences& settings) {
  VString xml;
  if (settings.SaveToXML(xml) != VE_OK) return false;
  const std::string text = xml.ToUTF8();
  bool stored = false;
  if (call.kind == 2) {
    VQzDatabase_application_impl* application = call.database ? call.database->GetApplicationDatabase() : nullptr;
    CPseudoResManager* resources = call.database ? call.database->GetPseudoResourceManager() : nullptr;
    stored = resources && (!application || application->IsStructureWritable()) &&
             resources->WriteResource(kResType_Settings, 0, text.data(), text.size()) == 0;
  } else if (std::string path = GetSettingsFilePath(call, true); !path.empty()) {
    stored = ReplaceFileContent(VFilePath(VString(path.c_str())), text.data(), VSize(text.size())) == VE_OK;
  }
  // The database reads its settings again and applies them.
  if (stored && call.database && call.database->CreatePreferences()) call.database->OnPreferencesChanged(nullptr);
  return stored;
}

bool RunSettingsDialog(const QzSettingsDialogCall& call) {
  // What the dialog shows first: the stored values over those that apply now.
  VRefPtr<VPreferences> stored = LoadStoredSettings(call);
  // Under the user's settings come the structure's, under those the program's defaults.
  VPreferences* top = call.database ? call.database->GetPreferences() : nullptr;
  VPreferences* structure = top && top->GetBooleanPref("general", "allow_user_settings", false) ? top->GetParent() : top;
  VPreferences* under = call.kind == 3 ? structure : structure ? structure->GetParent() : nullptr;
  auto shown = VRefPtr<VPreferences>::Adopt(new VPreferences(stored->GetSettings(), under));
  VSettingsDialogDelegate delegate(call, shown.Get());
  VQzDialog* dialog = NewDialogFromForm(GetDialogDatabase(), VString(call.form.c_str()), &delegate, false);
  if (!dialog) return false;
  delegate.Fill(dialog);
  dialog->OpenWindow(1, 0);
  dialog->GotoPage(FindSettingsPage(call.kind, call.page));
  dialog->RunModalLoop();
  const bool accepted = dialog->IsAccepted();
  VQzDialog::CloseAndReleaseDialog(&dialog);
  return accepted;
}

void InstallSettingsDialog() { VQzPreferences::SetDialogRunner(&RunSettingsDialog); }
