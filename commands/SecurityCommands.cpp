// Key pairs, encrypted BLOBs and certificate requests: the language's side of the security
// library's four commands, reading and writing the call's parameters for them.
#include <cstring>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/VDataSource_blob_link.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "runtime/QzErrorReporting.h"
#include "runtime/Security.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

class CommandSecurityCall : public ISecurityCommandCall {
 public:
  explicit CommandSecurityCall(CommandCall& call) : fCall(call) {}

  sLONG CountParameters() const override { return fCall.parameterCount; }

  bool GetOptionalLongParameter(sLONG index, sLONG* value) override {
    if (index > fCall.parameterCount || !IsNumericValueType(GetParameterType(fCall, index))) return false;
    *value = GetLongParameter(fCall, index);
    return GetPendingLanguageErrorCode() == 0;
  }

  bool GetBlobParameter(sLONG index, std::vector<uint8_t>* bytes) override {
    if (index > fCall.parameterCount) return false;
    VDataSource_blob_link blob(fCall, index);
    if (!blob.EnsureBlob(false)) return false;
    sLONG size = 0;
    if (blob.GetSize(&size) != 0) return false;
    bytes->resize(size_t(size));
    return size == 0 || blob.ReadAt(0, bytes->data(), size) == 0;
  }

  bool SetBlobParameter(sLONG index, const void* bytes, size_t size) override {
    VDataSource_blob_link blob(fCall, index);
    if (!blob.EnsureBlob(true)) return false;
    return RaiseCommandError(fCall.block, blob.Assign(bytes, sLONG(size)), VT_BLOB, true);
  }

  bool GetLongArrayParameter(sLONG index, std::vector<sLONG>* elements) override {
    return ReadArray(index, false, [&](const ValueCell* array, sLONG i) {
      elements->push_back(GetLongElement(array, i));
    });
  }

  bool GetTextArrayParameter(sLONG index, std::vector<std::string>* elements) override {
    return ReadArray(index, true, [&](const ValueCell* array, sLONG i) {
      VString text;
      GetTextElement(array, i, text);
      elements->push_back(text.ToUTF8());
    });
  }

  void ReportError(sLONG index, sLONG code, bool storePending) override {
    if (storePending)
      ReportCommandError(fCall.block, index, nexa::sWORD(code));
    else
      ReportIndexedLanguageError(fCall.block, index, nexa::sWORD(code));
  }

  void SetOKVariable(bool ok) override { ::SetOKVariable(fCall, ok); }

 private:
  template <class Reader>
  bool ReadArray(sLONG index, bool texts, Reader read) {
    ValueCell array{};
    bool ok = index <= fCall.parameterCount && CopyParameterValue(fCall, index, &array);
    uint8_t element = ok ? ElementTypeOfArray(array.type) : uint8_t(VT_UNDEFINED);
    ok = ok && (texts ? IsTextValueType(element) : IsNumericValueType(element));
    if (!ok) {
      bool isArray = element != VT_UNDEFINED;
      nexa::sWORD code = kCmdErrNotAnArray;
      if (isArray) code = texts ? kCmdErrWrongKind : kCmdErrNotANumberArray;
      RaiseCallError(code, fCall);
    } else {
      for (sLONG i = 1, n = GetArrayValueCount(&array); i <= n; ++i) read(&array, i);
    }
    ClearValueCell(&array);
    return ok;
  }

  CommandCall& fCall;
};

template <void (*Run)(ISecurityCommandCall&)>
void RunSecurityCommand(CommandCall& call) {
  // Loaded on first use, as the HTTP client does for its own needs: most runs never encrypt.
  if (!IsSSLLibraryLoaded()) LoadSSLLibrary();
  CommandSecurityCall adapter(call);
  Run(adapter);
}

}  // namespace

void Command_688(CommandCall& call, sLONG) { RunSecurityCommand<RunKeyPairCommand>(call); }
void Command_689(CommandCall& call, sLONG) { RunSecurityCommand<RunEncryptCommand>(call); }
void Command_690(CommandCall& call, sLONG) { RunSecurityCommand<RunDecryptCommand>(call); }
void Command_691(CommandCall& call, sLONG) { RunSecurityCommand<RunCertificateRequestCommand>(call); }
