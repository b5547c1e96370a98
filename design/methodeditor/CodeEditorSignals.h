#pragma once
// What a code editor area tells its host, as signals bound to the task of each receiver: raised in
// another task, a signal reaches the receiver there as a message. The ones that want an answer
// wait for it (at most 20 seconds) and hand a shared cell, so that an answer given after the wait
// gave up writes into live memory, never into the raiser's stack.
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "design/methodeditor/MethodEditorCompletion.h"
#include "platform/fundus_ipc/VSignal.h"

struct CodeEditorSignals {
  // The answer to a tip request. A receiver that answers after the raiser gave up writes while
  // the raiser reads, so both go through the lock, and the raiser takes only a finished answer.
  class TipCell {
   public:
    void Fill(const CompletionTip& tip) {
      std::lock_guard<std::mutex> lock(fLock);
      fTip = tip, fFilled = true;
    }
    // False, `out` untouched, while no answer is in.
    bool Take(CompletionTip& out) const {
      std::lock_guard<std::mutex> lock(fLock);
      if (!fFilled) return false;
      out = fTip;
      return true;
    }

   private:
    mutable std::mutex fLock;
    CompletionTip fTip;
    bool fFilled = false;
  };

  template <class... Args>
  using Posted = nexa::VSignalT<Args...>;
  template <class... Args>
  struct Waited : nexa::VSignalT<Args...> {
    Waited() : nexa::VSignalT<Args...>(nexa::kSignalWaitForReceivers, kAnswerTimeoutMs) {}
  };
  static constexpr nexa::sLONG kAnswerTimeoutMs = 20000;

  Posted<> stateChanged;
  Posted<> caretChanged;
  Posted<nexa::sLONG, nexa::sLONG, bool> contextMenuRequested;  // x, y in the area, keyboard
  Posted<std::vector<CompletionTip>, nexa::sLONG, nexa::sLONG> tipsRequested;  // tips, x, y
  Posted<> tipsClosed;
  Posted<> tipsUpdateRequested;
  Waited<std::shared_ptr<TipCell>> currentTipRequested;  // the cell stays unfilled without tips
  Posted<> plainNotification;
  Waited<nexa::uLONG, nexa::sLONG, nexa::sLONG, std::shared_ptr<std::atomic<bool>>> commandRequested;  // code, value, extra
  Posted<nexa::uLONG> keyTyped;
  Posted<nexa::sLONG> macroRequested;
  Posted<nexa::VString> textCopied;
  Posted<nexa::sLONG, bool> userClipboardRequested;  // index, store the selection
  Waited<std::shared_ptr<std::atomic<bool>>> tipsWindowQuery;

  // The raisers of the signals that answer: false (no tip) when no receiver answered.
  bool RequestCommand(nexa::uLONG code, nexa::sLONG value, nexa::sLONG extra) {
    auto handled = std::make_shared<std::atomic<bool>>(false);
    commandRequested.Trigger(code, value, extra, handled);
    return *handled;
  }
  bool RequestCurrentTip(CompletionTip& out) {
    auto cell = std::make_shared<TipCell>();
    currentTipRequested.Trigger(cell);
    CompletionTip answer;
    if (!cell->Take(answer) || answer.text.IsEmpty()) return false;
    out = answer;
    return true;
  }
  bool QueryTipsWindow() {
    auto shown = std::make_shared<std::atomic<bool>>(false);
    tipsWindowQuery.Trigger(shown);
    return *shown;
  }
};
