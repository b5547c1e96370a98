// Outside programs run from a method: the command line is cut into an argument vector and the
// program started without a shell, fed its standard input and, when the method waits for it,
// read back its standard output and error. Option variables set beforehand apply to the next
// launch only.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/VDataSource_blob_link.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ValueCell.h"
#include "platform/fundus/VTextConverters.h"
#include "platform/fundus_ipc/VProcessLauncher.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr const char* kCurrentDirectoryOption = "_QZ_OPTION_CURRENT_DIRECTORY";
constexpr const char* kBlockingOption = "_QZ_OPTION_BLOCKING_EXTERNAL_PROCESS";
constexpr size_t kReadPiece = 2048;
// How long a wait for the program lasts before the other processes get their turn.
constexpr int kPollMilliseconds = 10;

class EnvironmentVariables : public nexa::VRefCountable {
 public:
  std::map<std::string, std::string> fVariables;
};

EnvironmentVariables* GetEnvironment(const CommandCall& call, bool create) {
  VDBLanguageContext* context = call.block ? call.block->GetLanguageContext() : nullptr;
  if (!context) return nullptr;
  auto* variables = static_cast<EnvironmentVariables*>(context->GetEnvironmentVariables());
  if (!variables && create) {
    auto made = nexa::VRefPtr<EnvironmentVariables>::Adopt(new EnvironmentVariables);
    context->SetEnvironmentVariables(made.Get());
    variables = made.Get();
  }
  return variables;
}

// One pipe, both ends closed with it unless handed over.
struct Pipe {
  int fds[2] = {-1, -1};
  ~Pipe() { Close(); }
  bool Open() { return ::pipe2(fds, O_CLOEXEC) == 0; }
  void CloseEnd(int end) {
    if (fds[end] >= 0) ::close(fds[end]);
    fds[end] = -1;
  }
  void Close() { CloseEnd(0), CloseEnd(1); }
};

// Bytes of the input parameter: a BLOB's own, a text's in UTF-8.
std::string InputBytes(const CommandCall& call) {
  std::string bytes;
  if (call.parameterCount < 2) return bytes;
  if (GetParameterType(call, 2) == VT_BLOB) {
    VDataSource_blob_link blob(call, 2);
    sLONG size = 0;
    if (blob.EnsureBlob(false) && blob.GetSize(&size) == 0 && size > 0) {
      bytes.resize(size_t(size));
      if (blob.ReadAt(0, bytes.data(), size) != 0) bytes.clear();
    }
    return bytes;
  }
  VString text;
  if (GetTextParameter(call, 2, text)) bytes = text.ToUTF8();
  return bytes;
}

// Output goes only into a variable given by reference.
bool IsCaptureTarget(const CommandCall& call, sLONG n) {
  return call.parameterCount >= n && IsReferenceParameter(call, n) && !IsStarParameter(call, n);
}

void StoreOutput(const CommandCall& call, sLONG n, const std::string& bytes) {
  if (GetParameterType(call, n) == VT_BLOB) {
    SetBlobParameter(call, n, bytes);
    return;
  }
  VString text;
  nexa::VTextConverters::Get()->ConvertToVString(bytes.data(), bytes.size(), nexa::VTC_DEFAULT_TEXT, text);
  SetTextParameter(call, n, text);
}

