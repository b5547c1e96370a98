#include "xml/php/VCallScriptPHP.h"

#include <filesystem>
#include <fstream>
#include <mutex>

#include <unistd.h>

#include "platform/fundus/VErrorBase.h"
#include "platform/fundus/VErrorContext.h"
#include "platform/fundus/VFile.h"
#include "xml/php/VFastCGI.h"
#include "xml/php/VPHPFastCGIHandler.h"

namespace fs = std::filesystem;
using nexa::sLONG;
using nexa::VError;
using nexa::VString;

namespace {

// The list lock: the call objects, the stop and the php.ini preparation; taken before the pool's.
std::recursive_mutex gListLock;
std::map<sLONG, VCallScriptPHP*> gCallObjects;
bool gStopInProgress = false;
bool gIniPrepared = false;

const char kErrorPrefix[] = "x-qzphp-error-";

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

VError Push(VError error) {
  nexa::VTask::GetCurrent()->PushRetainedError(new nexa::VErrorBase(error));
  return error;
}

std::string DecodeBase64(const std::string& text) {
  std::vector<char> bytes;
  if (!VString(text.c_str()).DecodeBase64(bytes)) return std::string();
  return std::string(bytes.begin(), bytes.end());
}

// The required line stands when, before one of its occurrences, only blanks lead back to a line
// break or the start of the text.
bool HasRequiredLine(const std::string& text, const std::string& line) {
  std::string lowerText = Lower(text), lowerLine = Lower(line);
  for (size_t at = lowerText.find(lowerLine); at != std::string::npos; at = lowerText.find(lowerLine, at + 1)) {
    size_t before = at;
    while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t')) --before;
    if (before == 0 || text[before - 1] == '\r' || text[before - 1] == '\n') return true;
  }
  return false;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  std::string lower = Lower(text), lowerFrom = Lower(from);
  std::string out;
  size_t start = 0;
  for (size_t at = lower.find(lowerFrom); at != std::string::npos; at = lower.find(lowerFrom, at + from.size())) {
    out.append(text, start, at - start);
    out += to;
    start = at + from.size();
  }
  out.append(text, start, std::string::npos);
  text = out;
}

}  // namespace

bool EnsurePrependLine(std::string& text, const std::string& scriptPath) {
  std::string line = "auto_prepend_file = \"" + scriptPath + "\"";
  if (HasRequiredLine(text, line)) return false;
  // Every earlier directive ends up commented out by exactly one semicolon.
  ReplaceAll(text, "auto_prepend_file", ";auto_prepend_file");
  for (const char* extra : {";;;;auto_prepend_file", ";;;auto_prepend_file", ";;auto_prepend_file"})
    ReplaceAll(text, extra, ";auto_prepend_file");
  text += "\r" + line + "\r";
  return true;
}

void PrepareIni(const std::string& resourcesFolder) {
  if (gIniPrepared) return;
  std::lock_guard<std::recursive_mutex> lock(gListLock);
  if (gIniPrepared) return;
  gIniPrepared = true;
  std::error_code error;
  std::string programFolder = VPHPFastCGIHandler::GetPHPFolder();
  if (resourcesFolder.empty() || !fs::is_directory(programFolder, error)) return;
  fs::create_directories(resourcesFolder, error);
  std::string ini = resourcesFolder + "/php.ini";
  std::string fallback = programFolder + "/php.ini";
  auto read = [](const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  };
  std::string text;
  if (fs::is_regular_file(ini, error)) {
    text = read(ini);
  } else if (fs::is_regular_file(fallback, error)) {
    text = read(fallback);
    if (text.empty()) return;
  } else {
    return;
  }
  bool changed = EnsurePrependLine(text, VPHPFastCGIHandler::GetExecuteScriptPath());
  if (!changed && fs::is_regular_file(ini, error)) return;
  nexa::ReplaceFileContent(nexa::VFilePath(VString(ini.c_str())), text.data(), text.size());
}

void ResetIniPreparation() {
  std::lock_guard<std::recursive_mutex> lock(gListLock);
  gIniPrepared = false;
}

VCallScriptPHP* VCallScriptPHP::GetCallObject(sLONG processNumber, const std::string& resourcesFolder) {
  std::lock_guard<std::recursive_mutex> lock(gListLock);
  auto found = gCallObjects.find(processNumber);
  if (found != gCallObjects.end()) return found->second;
  auto* made = new VCallScriptPHP(processNumber, resourcesFolder);
  gCallObjects.emplace(processNumber, made);
  return made;
}

