#include "runtime/QzRuntimeErrorDialog.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <set>

#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzWindowManager.h"
#include "app/base/taskuser.h"
#include "app/base/VQzControllerTask.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VTask.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VErrorQz_generic.h"
#include "runtime/VQzScheduler.h"

using nexa::sLONG;
using nexa::VString;

namespace {

std::set<std::u16string>* gIgnoredErrors = nullptr;  // created on first use, kept for the run
ErrorStackArraysFiller gArraysFiller = nullptr;
std::string gErrorLogPath;
sLONG gAbortedByErrors = 0;
bool gErrorLogFailed = false;

std::string Utf8(const VString& s) { return s.ToUTF8(); }

std::string TimeText(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, format, &tm);
  return buffer;
}

std::string EscapeXML(const std::string& text) {
  VString escaped(text.c_str());
  return escaped.TranscodeToXML().ToUTF8();
}

void SendWebErrorPage(IQzLanguageErrorContext* context, const VString& description, const VString& action,
                      const VString& lineText) {
  VString location;
  sLONG line = 0;
  if (context) context->GetCurrentMethodInfo(location, line);
  VString lineNumber;
  if (context) lineNumber.AppendLong(line);
  // The description element carries the failing line, or nothing without an action text.
  std::string xml = BuildRuntimeErrorXML(location, lineNumber, description, action.IsEmpty() ? VString() : lineText);
  if (GetErrorPathHooks().writeWebErrorPage) GetErrorPathHooks().writeWebErrorPage(xml);
}

// Headless, the dialog shows as text on standard output.
void PrintError(const VString& description, const VString& action, const VString& location, sLONG line,
                const VString& lineText, std::ostream& out = std::cout, const char* title = "Runtime error") {
  out << title;
  if (!location.IsEmpty()) out << " in method \"" << Utf8(location) << "\", line " << line;
  out << ":\n  " << Utf8(description) << "\n";
  if (!action.IsEmpty()) out << "  " << Utf8(action) << "\n";
  if (!lineText.IsEmpty()) out << "  > " << Utf8(lineText) << "\n";
  out.flush();
}

}  // namespace

void SetErrorStackArraysFiller(ErrorStackArraysFiller filler) { gArraysFiller = filler; }

sLONG CountMethodsAbortedByErrors() { return gAbortedByErrors; }

void NoteMethodAbortedByError() { ++gAbortedByErrors; }

void GetErrorLineText(const nexa::VErrorBase* error, VString& text, sLONG& start, IQzLanguageErrorContext* context,
                      sLONG& end) {
  start = end = -1;
  text.Clear();
  if (auto* formula = dynamic_cast<const VErrorQz_formula*>(error)) {
    formula->GetLine(text, start, end);
  } else if (context) {
    context->GetCurrentCodeText(text);
  }
}

