#include "language/interpreter/VCodeGenerator.h"

#include <cstring>

#include "language/interpreter/VLegacyLanguage.h"
#include "legacy/compat/MacCharset.h"

using namespace nexa;

VCodeGenerator::VCodeGenerator() = default;
VCodeGenerator::~VCodeGenerator() = default;

void VCodeGenerator::AppendCString(const char* text) {
  if (!text) return;
  VString converted;
  if (MacStringToVString(text, sLONG(std::strlen(text)), converted)) fText.AppendString(converted);
}

void VCodeGenerator::AppendComment(const VString& text) {
  fText.AppendCString("// ");
  fText.AppendString(text);
  NewLine();
}

void VCodeGenerator::NewLine() { fText.AppendUniChar(10); }

void VCodeGenerator::AppendAssignment(const char* target, sLONG command,
                                      const std::vector<const char*>& arguments) {
  AppendCString(target);
  fText.AppendCString(":=");
  AppendCommandCall(command, arguments);
}

void VCodeGenerator::AppendCommandCall(sLONG command, const std::vector<const char*>& arguments) {
  VString name;
  GetCommandName(command, name);
  fText.AppendString(name);
  if (!arguments.empty()) {
    fText.AppendUniChar(u'(');
    for (size_t i = 0; i < arguments.size(); ++i) {
      if (i) fText.AppendUniChar(u';');
      AppendCString(arguments[i]);
    }
    fText.AppendUniChar(u')');
  }
  NewLine();
}