void VCallScriptPHP::ForgetCallObjects() {
  std::lock_guard<std::recursive_mutex> lock(gListLock);
  std::map<sLONG, VCallScriptPHP*> objects;
  objects.swap(gCallObjects);
  for (auto& [number, object] : objects) object->Release();
}

bool VCallScriptPHP::StopAllCalls(bool force, const std::function<void()>& stopAll) {
  std::lock_guard<std::recursive_mutex> lock(gListLock);
  if (gStopInProgress) return false;
  gStopInProgress = true;
  bool running = false;
  for (auto& [number, object] : gCallObjects) running = running || object->fRunning;
  if (running && !force) {
    gStopInProgress = false;
    return false;
  }
  for (auto& [number, object] : gCallObjects) {
    if ((force || !object->fRunning) && object->fOwnClient) {
      object->fOwnClient->Release();
      object->fOwnClient = nullptr;
    }
  }
  stopAll();
  gStopInProgress = false;
  return !running;
}

VCallScriptPHP::VCallScriptPHP(sLONG processNumber, const std::string& resourcesFolder)
    : fProcessNumber(processNumber), fResourcesFolder(resourcesFolder) {
  fPermanent[3].number = 30000;
}

VCallScriptPHP::~VCallScriptPHP() {
  if (fOwnClient) fOwnClient->Release();
}

void VCallScriptPHP::SetOption(sLONG option, const VString& text, sLONG number, bool oneShot) {
  if (option < 1 || option > 3) return;
  Option value;
  if (option == 1) {
    value.text = text;
  } else if (option == 2) {
    value.number = number != 0;
  } else {
    value.number = number > 0 ? number : 30000;
  }
  if (oneShot) {
    fOneShot[option] = value;
    fOneShotInForce[option] = true;
  } else {
    fPermanent[option] = value;
    fOneShotInForce[option] = false;
  }
}

bool VCallScriptPHP::GetOption(sLONG option, VString& text, sLONG& number) const {
  if (option < 1 || option > 3) return false;
  const Option& value = fOneShotInForce[option] ? fOneShot[option] : fPermanent[option];
  text = value.text;
  number = value.number;
  if (option == 1) {
    // The password stays with the process.
    std::string credentials = value.text.ToUTF8();
    text = VString(credentials.substr(0, credentials.find(':')).c_str());
  }
  return true;
}

void VCallScriptPHP::ClearOneShots() {
  for (bool& inForce : fOneShotInForce) inForce = false;
}

VError VCallScriptPHP::CallScript(const std::string& scriptPath, const std::string& functionName,
                                  const std::string* parameters) {
  fScriptPath.clear();
  fFunctionName.clear();
  fParameters.clear();
  if (scriptPath.empty() && functionName.empty()) return Push(nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3));
  if (!scriptPath.empty()) {
    std::string path = scriptPath.rfind("file://", 0) == 0 ? scriptPath.substr(7) : scriptPath;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 600);
    fScriptPath = fs::absolute(path, error).string();
  }
  fFunctionName = functionName;
  if (parameters) fParameters = *parameters;
  return Execute();
}

