#include "ui/dialogs/ODBCLoginDialog.h"

#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

const VString kUserList("aODBCUserDSN");
const VString kSystemList("aODBCSysDSN");
const VString kAddress("vODBCNetworkAddr");
const VString kUserName("vODBCLogUserName");
const VString kPassword("vODBCLogPassword");
const VString kTargetList("aODBCTcpIPTarget");

// The array variable of a pop-up menu of the dialog's form, filled with the names; the first
// chosen when asked.
void FillSourcePopup(VQzDialog* dialog, const VString& variable, const std::vector<VString>& names, bool choose) {
  auto source = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, variable, 5));
  VDataSource_array array(source.Get());
  array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
  array.DeleteElements(1, array.GetCount());
  for (const VString& name : names) array.AppendText(name);
  array.SetSelectedElement(sWORD(choose && !names.empty() ? 1 : 0));
}

VString SelectedSource(VQzDialog* dialog, const VString& variable) {
  auto source = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, variable, 4));
  VDataSource_array array(source.Get());
  VString name;
  const sWORD selected = array.GetSelectedElement();
  if (selected >= 1) array.GetTextElement(selected, name);
  return name;
}

}  // namespace

SQLConnectDelegate::SQLConnectDelegate(const ODBCLoginWindowCall& call) : fCall(call) {}

void SQLConnectDelegate::FillLists(VQzDialog* dialog) {
  // The user's own sources first, as the driver manager looks them up.
  fKind = !fCall.userSources.empty() ? kUserSource : !fCall.systemSources.empty() ? kSystemSource : kNone;
  FillSourcePopup(dialog, kUserList, fCall.userSources, fKind == kUserSource);
  FillSourcePopup(dialog, kSystemList, fCall.systemSources, fKind == kSystemSource);
  dialog->SetObjectEnabled(kUserList, true, !fCall.userSources.empty());
  dialog->SetObjectEnabled(kSystemList, true, !fCall.systemSources.empty());
  dialog->MarkVariablesChanged();
}

void SQLConnectDelegate::FillTargets(VQzDialog* dialog) {
  std::vector<VString> names;
  for (const auto& [name, address] : fCall.targets) names.push_back(name);
  FillSourcePopup(dialog, kTargetList, names, true);
  dialog->SetObjectEnabled(kTargetList, true, !names.empty());
  dialog->MarkVariablesChanged();
}

void SQLConnectDelegate::DialogCreated(VQzDialog* dialog) {
  FillLists(dialog);
  FillTargets(dialog);
  // Without tabs the address box says which kind connects: empty, the source chosen in a list; a
  // server chosen (or an address typed) fills it.
  dialog->SetTextVariable(kAddress, VString());
  dialog->SetTextVariable(kUserName, VString());
  dialog->SetTextVariable(kPassword, VString());
  for (const char* name : {"tAddress", "vODBCNetworkAddr", "tTarget", "pTarget", "bFindServers"})
    dialog->SetObjectVisible(VString(name), false, fCall.withTCPIP);
}

void SQLConnectDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (name.EqualToString(kUserList)) {
    fKind = kUserSource;
  } else if (name.EqualToString(kSystemList)) {
    fKind = kSystemSource;
  } else if (name.EqualToString(kTargetList)) {
    // The target chosen gives its address.
    auto source = VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog->GetLanguageContext(), 1, kTargetList, 4));
    const sWORD chosen = VDataSource_array(source.Get()).GetSelectedElement();
    if (chosen >= 1 && size_t(chosen) <= fCall.targets.size()) {
      dialog->SetTextVariable(kAddress, fCall.targets[size_t(chosen - 1)].second);
      dialog->MarkVariablesChanged();
      dialog->RefreshIfChanged();
    }
  } else if (name.EqualToString(VString("bRefresh")) || name.EqualToString(VString("bFindServers"))) {
    // Refresh reads the sources and the shortcut files again; Find asks the network for servers.
    const bool network = name.EqualToString(VString("bFindServers"));
    if (!network && fCall.refresh) fCall.refresh(fCall.userSources, fCall.systemSources);
    if (fCall.withTCPIP && fCall.refreshTargets) fCall.refreshTargets(network, fCall.targets);
    if (!network) FillLists(dialog);
    FillTargets(dialog);
    dialog->RefreshIfChanged();
  }
}

VString SQLConnectDelegate::ChosenSource(VQzDialog* dialog) const {
  if (fCall.withTCPIP) {
    VString address;
    dialog->GetTextVariable(kAddress, address);
    if (!address.IsEmpty()) {
      VString source("IP:");
      source.AppendString(address);
      return source;
    }
  }
  if (fKind == kUserSource) return SelectedSource(dialog, kUserList);
  if (fKind == kSystemSource) return SelectedSource(dialog, kSystemList);
  return VString();
}

bool SQLConnectDelegate::CanAccept(VQzDialog* dialog) { return !ChosenSource(dialog).IsEmpty(); }

void SQLConnectDelegate::DialogAccepted(VQzDialog* dialog) {
  fAnswer.accepted = true;
  fAnswer.source = ChosenSource(dialog);
  dialog->GetTextVariable(kUserName, fAnswer.user);
  dialog->GetTextVariable(kPassword, fAnswer.password);
  // The password typed is not left in the dialog's variables.
  dialog->SetTextVariable(kPassword, VString());
}

ODBCLoginWindowAnswer RunODBCLoginWindow(const ODBCLoginWindowCall& call) {
  SQLConnectDelegate delegate(call);
  const int shown = RunProgramDialogForm(VString("ODBC Login"), VString(), delegate);
  if (shown < 0) return {};
  ODBCLoginWindowAnswer answer = delegate.GetAnswer();
  answer.shown = true;
  answer.accepted = shown == 1 && answer.accepted;
  return answer;
}
