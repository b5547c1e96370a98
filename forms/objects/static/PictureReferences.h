#pragma once
// Picture references of form objects (static pictures, picture buttons and menus, bevel
// buttons): "file:PATH" a picture file of the application's Resources folder (never outside
// it), "var:NAME" a picture variable of the process ("var:<>NAME" an interprocess one),
// "pictlib:N" or "?N" picture N of the database's picture library, "PICT:N" and "cicn:N" the
// legacy picture or colour icon N of the database's resource files; a text without a prefix
// names a variable too.
#include "platform/fundus/VString.h"

namespace nexa {
class VPicture;
}
class VFormContext;

// 0 none, 1 file, 2 variable, 3 picture library, 4 legacy resource.
nexa::sLONG ParsePictureReferencePrefix(const nexa::VString& text, nexa::VString* outName = nullptr);
bool IsPictureReference(const nexa::VString& text);
// Builds a reference of a kind (1 file, 2 variable, 3 picture library).
nexa::VString MakePictureReference(nexa::sLONG kind, const nexa::VString& name);
// The picture the reference names for a form; false (an empty picture) when there is none.
bool LoadPictureReference(const VFormContext* context, const nexa::VString& reference, nexa::VPicture& outPicture);
