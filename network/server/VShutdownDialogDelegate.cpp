#include "network/server/VShutdownDialogDelegate.h"

#include "app/base/VQzDialogResponder.h"
#include "network/server/VQzServerShutdown.h"

using namespace nexa;

VRefPtr<VValueBag> MakeShutdownDialogResult(EShutdownChoice choice, sLONG minutes, const VString& message) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  switch (choice) {
    case EShutdownChoice::kWaitForDisconnect:
      bag->SetString(VString("message"), message);
      break;
    case EShutdownChoice::kDisconnectAfter:
      // No delay still gives the clients their second.
      bag->SetLong(VString("timeout"), minutes > 0 ? minutes * 60 : 1);
      bag->SetString(VString("message"), message);
      break;
    case EShutdownChoice::kDisconnectNow:
      bag->SetLong(VString("timeout"), 1);
      break;
  }
  return bag;
}

VRefPtr<VValueBag> RunShutdownDialog(sLONG minutes, EShutdownChoice choice, const VString* message) {
  QzDialogRequest request;
  request.form = "ServerQuit";
  request.texts.emplace_back("vTime", VString(std::to_string(minutes < 0 ? 10 : minutes).c_str()));
  if (message && !message->IsEmpty()) request.texts.emplace_back("vMessage", *message);
  const char* radio = choice == EShutdownChoice::kWaitForDisconnect ? "rWaitForDisc"
                      : choice == EShutdownChoice::kDisconnectNow   ? "rDisconnectNow"
                                                                    : "rDisconnect";
  request.texts.emplace_back(radio, VString("1"));
  request.choices = {"bOK", "bCancel"};
  request.defaultChoice = "bCancel";
  QzDialogAnswer answer = RunHeadlessDialog(request);
  if (answer.cancelled || answer.hit != "bOK") return nullptr;
  // The answer's radio buttons and variables, else what the dialog showed.
  auto value = [&](const char* name, VString& out) {
    if (answer.Value(name, out)) return true;
    for (const auto& [key, text] : request.texts)
      if (key == name) {
        out = text;
        return true;
      }
    return false;
  };
  VString text, shownMessage;
  EShutdownChoice chosen = EShutdownChoice::kDisconnectAfter;
  if (value("rWaitForDisc", text) && text.ToUTF8() == "1") chosen = EShutdownChoice::kWaitForDisconnect;
  else if (value("rDisconnectNow", text) && text.ToUTF8() == "1") chosen = EShutdownChoice::kDisconnectNow;
  sLONG chosenMinutes = value("vTime", text) ? sLONG(std::strtol(text.ToUTF8().c_str(), nullptr, 10)) : 10;
  value("vMessage", shownMessage);
  return MakeShutdownDialogResult(chosen, chosenMinutes, shownMessage);
}

void ShutdownDialogAnswered(const VValueBag& result, VQzServerShutdown& shutdown) {
  VString message;
  bool hasMessage = result.GetString(VString("message"), message);
  sLONG timeout = 0;
  if (result.GetLong(VString("timeout"), timeout))
    shutdown.ShutdownAfter(timeout, hasMessage ? &message : nullptr, hasMessage ? &message : nullptr, nullptr, VUUID());
  else
    shutdown.ShutdownNow(hasMessage ? &message : nullptr, nullptr, VUUID());
}
