#include "database/FormGeometryFile.h"

#include <filesystem>

#include "database/TableProxyHelpers.h"
#include "database/VQzDatabase.h"

namespace fs = std::filesystem;

namespace {

// A name as one path component: separators and a leading dot would leave the folder.
std::string SafeComponent(const nexa::VString& name) {
  std::string text = name.ToUTF8();
  for (char& c : text)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  if (!text.empty() && text[0] == '.') text[0] = '_';
  return text;
}

}  // namespace

std::string FindFormGeometryFile(VQzDatabase* database, VDBQzTableProxy* table, const nexa::VString& formName) {
  if (!database || formName.IsEmpty()) return std::string();
  const fs::path structure = database->GetStructureFilePath();
  if (structure.empty()) return std::string();
  fs::path folder = structure.parent_path() / "Preferences" / "FormGeometry";
  if (table) {
    nexa::VString tableName;
    GetTableName(table, tableName);
    folder /= SafeComponent(tableName);
  }
  return (folder / (SafeComponent(formName) + ".json")).string();
}
