#include "legacy/toolbox/graphics/VariableNames.h"

#include <cstring>

namespace oldbox {

sLONG ParseVariableNamePrefix(uBYTE* outName, const uBYTE* name, sLONG kind) {
  const uBYTE length = name[0];
  sLONG result = kind;
  uBYTE prefix = 0;
  if (kind == kVariableClassify) {
    if (length >= 1 && name[1] == 0xD7)
      result = kVariableInterprocess, prefix = 1;
    else if (length >= 2 && name[1] == '<' && name[2] == '>')
      result = kVariableInterprocess, prefix = 2;
    else if (length >= 1 && name[1] == '$')
      result = kVariableLocal, prefix = 1;
    else
      result = kVariableProcess;
  }
  // memmove: the bare name may be written over the name.
  std::memmove(outName + 1, name + 1 + prefix, size_t(length - prefix));
  outName[0] = uBYTE(length - prefix);
  return result;
}

}  // namespace oldbox
