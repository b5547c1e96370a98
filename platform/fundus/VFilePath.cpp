#include "platform/fundus/VFilePath.h"

#include <unistd.h>

#include <string>
#include <vector>

namespace nexa {

namespace {

using Parts = std::vector<std::u16string>;

Parts Split(std::u16string_view text) {
  Parts parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t slash = text.find(u'/', start);
    if (slash == std::u16string_view::npos) slash = text.size();
    std::u16string_view part = text.substr(start, slash - start);
    if (!part.empty() && part != u".") parts.emplace_back(part);
    start = slash + 1;
  }
  return parts;
}

VString Join(const Parts& parts, bool folder) {
  std::u16string out(u"/");
  for (size_t i = 0; i < parts.size(); ++i) {
    out += parts[i];
    if (i + 1 < parts.size() || folder) out += u'/';
  }
  return VString(std::u16string_view(out));
}

bool EndsAsFolder(std::u16string_view text) {
  if (text.empty()) return true;
  if (text.back() == u'/') return true;
  size_t slash = text.rfind(u'/');
  std::u16string_view last = slash == std::u16string_view::npos ? text : text.substr(slash + 1);
  return last == u"." || last == u"..";
}

VString CurrentFolder() {
  std::string buffer(4096, '\0');
  if (!getcwd(buffer.data(), buffer.size())) return VString("/");
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return VString(std::string_view(buffer));
}

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

}  // namespace

VFilePath::VFilePath(const VString& fullPath, FilePathStyle style) { FromFullPath(fullPath, style); }

VFilePath::VFilePath(const VFilePath& base, const VString& relative, FilePathStyle style) {
  FromRelativePath(base, relative, style);
}

bool VFilePath::IsValidName(const VString& name) {
  std::u16string_view v = name.View();
  if (v.empty() || v == u"." || v == u"..") return false;
  return v.find(u'/') == std::u16string_view::npos && v.find(u'\0') == std::u16string_view::npos;
}

VFilePath& VFilePath::FromFullPath(const VString& fullPath, FilePathStyle) {
  std::u16string_view text = fullPath.View();
  if (text.empty() || text.find(u'\0') != std::u16string_view::npos) {
    fPath.Clear();
    return *this;
  }
  std::u16string absolute;
  if (text.front() != u'/') {
    absolute = CurrentFolder().ToU16() + u"/";
    absolute += text;
    text = absolute;
  }
  fPath = Join(Split(text), EndsAsFolder(text));
  return *this;
}

bool VFilePath::FromRelativePath(const VFilePath& base, const VString& relative, FilePathStyle) {
  VFilePath folder = base.IsFolder() ? base : base.GetParent();
  std::u16string_view text = relative.View();
  fPath.Clear();
  if (folder.IsEmpty() || (!text.empty() && text.front() == u'/') ||
      text.find(u'\0') != std::u16string_view::npos) {
    return false;
  }
  Parts parts = Split(folder.fPath.View());
  size_t floor = parts.size();
  for (std::u16string& part : Split(text)) {
    if (part == u"..") {
      if (parts.size() == floor) return false;  // would leave the base folder
      parts.pop_back();
    } else {
      parts.push_back(std::move(part));
    }
  }
  fPath = Join(parts, EndsAsFolder(text) || parts.size() == floor);
  return true;
}

bool VFilePath::GetRelativePath(const VFilePath& base, VString& outRelative) const {
  VFilePath folder = base.IsFolder() ? base : base.GetParent();
  outRelative.Clear();
  if (folder.IsEmpty() || IsEmpty() || !fPath.BeginsWith(folder.fPath)) return false;
  std::u16string_view rest = fPath.View().substr(size_t(folder.fPath.GetLength()));
  outRelative = VString(rest);
  return true;
}

bool VFilePath::IsFolder() const { return !IsEmpty() && fPath[fPath.GetLength() - 1] == u'/'; }

void VFilePath::GetName(VString& out) const {
  std::u16string_view v = fPath.View();
  if (!v.empty() && v.back() == u'/') v.remove_suffix(1);
  size_t slash = v.rfind(u'/');
  out = VString(slash == std::u16string_view::npos ? v : v.substr(slash + 1));
}

void VFilePath::GetFileName(VString& out, bool withExtension) const {
  out.Clear();
  if (!IsFile()) return;
  GetName(out);
  if (!withExtension) {
    std::u16string_view v = out.View();
    size_t dot = v.rfind(u'.');
    if (dot != std::u16string_view::npos && dot > 0) out.Truncate(sLONG(dot));
  }
}

void VFilePath::GetExtension(VString& out) const {
  VString name;
  GetFileName(name);
  std::u16string_view v = name.View();
  size_t dot = v.rfind(u'.');
  out = (dot == std::u16string_view::npos || dot == 0) ? VString() : VString(v.substr(dot + 1));
}

bool VFilePath::MatchExtension(const VString& extension) const {
  std::u16string_view want = extension.View();
  if (!want.empty() && want.front() == u'.') want.remove_prefix(1);
  VString ext;
  GetExtension(ext);
  std::u16string_view have = ext.View();
  if (have.size() != want.size()) return false;
  for (size_t i = 0; i < have.size(); ++i) {
    if (AsciiLower(have[i]) != AsciiLower(want[i])) return false;
  }
  return true;
}

bool VFilePath::SetFileName(const VString& name) {
  if (!IsFile() || !IsValidName(name)) return false;
  VFilePath parent = GetParent();
  return parent.ToSubFile(name) && (*this = parent, true);
}

bool VFilePath::SetExtension(const VString& extension) {
  if (!IsFile()) return false;
  std::u16string_view ext = extension.View();
  if (!ext.empty() && ext.front() == u'.') ext.remove_prefix(1);
  VString name;
  GetFileName(name, false);
  if (!ext.empty()) {
    name.AppendUniChar(u'.');
    name.AppendUniChars(ext.data(), sLONG(ext.size()));
  }
  return SetFileName(name);
}

bool VFilePath::ToSubFolder(const VString& name) {
  if (!IsFolder() || !IsValidName(name)) return false;
  fPath.AppendString(name);
  fPath.AppendUniChar(u'/');
  return true;
}

bool VFilePath::ToSubFile(const VString& name) {
  if (!IsFolder() || !IsValidName(name)) return false;
  fPath.AppendString(name);
  return true;
}

bool VFilePath::ToParent() {
  std::u16string_view v = fPath.View();
  if (v.size() <= 1) return false;  // empty or the root
  if (v.back() == u'/') v.remove_suffix(1);
  size_t slash = v.rfind(u'/');
  fPath.Truncate(sLONG(slash + 1));
  return true;
}

VFilePath VFilePath::GetParent() const {
  VFilePath parent(*this);
  if (!parent.ToParent()) parent.fPath.Clear();
  return parent;
}

VFilePath VFilePath::ToFolder() const {
  VFilePath folder(*this);
  if (IsFile()) folder.fPath.AppendUniChar(u'/');
  return folder;
}

VFilePath VFilePath::ToFile() const {
  VFilePath file(*this);
  if (IsFolder() && fPath.GetLength() > 1) file.fPath.Truncate(fPath.GetLength() - 1);
  return file;
}

}  // namespace nexa
