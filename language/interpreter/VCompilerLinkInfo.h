#pragma once
// The link information of compiled code and the linking of its components. Resources (type
// 'IX86', little-endian):
//   -7 required components: count n, name pool size, n entries (component index from 1, name
//      offset), the pool of length-prefixed names; with code format 38 each name is followed by
//      the service slot count the component had when this code was compiled.
//   -5 required and -6 exported methods: count c, signature words d, name pool size s, c entries
//      of four 32-bit values, the signature pool (2 d bytes), the name pool. A required entry is
//      (component index, resolved slot index, name offset, signature offset in words); an
//      exported one (-, slot value, name offset, signature offset), sorted by name.
// Every offset and count is checked against its block when the resources are read.
#include <cstdint>
#include <vector>

#include "platform/fundus/VString.h"

class ICompiledCodeDatabase;
class VDBLanguageRoot_compiled;
struct CompiledCodeHeader;

class VCompilerLinkInfo {
 public:
  struct Component {
    nexa::sLONG index;
    nexa::uLONG nameOffset;
  };
  struct Method {
    nexa::sLONG first;  // component index (required) or unused (exported)
    nexa::sLONG slot;   // resolved slot index (required) or slot value (exported)
    nexa::uLONG nameOffset;
    nexa::uLONG signatureOffset;
  };

  explicit VCompilerLinkInfo(VDBLanguageRoot_compiled* root);
  virtual ~VCompilerLinkInfo();

  // Reads -5, -6 and -7; error 6 (pushed) when one is missing or malformed.
  bool LoadCompiledLinkInfo();

  nexa::sLONG CountRequiredComponents() const { return nexa::sLONG(fComponents.size()); }
  const Component& GetRequiredComponent(nexa::sLONG i) const { return fComponents[size_t(i)]; }
  // The name of a required component (length-prefixed) and, for format 38, the byte after it.
  const uint8_t* GetComponentName(const Component& component) const;
  uint8_t GetComponentServiceCount(const Component& component) const;

  const std::vector<Method>& GetRequiredMethods() const { return fRequired.entries; }
  const uint8_t* GetRequiredMethodName(const Method& method) const { return fRequired.Name(method); }
  // The exported method of that name; null when there is none.
  const Method* FindExportedMethod(const uint8_t* name) const;
  // Word 1 of a signature, then its parameter type words.
  nexa::sLONG GetRequiredParameterCount(const Method& method) const { return fRequired.ParameterCount(method); }
  nexa::sLONG GetExportedParameterCount(const Method& method) const { return fExported.ParameterCount(method); }
  nexa::uWORD GetRequiredParameterType(const Method& method, nexa::sLONG i) const { return fRequired.ParameterType(method, i); }
  nexa::uWORD GetExportedParameterType(const Method& method, nexa::sLONG i) const { return fExported.ParameterType(method, i); }

 private:
  struct MethodTable {
    std::vector<Method> entries;
    std::vector<nexa::uWORD> signatures;
    std::vector<uint8_t> names;

    bool Read(const std::vector<uint8_t>& data);
    const uint8_t* Name(const Method& method) const { return names.data() + method.nameOffset; }
    nexa::sLONG ParameterCount(const Method& method) const { return nexa::sWORD(signatures[method.signatureOffset + 1]); }
    nexa::uWORD ParameterType(const Method& method, nexa::sLONG i) const {
      return signatures[method.signatureOffset + 2 + size_t(i)];
    }
  };
  bool ReadComponents(const std::vector<uint8_t>& data, bool withServiceCounts);

  VDBLanguageRoot_compiled* fRoot;
  std::vector<Component> fComponents;
  std::vector<uint8_t> fComponentNames;
  MethodTable fRequired;
  MethodTable fExported;
};

// Links a root's code with its components: fills the component numbers, the component headers
// and the resolved slots. Every failed check pushes its 'qzcm' error and the others are still
// checked; the methods are checked only when every component was found.
bool LinkCompiledComponents(VDBLanguageRoot_compiled* root, ICompiledCodeDatabase* database,
                            std::vector<nexa::sLONG>& componentNumbers,
                            std::vector<CompiledCodeHeader*>& componentHeaders, std::vector<nexa::sLONG>& resolvedSlots);
