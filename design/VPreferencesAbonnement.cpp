#include "design/VPreferencesAbonnement.h"

#include "design/CodeEditorArea.h"
#include "design/MethodEditorPreferences.h"
#include "platform/fundus/VTask.h"

VPreferencesAbonnement::VPreferencesAbonnement(CodeEditorArea* area, MethodEditorPreferences* preferences)
    : fPreferences(preferences), fArea(area) {
  if (!fPreferences || !fArea) return;
  fConnection = fPreferences->Connect(nexa::VTask::GetCurrent(), [this] { ApplyPreferences(); });
  ApplyPreferences();
}

VPreferencesAbonnement::~VPreferencesAbonnement() {
  if (fPreferences && fConnection) fPreferences->Disconnect(fConnection);
}

void VPreferencesAbonnement::ApplyPreferences() {
  if (!fPreferences || !fArea) return;
  fArea->ShowLineNumbers(fPreferences->GetShowLineNumbers());
  fPreferences->WriteStyles(fArea->GetStyleReceiver());
  fArea->SetFont(fPreferences->GetFontName(), fPreferences->GetFontSize());
  fArea->SetMatchingParenthesisStyle(fPreferences->GetMatchingParenthesisStyle());
  // The matching parenthesis colour last, after the protected text's.
  for (const nexa::sLONG index : {0, 1, 2, 3, 4, 5, 7, 6}) fArea->SetColor(index, fPreferences->GetColor(index));
}
