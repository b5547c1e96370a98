#pragma once
// Prepares the text of a statement a method sends to an ODBC data source: comments go, and
// every host reference written in it (":var", ":$local", ":<>shared", "<<$x>>", ":[Table]Field",
// ":Table.Field") becomes the parameter marker "?", recorded in statement order. Quoted parts
// are never looked into, so a reference can only come from the method's own text.
#include <functional>
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

struct StmtReference {
  bool isVariable = true;
  nexa::sWORD scope = 1;  // variables: 0 local, 1 process, 2 interprocess
  nexa::VString name;     // variables: without prefix; fields: "[Table]Field"
  // The reference as the bindings name it: "$x", "<>x", "x" or "[Table]Field".
  nexa::VString BindingName() const;
};

class VStmtPreprocessor : public nexa::VObject {
 public:
  // fieldExists tells whether "[Table]Field" names a field; without it every field is taken.
  VStmtPreprocessor(const nexa::VString& statement, std::function<bool(const nexa::VString&)> fieldExists = {});

  void StripComments();
  nexa::sWORD Tokenize();
  bool IsAtEnd() const { return fCursor >= nexa::sLONG(fReferences.size()); }
  const StmtReference* GetCurrentReference() const { return IsAtEnd() ? nullptr : &fReferences[size_t(fCursor)]; }
  void Advance() {
    if (!IsAtEnd()) ++fCursor;
  }
  nexa::sLONG GetReferenceCount() const { return nexa::sLONG(fReferences.size()); }
  const std::vector<StmtReference>& GetReferences() const { return fReferences; }
  const nexa::VString& GetOutput() const { return fOutput; }
  const nexa::VString& GetInput() const { return fInput; }

 private:
  // Reads the reference beginning at `start`: the index of its last character, or -100.
  nexa::sLONG ParseReference(nexa::sLONG start, StmtReference& out);

  nexa::sLONG fCursor = 0;
  std::vector<StmtReference> fReferences;
  nexa::VString fOutput;
  nexa::VString fInput;
  std::function<bool(const nexa::VString&)> fFieldExists;
};
