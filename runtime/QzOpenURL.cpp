#include "runtime/QzOpenURL.h"

#include <cctype>
#include <cstdlib>

#include "platform/fundus_ipc/VProcessLauncher.h"

namespace {

URLOpener& Opener() {
  static URLOpener opener;
  return opener;
}

bool HasScheme(const std::string& url) {
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0]))) return false;
  for (size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

std::string CompleteURL(const std::string& url) {
  // Without a scheme the text names a web address; a text the opener could read as an option
  // ("-...") never reaches it as one.
  return url.empty() || HasScheme(url) ? url : "http://" + url;
}

bool OpenURL(const std::string& url) {
  std::string complete = CompleteURL(url);
  if (complete.empty()) return false;
  return Opener() ? Opener()(complete) : nexa::LaunchDesktopOpener(complete);
}

URLOpener SetURLOpener(URLOpener opener) {
  URLOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}
