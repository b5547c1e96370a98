#include "design/formwizard/WizardPictures.h"

#include "database/VQzDatabase.h"
#include "design/VObjectResizeKnob.h"
#include "design/formwizard/WizardResources.h"
#include "platform/pictor/VPicture.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"

using namespace nexa;

sLONG ImportProgramPicture(const VString& path, sLONG highest) {
  VQzDatabase* host = GetWizardHostDatabase();
  VQzPictureManager* pictures = host ? host->GetPictureLibrary() : nullptr;
  VPictureLibrary* library = pictures ? pictures->GetPictureLibrary() : nullptr;
  if (!library || path.IsEmpty()) return 0;
  sLONG number = 0;
  if (library->FindPictureByName(path, number)) return number <= highest ? number : 0;
  const VPicture* picture = GetFormEditorPicture(path.ToUTF8());
  if (!picture || picture->IsEmpty()) return 0;
  number = library->NewPictureNumber();
  if (number > highest) return 0;
  if (library->SetPicture(number, path, *picture, VPictureLibrary::kModeByName) != VE_OK) return 0;
  return library->HasPicture(number) ? number : 0;
}

VString ImportFormatPictures(const VString& format) {
  // The parts of a format are separated by ";"; a picture part begins with "#".
  VString out, part;
  const sLONG length = format.GetLength();
  for (sLONG i = 0; i <= length; ++i) {
    if (i < length && format[i] != ';') {
      part.AppendUniChar(format[i]);
      continue;
    }
    if (part.GetLength() > 1 && part[0] == '#') {
      VString path;
      part.GetSubString(2, part.GetLength() - 1, path);
      if (const sLONG number = ImportProgramPicture(path)) {
        part = VString("?");
        VString digits;
        digits.FromLong(number);
        part += digits;
      }
    }
    out += part;
    if (i < length) out.AppendUniChar(';');
    part.Clear();
  }
  return out;
}
