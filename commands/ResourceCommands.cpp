// The databases' picture library.
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "database/VQzDatabase.h"
#include "language/values/VDataSource.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/pictor/VPicture.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::uBYTE;
using nexa::VString;

namespace {

VPictureLibrary* LibraryOf(const CommandCall& call) {
  VQzDatabase* database = GetCallDatabase(call);
  VQzPictureManager* pictures = database ? database->GetPictureLibrary() : nullptr;
  return pictures ? pictures->GetPictureLibrary() : nullptr;
}

bool IsNameParameter(const CommandCall& call, sLONG n) { return IsTextValueType(GetParameterType(call, n)); }

// The picture number a parameter names: a number, or the name of a library picture.
bool PictureNumberParameter(const CommandCall& call, sLONG n, VPictureLibrary& library, sLONG& out) {
  if (!IsNameParameter(call, n)) {
    out = GetLongParameter(call, n);
    return true;
  }
  VString name;
  GetTextParameter(call, n, name);
  return library.FindPictureByName(name, out);
}

}  // namespace

// Picture library list(numbers; names)
void Command_564(CommandCall& call, sLONG) {
  VPictureLibrary* library = LibraryOf(call);
  auto* numbers = new nexa::VJSONArray;
  std::vector<VString> names;
  if (library) {
    library->CheckForChanges();
    for (const auto& [number, name] : library->GetPictures()) {
      numbers->Push(nexa::VJSONValue(number));
      names.push_back(name);
    }
  }
  const bool ok = SetArrayParameterFromJSON(call, 1, VT_ARRAY_LONGINT, numbers) && SetTextArrayParameter(call, 2, names);
  numbers->Release();
  if (!ok) RaiseCallError(54, call);
}

// Get picture from library(number or name; picture): OK 0 and an empty picture when the library
// has no such picture.
void Command_565(CommandCall& call, sLONG) {
  VPictureLibrary* library = LibraryOf(call);
  nexa::VPicture picture;
  sLONG number = 0;
  const bool found = library && PictureNumberParameter(call, 1, *library, number) && library->CopyPicture(number, picture);
  if (GetPendingLanguageErrorCode() != 0) return;
  SetPictureParameter(call, 2, picture);
  SetOKVariable(call, found);
}

// Set picture to library(picture; number; name): adds or replaces the picture of that number.
void Command_566(CommandCall& call, sLONG) {
  nexa::VPicture picture;
  {
    DataSourceRef source(GetParameterDataSource(call, 1, true));
    if (!source || source->GetPicture(picture) != 0) return;
  }
  sLONG number = GetLongParameter(call, 2);
  VString name;
  GetTextParameter(call, 3, name);
  if (GetPendingLanguageErrorCode() != 0) return;
  VPictureLibrary* library = LibraryOf(call);
  if (number <= 0 || number > 32767) return RaiseCallError(-9, call);
  const bool ok = library && !picture.IsEmpty() && library->SetPicture(number, name, picture, 0) == nexa::VE_OK;
  SetOKVariable(call, ok);
}

// Remove picture from library(number or name)
void Command_567(CommandCall& call, sLONG) {
  VPictureLibrary* library = LibraryOf(call);
  sLONG number = 0;
  const bool ok = library && PictureNumberParameter(call, 1, *library, number) && library->RemovePicture(number) == nexa::VE_OK;
  if (GetPendingLanguageErrorCode() != 0) return;
  SetOKVariable(call, ok);
}
