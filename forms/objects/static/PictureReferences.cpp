#include "forms/objects/static/PictureReferences.h"

#include <filesystem>
#include <memory>

#include "database/VQzDatabase.h"
#include "forms/VFormContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "platform/fundus/VFile.h"
#include "platform/pictor/VPicture.h"
#include "resources/VQzPictureProxy.h"

using nexa::sLONG;
using nexa::VString;

namespace fs = std::filesystem;

sLONG ParsePictureReferencePrefix(const VString& text, VString* outName) {
  struct Prefix {
    const char* text;
    sLONG kind;
  };
  for (Prefix p : {Prefix{"file:", 1}, Prefix{"var:", 2}, Prefix{"pictlib:", 3}, Prefix{"?", 3}, Prefix{"PICT:", 4},
                   Prefix{"cicn:", 4}}) {
    const VString prefix(p.text);
    if (text.GetLength() > prefix.GetLength() && text.GetSubString(1, prefix.GetLength()).EqualToStringRaw(prefix)) {
      if (outName) *outName = text.GetSubString(prefix.GetLength() + 1, text.GetLength() - prefix.GetLength());
      return p.kind;
    }
  }
  if (outName) *outName = text;
  return 0;
}

bool IsPictureReference(const VString& text) { return ParsePictureReferencePrefix(text) != 0; }

VString MakePictureReference(sLONG kind, const VString& name) {
  VString reference(kind == 1 ? "file:" : kind == 3 ? "pictlib:" : "var:");
  reference += name;
  return reference;
}

bool LoadPictureReference(const VFormContext* context, const VString& reference, nexa::VPicture& outPicture) {
  outPicture.Clear();
  VString name;
  sLONG kind = ParsePictureReferencePrefix(reference, &name);
  if (name.IsEmpty() || !context) return false;
  if (kind == 3 || kind == 4) {
    // The database's picture library or its resource files, through the picture manager's caches:
    // the picture follows the library and the resources.
    VQzDatabase* database = context->GetDatabase();
    std::unique_ptr<VQzPictureProxy> proxy(
        database ? NewPictureProxyFromReference(database->GetPictureLibrary(), reference) : nullptr);
    if (!proxy || proxy->GetPicture().IsEmpty()) return false;
    outPicture = proxy->GetPicture();
    return true;
  }
  if (kind == 1) {
    VQzDatabase* database = context->GetDatabase();
    const std::string folder = database ? database->GetResourcesFolder() : std::string();
    if (folder.empty()) return false;
    // A reference stays within the Resources folder: no absolute path, no way up.
    const fs::path relative = fs::path(name.ToUTF8()).lexically_normal();
    if (relative.is_absolute() || relative.empty() || *relative.begin() == "..") return false;
    const nexa::VFile file(VString((fs::path(folder) / relative).string()));
    return file.Exists() && outPicture.FromVFile(file) == nexa::VE_OK && !outPicture.IsEmpty();
  }
  // A variable, "<>" first for an interprocess one.
  uint8_t scope = 1;
  if (name.GetLength() > 2 && name[0] == u'<' && name[1] == u'>') {
    scope = 2;
    name = name.GetSubString(3, name.GetLength() - 2);
  }
  if (!context->GetLanguageContext()) return false;
  auto* variable = new VDataSource_variable(context->GetLanguageContext(), scope, name, 0);
  const bool ok = variable->GetPicture(outPicture) == 0 && !outPicture.IsEmpty();
  variable->Release();
  if (!ok) outPicture.Clear();
  return ok;
}
