#pragma once
// Builds the source text of a method, line by line, for code the program writes on the user's
// behalf. Lines end with a line feed.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VCodeGenerator : public nexa::VObject {
 public:
  VCodeGenerator();
  ~VCodeGenerator() override;

  // Zero-terminated text in the legacy character set.
  void AppendCString(const char* text);
  void AppendComment(const nexa::VString& text);
  void NewLine();
  void GetText(nexa::VString& out) const { out = fText; }

  // "target:=", the command's name, "(" the arguments separated by ";" ")" when there are any,
  // and a line feed. A null argument writes nothing but keeps its separator.
  void AppendAssignment(const char* target, nexa::sLONG command,
                        const std::vector<const char*>& arguments);
  void AppendCommandCall(nexa::sLONG command, const std::vector<const char*>& arguments);

 private:
  nexa::VString fText;
};
