#include "app/QzNetworkFailureDialog.h"

#include "app/base/VQzDialogResponder.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/QzTransport.h"
#include "platform/fundus/ILocalizer.h"
#include "platform/fundus/VErrorBase.h"

using namespace nexa;

namespace {

// The text the error's component gives for it; empty without a localizer or a text.
std::string LocalizedText(VError error) {
  ILocalizer* localizer = VErrorBase::RetainLocalizer(ErrorComponent(error));
  if (!localizer) return {};
  VString text;
  bool found = localizer->LocalizeErrorCode(error, text);
  localizer->Release();
  return found ? text.ToUTF8() : std::string();
}

}  // namespace

std::string NetworkFailureMessage(VError error) {
  std::string text = error ? LocalizedText(error) : std::string();
  if (text.empty()) text = LocalizedText(MakeQZRTError(kQzStatus_ConnectionBroken));
  if (text.empty()) text = "The connection to the server was lost.";
  return text;
}

bool ShowNetworkFatalError(VError error) {
  QzDialogRequest request;
  request.form = "alertrequest";
  request.texts.emplace_back("mess0", VString(NetworkFailureMessage(error).c_str()));
  request.choices = {"bretry", "bquit"};
  request.defaultChoice = "bquit";
  return RunHeadlessDialog(request).hit == "bretry";
}
