#include "sql/VXMLSettings.h"

#include "sql/VSQLProcessState.h"

VXMLSettings& GetXMLSettings(VDBLanguageContext* context) {
  static VXMLSettings defaults;
  VSQLProcessState* state = VSQLProcessState::Get(context);
  if (!state) return defaults;
  if (!state->fXMLSettings) state->fXMLSettings = std::make_unique<VXMLSettings>();
  return *state->fXMLSettings;
}
