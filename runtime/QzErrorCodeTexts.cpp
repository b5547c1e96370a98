#include "runtime/QzErrorCodeTexts.h"

#include "platform/fundus/VErrorBase.h"
#include "runtime/VErrorQz_generic.h"

using nexa::sWORD;

namespace {

struct CodeText {
  sWORD code;
  const char* text;
};

// The runtime's own codes; the texts of the other codes come with the program's resources.
constexpr CodeText kCodeTexts[] = {
    {-33, "The folder is full."},
    {-34, "The disk is full."},
    {-35, "The volume was not found."},
    {-36, "An input/output error occurred."},
    {-37, "The name is not valid."},
    {-38, "The file is not open."},
    {-39, "The end of the file was reached."},
    {-43, "The file {path} was not found."},
    {-44, "The disk is write-protected."},
    {-45, "The file is locked."},
    {-47, "The file is busy."},
    {-48, "A file of that name already exists."},
    {-49, "The file is already open for writing."},
    {-54, "The file cannot be opened for writing."},
    {-108, "Not enough memory."},
    {-120, "The folder was not found."},
    {-1000, "The process was aborted."},
    {2001, "The method was interrupted."},
    {-9991, "The method has no code."},
    {-9996, "Not enough stack space to complete the current method."},
    {-10052, "The network operation was aborted."},
    {-10508, "The method does not exist."},
    {-10509, "The database \"{database_name}\" could not be opened."},
    {-10510, "The component \"{component_name}\" could not be opened."},
    {9980, "XSL error."},
};

}  // namespace

bool GetErrorCodeText(sWORD code, nexa::VString& out) {
  for (const CodeText& entry : kCodeTexts) {
    if (entry.code == code) {
      out = entry.text;
      return true;
    }
  }
  return false;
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
