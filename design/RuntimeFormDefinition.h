#pragma once
// The form definition the runtime shows, built from a chunked form layout: every object is read
// as a layout object, turned into its runtime record and dropped; the form's properties fill the
// form record.
#include <vector>

#include "platform/fundus/Kernel.h"

class VDBQzTableProxy;
class VFormRecord;
class VLayoutDocument;
class VQzDatabase;

// The definition of a form's layout data, or null with the code of the failure in outError
// (-36 when an object could not be converted, the chunk engine's codes otherwise).
VFormRecord* BuildRuntimeFormDefinition(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG formKey,
                                        nexa::sLONG layoutId, const std::vector<nexa::uBYTE>& data,
                                        nexa::sLONG* outError = nullptr);
bool ConvertLayout(VLayoutDocument& document, const std::vector<nexa::uBYTE>& data, VFormRecord*& outDefinition,
                   nexa::sLONG* outError = nullptr);
