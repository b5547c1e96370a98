#pragma once
// A code editor area's subscription to the method editor preferences: the area takes the current
// values at once and again after every change, always in the task that made the subscription.
// Neither the area nor the preferences are owned; the area outlives its subscription.
#include "platform/fundus/VObject.h"

class CodeEditorArea;
class MethodEditorPreferences;

class VPreferencesAbonnement : public nexa::VObject {
 public:
  VPreferencesAbonnement(CodeEditorArea* area, MethodEditorPreferences* preferences);
  ~VPreferencesAbonnement() override;
  VPreferencesAbonnement(const VPreferencesAbonnement&) = delete;
  VPreferencesAbonnement& operator=(const VPreferencesAbonnement&) = delete;

  void ApplyPreferences();

 private:
  MethodEditorPreferences* fPreferences;
  CodeEditorArea* fArea;
  nexa::sLONG fConnection = 0;
};
