#pragma once
// What the client/server layers and the engine write to the request log. The program installs
// one logger; none is installed until it does.
#include "platform/fundus/VString.h"

namespace nexa {

class CDBQzContext;

class IRequestLogger {
 public:
  virtual ~IRequestLogger() = default;
  virtual void LogMessageText(OsType component, CDBQzContext* context, const char* text, sLONG number) = 0;
  // With sanitise, tabs and CR LF pairs become spaces, so that the text stays one field.
  virtual void LogMessage(OsType component, CDBQzContext* context, const VString& text, sLONG number,
                          bool sanitise) = 0;
  virtual void LogRequest(OsType component, CDBQzContext* context, sLONG request, sLONG bytesIn, sLONG bytesOut,
                          sLONG duration) = 0;
  virtual bool IsEnabled() = 0;
};

// The installed logger (not owned), or null.
IRequestLogger* GetRequestLogger();
void SetRequestLogger(IRequestLogger* logger);

}  // namespace nexa