VError VCallScriptPHP::Execute() {
  {
    std::lock_guard<std::recursive_mutex> lock(gListLock);
    if (gStopInProgress) return Push(nexa::MakeVError(kPHPComponent, 2));
  }
  PrepareIni(fResourcesFolder);
  fRunning = true;
  fErrorFlag = false;
  fBody.clear();
  fInterpreterErrors.clear();
  fFunctionResult.clear();
  fHeaders.clear();
  fErrors.clear();
  VPHPFastCGIHandler& pool = VPHPFastCGIHandler::GetHandler();
  PHPSettings settings = pool.GetSettings();
  VError result = 0;
  auto finish = [&](VError error) {
    fRunning = false;
    ClearOneShots();
    fScriptPath.clear();
    fFunctionName.clear();
    fParameters.clear();
    if (error) Push(error);
    return error;
  };

  if (fScriptPath.empty()) {
    if (fFunctionName == "quit_qz_php" || fFunctionName == "relaunch_qz_php") {
      fRunning = false;
      if (!settings.external) {
        bool stopped = StopPHP(false, false);
        fErrorFlag = !stopped;
        if (stopped && fFunctionName == "relaunch_qz_php")
          pool.StartInterpreters(fResourcesFolder + "/php.ini", std::vector<std::string>());
      }
      return finish(0);
    }
    if (fFunctionName == "count_of_running_scripts") {
      fRunning = false;
      std::lock_guard<std::recursive_mutex> lock(gListLock);
      sLONG running = 0;
      for (auto& [number, object] : gCallObjects) running += object->fRunning ? 1 : 0;
      fBody = std::to_string(running);
      return finish(0);
    }
  }

  VFastCGI* client = nullptr;
  if (settings.external) {
    if (!fOwnClient) {
      fOwnClient = new VFastCGI();
      fOwnClient->SetAddress(settings.address);
      fOwnClient->SetPort(settings.port);
    }
    client = fOwnClient;
  } else {
    if (!pool.StartInterpreters(fResourcesFolder + "/php.ini", std::vector<std::string>()))
      return finish(nexa::MakeVError(kFastCGIComponent, kFastCGIErrNoInterpreter));
    client = pool.AcquireInterpreter();
    if (!client) return finish(nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3));
  }

  std::string script = VPHPFastCGIHandler::GetExecuteScriptPath();
  client->BeginRequest(NextRequestId(), 1);
  client->AddParam("_Qz_IsCalledFromQz", "yes");
  client->AddParam("_Qz_IsWindows", "no");
  client->AddParam("PATH_TRANSLATED", script);
  client->AddParam("SCRIPT_FILENAME", script);
  client->AddParam("_Qz_WindowsCodePage", "UTF-8");
  client->AddParam("_Qz_ScriptPath", fScriptPath.empty() ? "php_command" : fScriptPath);
  client->AddParam("_Qz_Process", std::to_string(::getpid()) + std::to_string(fProcessNumber));
  client->AddParam("_Qz_FunctionName", fFunctionName);
  client->AddParam("_Qz_FunctionParams", fParameters);
  if (fOneShotInForce[3]) {
    client->SetConnectTimeout(fOneShot[3].number);
    client->SetReadTimeout(fOneShot[3].number);
  }
  sLONG applicationStatus = 0, protocolStatus = 0;
  {
    nexa::StErrorContextInstaller silent(false, true);
    // The interpreter is this call's alone: other processes run their own calls meanwhile.
    client->SetLetsFibersRun(true);
    result = client->SendRequest(&fBody, &fInterpreterErrors, &applicationStatus, &protocolStatus);
    client->SetLetsFibersRun(false);
  }
  if (fOneShotInForce[3]) {
    client->SetConnectTimeout(fPermanent[3].number);
    client->SetReadTimeout(fPermanent[3].number);
  }
  DecodeAnswer();
  if (!settings.external) pool.ReleaseInterpreter(client);
  return finish(result);
}

void VCallScriptPHP::DecodeAnswer() {
  fFunctionResult.clear();
  fHeaders.clear();
  fErrors.clear();
  bool raw = (fOneShotInForce[2] ? fOneShot[2] : fPermanent[2]).number != 0;
  size_t colon = fBody.find(':');
  if (!fBody.empty() && colon != std::string::npos && colon < 150) {
    size_t at = 0;
    size_t bodyStart = std::string::npos;
    while (at < fBody.size()) {
      size_t end = fBody.find('\n', at);
      if (end == std::string::npos) break;
      std::string line = fBody.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      at = end + 1;
      if (line.empty()) {
        bodyStart = at;
        break;
      }
      size_t separator = line.find(':');
      if (separator == std::string::npos) break;
      std::string name = line.substr(0, separator);
      std::string value = line.substr(separator + 1);
      while (!value.empty() && value.front() == ' ') value.erase(0, 1);
      std::string lower = Lower(name);
      if (lower.rfind(kErrorPrefix, 0) == 0)
        fErrors.emplace(name, value);
      else if (lower == "x-qz-functionresult")
        fFunctionResult = DecodeBase64(value);
      else
        fHeaders.emplace(name, value);
    }
    if (!raw && bodyStart != std::string::npos) fBody.erase(0, bodyStart);
  }
  if (!fInterpreterErrors.empty()) fErrors.emplace("X-QzPHP-Error-php-interpreter", fInterpreterErrors);
  fErrorFlag = !fErrors.empty();
}
