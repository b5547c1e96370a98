#include "forms/FormPreviewPicture.h"

#include <vector>

#include "design/VCurrentForm.h"
#include "forms/VFormContext.h"
#include "forms/VPrintingFormContext.h"
#include "forms/records/VFormList.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureCodec.h"
#include "platform/pictor/VPictureCodecFactory.h"

using namespace nexa;

VPicture* NewFormPreviewPicture(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table,
                                sLONG formKey) {
  VFormList* forms = database ? (table ? database->GetTableFormList(table) : database->GetProjectFormList()) : nullptr;
  sLONG key = 0;
  VString name;
  const sLONG index = forms && formKey != 0 ? forms->FindFormByKey(formKey) : 0;
  if (index < 1 || !forms->GetFormAt(index, &key, &name)) return nullptr;
  auto reference = VRefPtr<VCurrentForm>::Adopt(new VCurrentForm(table));
  reference->SetForm(key, name);
  VFormContext form(database, context, table, 0);
  if (!form.LoadFormFromReference(*reference, 1, 0, 0)) return nullptr;
  form.SetPage(1);
  auto surface = VRefPtr<VDrawSurface>::Adopt(DrawFormPicture(form));
  if (!surface) return nullptr;
  auto* picture = new VPicture;
  if (!SurfaceToPicture(*surface, *picture)) {
    delete picture;
    return nullptr;
  }
  return picture;
}
