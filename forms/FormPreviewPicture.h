#pragma once
// A form's first page drawn from its definition for a table, with no record and no form method
// run: the picture choosers show beside a list of forms.
#include "platform/fundus/VString.h"
#include "platform/pictor/SurfacePicture.h"

class VDBLanguageContext;
class VDBQzTableProxy;
class VQzDatabase;
namespace nexa {
class VDrawSurface;
class VPicture;
}  // namespace nexa

// A new PNG picture of the form of that key in the table's form list (the project forms for no
// table); null when the form does not load or has no size.
nexa::VPicture* NewFormPreviewPicture(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table,
                                      nexa::sLONG formKey);

