#pragma once
// Method source text made into the tokens that a structure stores.
#include <string>
#include <vector>

#include "language/interpreter/VQzTokens.h"
#include "platform/fundus/VString.h"

struct MethodSourceError {
  nexa::sLONG line = 0;  // from 1; 0 for the whole text
  std::string message;
};

// The tokens of a method's source text (lines separated by LF, CR LF or CR). False, with the
// errors, when the text cannot be made into tokens.
//
// Until the program's parser tokenises the language, every source line is kept as one line of
// text tokens (kind "unrecognised text"), so that the method's text is stored whole.
bool TokeniseMethodSource(const nexa::VString& source, nexa::VRefPtr<VQzTokens>& out,
                          std::vector<MethodSourceError>& errors);
