#include "runtime/QzErrorCodeTexts.h"

#include "app/base/VQzLocalizationManager.h"
#include "platform/fundus/VErrorBase.h"
#include "runtime/VErrorQz_generic.h"

using nexa::sWORD;

// The texts live in the program's localized resources, keyed "ERR_QZRT_" and the code.
bool GetErrorCodeText(sWORD code, nexa::VString& out) {
  VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager();
  if (!manager) return false;
  nexa::VString key("ERR_QZRT_");
  key.AppendLong(code);
  return manager->LocalizeKey(key, out);
}

sWORD GetLanguageErrorCode(const nexa::VErrorContext* context) {
  if (!context || context->IsEmpty()) return 0;
  for (const nexa::VErrorBase* error : {context->GetLast(), context->GetFirst()})
    if (nexa::ErrorComponent(error->GetError()) == kQzRuntimeComponent) return sWORD(nexa::ErrorCode(error->GetError()));
  return -1;
}

sWORD ToolboxErrorToMacError(nexa::VError error) {
  struct Mapping {
    nexa::VError error;
    sWORD mac;
  };
  static constexpr Mapping kMappings[] = {
      {nexa::VE_MEMORY_FULL, -108},       {nexa::VE_FILE_NOT_FOUND, -43},   {nexa::VE_FILE_CANNOT_OPEN, -54},
      {nexa::VE_FILE_CANNOT_READ, -36},   {nexa::VE_FILE_CANNOT_WRITE, -36}, {nexa::VE_FOLDER_NOT_FOUND, -120},
      {nexa::VE_STREAM_EOF, -39},         {nexa::VE_STREAM_NOT_OPENED, -38},
  };
  if (error == nexa::VE_OK) return 0;
  for (const Mapping& m : kMappings)
    if (m.error == error) return m.mac;
  // A Mac OS code carried as it is.
  if (nexa::ErrorComponent(error) == kQzRuntimeComponent) return sWORD(nexa::ErrorCode(error));
  return 0;
}
