#include "database/VQzSettingsWriter.h"

#include <string>

#include "database/VQzDatabase.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"

using nexa::VPreferences;

namespace {

// The settings of the structure itself: below the user's own settings when the structure lets
// users have some.
VPreferences* StructureSettings(VQzDatabase* database) {
  VPreferences* top = database ? database->GetPreferences() : nullptr;
  if (top && top->GetParent() && top->GetBooleanPref("general", "allow_user_settings", false)) return top->GetParent();
  return top;
}

}  // namespace

std::recursive_mutex& VQzSettingsWriter::GetSettingsLock() {
  static std::recursive_mutex lock;
  return lock;
}

VQzSettingsWriter::VQzSettingsWriter(VQzDatabase* database)
    : fLock(GetSettingsLock()), fDatabase(database), fSettings(StructureSettings(database)) {}

VQzSettingsWriter::~VQzSettingsWriter() {
  if (!fSaved) Save();
}

bool VQzSettingsWriter::Save() {
  fSaved = true;
  if (!fDatabase || !fSettings) return false;
  VQzDatabase_application_impl* application = fDatabase->GetApplicationDatabase();
  CPseudoResManager* resources = fDatabase->GetPseudoResourceManager();
  if (!resources || (application && !application->IsStructureWritable())) return false;
  nexa::VString xml;
  if (fSettings->SaveToXML(xml) != nexa::VE_OK) return false;
  const std::string text = xml.ToUTF8();
  return resources->WriteResource(kResType_Settings, 0, text.data(), text.size()) == 0;
}