bool ShowRuntimeErrorDialog(IQzLanguageErrorContext* context) {
  nexa::VTask* task = nexa::VTask::GetCurrent();
  nexa::VErrorContext* pending = task->GetErrorContext(false);
  if (!pending || pending->GetLastError() == nexa::VE_OK) return true;
  // Errors raised under a silent context stay there for whoever installed it.
  if (task->IsErrorContextSilent()) return false;

  if (VQzControllerTask* controller = VQzControllerTask::Get()) {
    bool abort = false;
    if (!controller->AcquireErrorDialog(true, abort)) {
      if (abort && context) context->AbortExecution(true);
      task->FlushErrors();
      return false;
    }
  }

  auto errors = nexa::VRefPtr<nexa::VErrorContext>::Adopt(new nexa::VErrorContext());
  errors->PushErrorsFrom(*pending);
  nexa::VErrorBase* shown = errors->GetLast();

  taskuser* record = GetCurrentTaskUser();
  if (record && (record->IsEnded() || record->IsAbortRequested() || record->GetSilentEvaluationDepth() > 0)) {
    task->FlushErrors();
    return false;
  }
  task->FlushErrors();

  VString lineText, description, action, location;
  sLONG start = -1, end = -1, line = 0;
  GetErrorLineText(shown, lineText, start, context, end);
  shown->GetErrorDescription(description);
  shown->GetActionDescription(action);
  if (context) context->GetCurrentMethodInfo(location, line);

  VString key = location;
  key.AppendCString(";").AppendLong(line).AppendCString(";").AppendString(description);
  if (gIgnoredErrors && gIgnoredErrors->count(key.ToU16())) return false;

  if (record && record->GetCurrentHTTPRequest() && !record->GetCurrentSOAPCall()) {
    task->GetErrorContext(true)->PushErrorsFrom(*errors);  // the page lists them
    SendWebErrorPage(context, description, action, lineText);
    // The page goes to the browser; whoever runs the server reads the error too.
    PrintError(description, action, location, line, lineText, std::cerr, "Runtime error behind a web request");
    task->FlushErrors();
    if (context) context->AbortExecution(false);
    return false;
  }

  // A process of kind -24 runs what the engine's and the SQL server's threads ask: no one is at
  // its screen, and every caller would wait behind a dialog. Its caller gets the failure.
  constexpr sLONG kBridgeProcessKind = -24;
  if (record && record->GetKind() == kBridgeProcessKind) {
    PrintError(description, action, location, line, lineText, std::cerr, "Runtime error behind an SQL or engine call");
    task->FlushErrors();
    if (context) context->AbortExecution(false);
    return false;
  }

  bool traceable = context && context->IsCurrentMethodTraceable();
  const QzErrorPathHooks& hooks = GetErrorPathHooks();
  bool editable = traceable && (!hooks.currentUserMayEdit || hooks.currentUserMayEdit()) && context->CurrentMethodHasCode();
  bool abortable = context != nullptr;

  SetPendingParentWindow(0);
  ShowProcessWindows(CurrentProcessNumber());

  AppendErrorLogEntry(description, action, location, line);
  if (context && gArraysFiller) gArraysFiller(*context, *errors);
  PrintError(description, action, location, line, lineText);

  QzDialogRequest request;
  request.form = lineText.IsEmpty() ? "ErrorRuntime" : "s_mess";
  request.texts = {{"Mess1", description}, {"Mess2", action}, {"MESS_Location", location}};
  VString lineNumber;
  lineNumber.AppendLong(line);
  request.texts.emplace_back("MESS_LocationLine", lineNumber);
  if (!lineText.IsEmpty()) request.texts.emplace_back("Mes_C_mess1", lineText);
  if (abortable) request.choices.push_back("bAbort");
  if (traceable) request.choices.push_back("bTrace");
  if (editable) request.choices.push_back("bEdit");
  request.choices.push_back("bContinue");
  request.defaultChoice = abortable ? "bAbort" : "bContinue";
  SetPendingWindowKind(6);

  // The dialog runs with the process's exclusive sections dropped.
  sLONG exclusive = VQzScheduler::GetCurrentExclusiveCount();
  VQzScheduler::SetCurrentExclusiveCount(0);
  QzDialogAnswer answer = RunHeadlessDialog(request);
  if (answer.hit == "bTrace") {
    context->StartTracing(2);
  } else if (answer.hit == "bAbort") {
    ++gAbortedByErrors;
    context->AbortExecution(false);
  } else if (answer.hit == "bEdit") {
    context->InterruptCurrentBlock();
  } else if (answer.hit == "bContinue" && answer.altKey) {
    if (!gIgnoredErrors) gIgnoredErrors = new std::set<std::u16string>();
    gIgnoredErrors->insert(key.ToU16());
  }
  VQzScheduler::SetCurrentExclusiveCount(exclusive);
  task->FlushErrors();
  return false;
}

std::string BuildRuntimeErrorXML(const VString& method, const VString& line, const VString& description,
                                 const VString& text) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error>\n";
  xml += "<method>" + EscapeXML(Utf8(method)) + "</method>\n";
  xml += "<line>" + EscapeXML(Utf8(line)) + "</line>\n";
  xml += "<contents>" + EscapeXML(Utf8(description)) + "</contents>\n";
  xml += "<description>[" + TimeText("%Y-%m-%dT%H:%M:%SZ") + "] " + EscapeXML(Utf8(text)) + "</description>\n";
  xml += "<error_stack>\n";
  nexa::VTask* task = nexa::VTask::GetCurrent();
  if (nexa::VErrorContext* errors = task->GetErrorContext(false)) {
    for (sLONG i = 0; i < errors->GetErrorCount(); ++i) {
      nexa::VErrorBase* e = errors->GetErrorAt(i);
      VString s, taskName, dump;
      nexa::VTaskID id = 0;
      xml += "<frame component=\"" + EscapeXML(Utf8(nexa::ComponentToString(nexa::ErrorComponent(e->GetError())))) + "\"";
      e->GetErrorString(s);
      xml += " error=\"" + EscapeXML(Utf8(s)) + "\"";
      e->GetErrorDescription(s);
      xml += " error_description=\"" + EscapeXML(Utf8(s)) + "\"";
      e->GetActionDescription(s);
      xml += " action_description=\"" + EscapeXML(Utf8(s)) + "\"";
      e->GetLocation(s);
      xml += " location=\"" + EscapeXML(Utf8(s)) + "\"";
      e->GetTaskName(taskName, id);
      xml += " task_name=\"" + EscapeXML(Utf8(taskName)) + "\">";
      e->DumpToString(dump);
      xml += EscapeXML(Utf8(dump)) + "</frame>\n";
    }
  }
  task->FlushErrors();
  xml += "</error_stack>\n</error>\n";
  return xml;
}

void SetErrorLogPath(const std::string& path) {
  gErrorLogPath = path;
  gErrorLogFailed = false;
}

void AppendErrorLogEntry(const VString& description, const VString& action, const VString& location, sLONG line) {
  if (gErrorLogPath.empty() || gErrorLogFailed) return;
  std::ofstream log(gErrorLogPath, std::ios::app);
  if (!log) {
    std::cerr << "qzdeskrun: cannot open the error log \"" << gErrorLogPath << "\"; errors are no longer logged\n";
    gErrorLogFailed = true;
    return;
  }
  log << "[" << TimeText("%Y-%m-%d %H:%M:%S") << "] " << Utf8(location) << ", line " << line << "\n"
      << "  " << Utf8(description) << "\n";
  if (!action.IsEmpty()) log << "  " << Utf8(action) << "\n";
}