// Feeds the input and gathers the outputs until the program closes them, letting the other
// processes run while it waits.
void FeedAndGather(const std::string& input, Pipe& in, Pipe* out, Pipe* err, std::string& outBytes,
                   std::string& errBytes) {
  size_t written = 0;
  if (input.empty()) in.CloseEnd(1);
  if (in.fds[1] >= 0) ::fcntl(in.fds[1], F_SETFL, O_NONBLOCK);
  char buffer[kReadPiece];
  for (;;) {
    std::vector<pollfd> waits;
    if (in.fds[1] >= 0) waits.push_back({in.fds[1], POLLOUT, 0});
    if (out && out->fds[0] >= 0) waits.push_back({out->fds[0], POLLIN, 0});
    if (err && err->fds[0] >= 0) waits.push_back({err->fds[0], POLLIN, 0});
    if (waits.empty()) break;
    int ready = ::poll(waits.data(), waits.size(), kPollMilliseconds);
    if (ready < 0 && errno != EINTR) break;
    for (const pollfd& w : waits) {
      if (!w.revents) continue;
      if (w.fd == in.fds[1]) {
        ssize_t n = ::write(w.fd, input.data() + written, input.size() - written);
        if (n > 0) written += size_t(n);
        if (n < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
        if (written >= input.size()) in.CloseEnd(1);
        continue;
      }
      Pipe* pipe = out && w.fd == out->fds[0] ? out : err;
      std::string& target = pipe == out ? outBytes : errBytes;
      ssize_t n = ::read(w.fd, buffer, sizeof buffer);
      if (n > 0)
        target.append(buffer, size_t(n));
      else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        pipe->CloseEnd(0);
    }
    if (ready == 0) YieldToScheduler();
  }
}

// Waits for the program to end, letting the other processes run; its exit status, or -1.
int WaitForExit(nexa::VProcessLauncher& launcher) {
  int status = -1;
  while (!launcher.HasExited(&status)) {
    ::poll(nullptr, 0, kPollMilliseconds);
    YieldToScheduler();
  }
  return status;
}

}  // namespace

// Set environment variable: name, value; for the next external program only.
void Command_812(CommandCall& call, sLONG) {
  VString name, value;
  GetTextParameter(call, 1, name);
  GetTextParameter(call, 2, value);
  if (GetPendingLanguageErrorCode() != 0 || name.IsEmpty()) return;
  if (EnvironmentVariables* variables = GetEnvironment(call, true)) variables->fVariables[name.ToUTF8()] = value.ToUTF8();
}

// Launch program: command line; optional standard input (text or BLOB); optional variables for
// standard output and error.
void Command_811(CommandCall& call, sLONG) {
  VString line;
  GetTextParameter(call, 1, line);
  if (GetPendingLanguageErrorCode() != 0) return;
  std::map<std::string, std::string> environment;
  if (EnvironmentVariables* variables = GetEnvironment(call, false)) {
    environment.swap(variables->fVariables);  // the options and variables serve this launch only
  }
  std::vector<VString> words = nexa::VProcessLauncher::SplitCommandLine(line);
  if (words.empty()) {
    SetOKVariable(call, false);
    return;
  }
  bool blocking = !environment.count(kBlockingOption) || environment[kBlockingOption] == "true";
  bool captureOut = blocking && IsCaptureTarget(call, 3);
  bool captureErr = blocking && IsCaptureTarget(call, 4);
  std::string input = InputBytes(call);

  nexa::VProcessLauncher launcher;
  launcher.SetBinaryPath(words[0]);
  for (size_t i = 1; i < words.size(); ++i) launcher.AddArgument(words[i]);
  launcher.SetEnvironmentVariables(environment);
  if (environment.count(kCurrentDirectoryOption))
    launcher.SetCurrentDirectory(VString().FromUTF8(environment[kCurrentDirectoryOption]));
  Pipe in, out, err;
  bool piped = in.Open() && (!captureOut || out.Open()) && (!captureErr || err.Open());
  if (!piped) {
    SetOKVariable(call, false);
    return;
  }
  launcher.SetStandardInput(in.fds[0]);
  if (captureOut) launcher.SetStandardOutput(out.fds[1]);
  if (captureErr) launcher.SetStandardError(err.fds[1]);
  bool started = launcher.Start();
  // The child has its own copies; the ends left here are the parent's.
  in.CloseEnd(0);
  out.CloseEnd(1);
  err.CloseEnd(1);
  if (!started) {
    SetOKVariable(call, false);
    return;
  }
  std::string outBytes, errBytes;
  FeedAndGather(input, in, captureOut ? &out : nullptr, captureErr ? &err : nullptr, outBytes, errBytes);
  if (!blocking) {
    launcher.Detach();
    SetOKVariable(call, true);
    return;
  }
  int status = WaitForExit(launcher);
  if (captureOut) StoreOutput(call, 3, outBytes);
  if (captureErr) StoreOutput(call, 4, errBytes);
  SetOKVariable(call, status == 0);
}
