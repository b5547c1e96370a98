#include "forms/VFormContext.h"

#include <vector>

#include "database/VQzDatabase.h"
#include "design/VCurrentForm.h"
#include "language/interpreter/calcblock.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"

using nexa::sLONG;
using nexa::sWORD;

namespace {

// A definition is an IFF block: 'FORM' in either byte order.
bool IsFormDefinition(const std::vector<nexa::uBYTE>& data) {
  if (data.size() < 4) return false;
  return (data[0] == 'F' && data[1] == 'O' && data[2] == 'R' && data[3] == 'M') ||
         (data[0] == 'M' && data[1] == 'R' && data[2] == 'O' && data[3] == 'F');
}

}  // namespace

VFormContext::VFormContext(VQzDatabase* database, VDBLanguageContext* context, VDBQzTableProxy* table, sLONG flags)
    : fDatabase(database), fLanguageContext(context), fTable(table), fFlags(flags) {}

VFormContext::~VFormContext() = default;

bool VFormContext::LoadFormFromReference(const VCurrentForm& form, sLONG, sLONG, sLONG) {
  fFormKey = 0;
  sLONG key = form.GetFormKey();
  // Definitions are resources with 16-bit ids.
  if (key == 0 || key < -32767 || key > 32767 || !fDatabase) return false;
  // The structure's resources, then the resource files of the database.
  std::vector<nexa::uBYTE> data;
  CPseudoResManager* structure = fDatabase->GetPseudoResourceManager();
  VResourceChain* files = fDatabase->GetResourceChain();
  bool found = (structure && structure->GetResource(kResType_Form, key, data)) ||
               (files && files->GetResource(kResType_Form, key, data));
  if (!found || !IsFormDefinition(data)) return false;
  fFormKey = key;
  if (!fTable) fTable = form.GetTable();
  return true;
}

void VFormContext::GetSize(sWORD* outWidth, sWORD* outHeight) const {
  if (outWidth) *outWidth = fWidth;
  if (outHeight) *outHeight = fHeight;
}

void VFormContext::SetSize(sWORD width, sWORD height) {
  fWidth = width;
  fHeight = height;
}

bool VFormListContext::CancelPendingEntry(sLONG) {
  if (!fPendingEntry) return false;
  fPendingEntry = false;
  return true;
}

VFormContext* GetBlockFormContext(const calcblock* block) {
  return block ? static_cast<VFormContext*>(block->GetFormContext()) : nullptr;
}
