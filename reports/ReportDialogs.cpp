#include "reports/ReportDialogs.h"

#include <algorithm>
#include <charconv>

#include "app/base/VQzDialogResponder.h"
#include "app/base/taskuser.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/InputForms.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

namespace {

bool IsCommand(const std::vector<std::string>& commands, const std::string& hit) {
  return std::find(commands.begin(), commands.end(), hit) != commands.end();
}

bool RunHeadless(const char* formName, QzDialogTexts& texts, const std::vector<std::string>& commands,
                 const QzDialogCommand& onCommand) {
  for (;;) {
    QzDialogRequest request;
    request.form = formName;
    request.texts = texts;
    request.choices = {"bOK", "bCancel"};
    request.choices.insert(request.choices.end(), commands.begin(), commands.end());
    request.defaultChoice = "bCancel";
    const QzDialogAnswer answer = RunHeadlessDialog(request);
    if (answer.cancelled) return false;
    if (answer.hit != "bOK" && !IsCommand(commands, answer.hit)) return false;
    for (auto& [name, value] : texts) answer.Value(name, value);
    if (answer.hit == "bOK") return true;
    onCommand(answer.hit, texts);
  }
}

}  // namespace

bool RunReportDialog(const char* formName, QzDialogTexts& texts) {
  return RunReportDialog(formName, texts, {}, nullptr);
}

bool RunReportDialog(const char* formName, QzDialogTexts& texts, const std::vector<std::string>& commands,
                     const QzDialogCommand& onCommand) {
  if (!IsFormUserPresent()) return RunHeadless(formName, texts, commands, onCommand);
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!user || !user->GetLanguageContext() || !dialogs) return false;
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  for (const auto& [name, value] : texts) SetDialogText(record, VString(name.c_str()), value);
  OpenDialogByName(VString(formName), 1, record);
  bool finished = record->ended, cancelled = true;
  VString hit;
  while (!finished) {
    finished = ModalDialog(record, hit, &cancelled);
    if (!finished && IsCommand(commands, hit.ToUTF8())) {
      QzDialogTexts now = texts;
      for (auto& [name, value] : now) value = GetDialogText(record, VString(name.c_str()));
      onCommand(hit.ToUTF8(), now);
    }
  }
  if (!cancelled)
    for (auto& [name, value] : texts) value = GetDialogText(record, VString(name.c_str()));
  CloseDialog(record, false);
  return !cancelled;
}

bool ParseDialogNumber(const VString& text, sLONG& out) {
  std::string s = text.ToUTF8();
  while (!s.empty() && s.back() == ' ') s.pop_back();
  size_t start = 0;
  while (start < s.size() && s[start] == ' ') ++start;
  const char* end = s.data() + s.size();
  const auto [ptr, error] = std::from_chars(s.data() + start, end, out);
  return error == std::errc() && ptr == end && start < s.size();
}

bool RunPageSetupDialogOf(QzPageSetup& setup) {
  QzDialogTexts texts = {{"vPaper", GetPaperName(setup.paperWidth, setup.paperHeight)},
                         {"vOrientation", VString(setup.landscape ? "2" : "1")},
                         {"vScale", VString(std::to_string(setup.scale).c_str())}};
  if (!RunReportDialog("PageSetup", texts)) return false;
  sWORD width = 0, height = 0;
  if (GetPaperSize(texts[0].second, width, height)) setup.paperWidth = width, setup.paperHeight = height;
  sLONG orientation = 0, scale = 0;
  if (ParseDialogNumber(texts[1].second, orientation) && (orientation == 1 || orientation == 2))
    setup.landscape = orientation == 2;
  if (ParseDialogNumber(texts[2].second, scale) && scale >= 10 && scale <= 400) setup.scale = sWORD(scale);
  return true;
}

namespace {
bool gRdPreviewShown = false, gRdPreviewChecked = false;
}  // namespace

void SetPrintJobDialogPreview(bool shown, bool checked) {
  gRdPreviewShown = shown;
  gRdPreviewChecked = checked;
}

bool GetPrintJobDialogPreview() { return gRdPreviewChecked; }

bool RunPrintJobDialogOf(vuzorere::Handle record) {
  using namespace vuzorere;
  if (!IsPrintRecord(record)) return false;
  auto number = [](sWORD value) { return VString(std::to_string(value).c_str()); };
  QzDialogTexts texts = {{"vFirst", number(PrReadWord(record, kPrFirstPage))},
                         {"vLast", number(PrReadWord(record, kPrLastPage))},
                         {"vCopies", number(std::max<sWORD>(1, PrReadWord(record, kPrCopies)))}};
  if (gRdPreviewShown) texts.push_back({"ck_Preview", VString(gRdPreviewChecked ? "1" : "0")});
  const bool confirmed = RunReportDialog("PrintJob", texts);
  // The preview box's state is taken also when the dialog was cancelled.
  if (gRdPreviewShown) {
    sLONG preview = 0;
    if (ParseDialogNumber(texts[3].second, preview)) gRdPreviewChecked = preview != 0;
  }
  if (!confirmed) return false;
  sLONG first = 0, last = 0, copies = 0;
  if (ParseDialogNumber(texts[0].second, first) && first >= 0 && first <= 32767) PrWriteWord(record, kPrFirstPage, sWORD(first));
  if (ParseDialogNumber(texts[1].second, last) && last >= 0 && last <= 32767) PrWriteWord(record, kPrLastPage, sWORD(last));
  if (ParseDialogNumber(texts[2].second, copies) && copies >= 1 && copies <= 999) PrWriteWord(record, kPrCopies, sWORD(copies));
  return true;
}
