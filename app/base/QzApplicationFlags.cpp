#include "app/base/QzApplicationFlags.h"

#include <cstring>

#include <unicode/uloc.h>

bool ApplicationQuitFlag = false;
bool DatabaseOpeningFlag = false;

namespace {
bool gNonRomanScript = false;
}

bool IsNonRomanScript() { return gNonRomanScript; }

void SetNonRomanScript(bool nonRoman) {
  if (nonRoman) gNonRomanScript = true;
}

void InitNonRomanScriptFlag() {
  char full[ULOC_FULLNAME_CAPACITY] = {0};
  char script[ULOC_SCRIPT_CAPACITY] = {0};
  UErrorCode status = U_ZERO_ERROR;
  uloc_addLikelySubtags(uloc_getDefault(), full, sizeof full, &status);
  if (U_FAILURE(status)) return;
  uloc_getScript(full, script, sizeof script, &status);
  if (U_SUCCESS(status) && script[0] && std::strcmp(script, "Latn") != 0) SetNonRomanScript(true);
}
