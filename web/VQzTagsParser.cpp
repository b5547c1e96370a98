#include "web/VQzTagsParser.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "database/VDBBaseContext.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase.h"
#include "design/MethodText.h"
#include "design/VQzDatabaseDesignView.h"
#include "design/VMethodInfo.h"
#include "language/interpreter/IQzLanguageDatabase.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "language/interpreter/VDataSource_expression.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/interpreter/VQzTokens.h"
#include "language/values/ValueCell.h"
#include "language/values/ValueConversions.h"
#include "platform/components/VHTTPMessage.h"
#include "platform/components/VHTTPVirtualHost.h"
#include "platform/fundus/VChecksumMD5.h"
#include "runtime/DateTimeText.h"
#include "runtime/LegacyHandles.h"
#include "runtime/NumberText.h"
#include "web/VWebServer.h"

namespace fs = std::filesystem;
using nexa::sLONG;
using nexa::VError;
using nexa::VString;

namespace {

constexpr int kMaxDepth = 16;  // nested includes and blocks

enum class Kind { Text, Var, HtmlVar, Text2, Html, Script, Include, Base, If, ElseIf, Else, EndIf, Loop, EndLoop, Comment };

struct TagWord {
  const char* word;
  Kind kind;
  bool hashOnly, plainOnly;
};

// Tested in this order: longer words before their prefixes.
constexpr TagWord kWords[] = {
    {"QZHTMLVAR ", Kind::HtmlVar, false, false}, {"QZVAR ", Kind::Var, false, false},
    {"QZSCRIPT/", Kind::Script, false, false},   {"QZSCRIPT /", Kind::Script, true, false},
    {"QZACTION/", Kind::Script, false, true},    {"QZINCLUDE ", Kind::Include, false, false},
    {"QZTEXT ", Kind::Text2, false, false},      {"QZHTML ", Kind::Html, false, false},
    {"QZBASE ", Kind::Base, false, false},       {"QZIF ", Kind::If, false, false},
    {"QZELSEIF ", Kind::ElseIf, false, false},   {"QZELSE", Kind::Else, false, false},
    {"QZENDIF", Kind::EndIf, false, false},      {"QZLOOP ", Kind::Loop, false, false},
    {"QZENDLOOP", Kind::EndLoop, false, false},
};

struct Tag {
  Kind kind = Kind::Text;
  size_t start = 0, end = 0;  // the tag's span, "-->" included
  std::string word, argument, raw;
  bool hash = false, closed = true;
};

bool MatchNoCase(const std::string& text, size_t at, const char* word) {
  size_t n = std::strlen(word);
  return at + n <= text.size() && ::strncasecmp(text.data() + at, word, n) == 0;
}

std::string TrimTagText(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The next tag of the platform at or after `from`; Kind::Text when there is none.
Tag NextTag(const std::string& text, size_t from) {
  Tag tag;
  size_t at = from;
  while ((at = text.find("<!--", at)) != std::string::npos) {
    size_t word = at + 4;
    bool hash = word < text.size() && text[word] == '#';
    if (hash) ++word;
    for (const TagWord& w : kWords) {
      if ((w.hashOnly && !hash) || (w.plainOnly && hash) || !MatchNoCase(text, word, w.word)) continue;
      tag.kind = w.kind;
      tag.start = at;
      tag.hash = hash;
      tag.word = w.word;
      size_t argStart = word + std::strlen(w.word);
      size_t close = text.find("-->", word);
      if (close == std::string::npos) {
        tag.closed = false;
        tag.end = text.size();
        tag.argument = TrimTagText(text.substr(argStart));
      } else {
        tag.end = close + 3;
        std::string arg = argStart <= close ? text.substr(argStart, close - argStart) : std::string();
        while (!arg.empty() && arg.back() == ' ') arg.pop_back();
        tag.argument = arg;
        tag.raw = text.substr(at + 4, close - at - 4);
      }
      return tag;
    }
    at += 4;
  }
  return tag;
}

const char* EscapedPrefix(Kind kind) {
  switch (kind) {
    case Kind::Html: return "&lt;!--#QZHTML ";
    case Kind::Text2: return "&lt;!--#QZTEXT ";
    case Kind::HtmlVar: return "&lt;!--#QZHTMLVAR ";
    case Kind::Script: return "&lt;!--#QZSCRIPT ";
    case Kind::Include: return "&lt;!--#QZINCLUDE ";
    case Kind::Base: return "&lt;!--#QZBASE ";
    case Kind::If: return "&lt;!--QZIF ";
    case Kind::ElseIf: return "&lt;!--QZELSEIF ";
    case Kind::Loop: return "&lt;!--QZLOOP ";
    default: return "&lt;!--#QZVAR ";
  }
}

// The text of a file's body: after its BODY start tag, up to its closing tag.
std::string BodyOf(const std::string& html) {
  auto find = [&](const char* word, size_t from) -> size_t {
    for (size_t at = html.find('<', from); at != std::string::npos; at = html.find('<', at + 1)) {
      size_t p = at + 1;
      while (p < html.size() && std::strchr(" \t\r\n", html[p])) ++p;
      if (MatchNoCase(html, p, word)) return at;
    }
    return std::string::npos;
  };
  size_t open = find("BODY", 0);
  if (open == std::string::npos) return html;
  size_t start = html.find('>', open);
  if (start == std::string::npos) return html;
  size_t close = find("/BODY", start);
  return html.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
}

bool ReadFile(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// A value as a page shows it: numbers in decimal, dates and times as text.
std::string CellText(const ValueCell& cell) {
  VString text;
  switch (cell.type) {
    case VT_REAL: RealToString(cell.u.real, text, false); break;
    case VT_INTEGER: text.FromLong(cell.u.integer); break;
    case VT_LONGINT: text.FromLong(cell.u.longint); break;
    case VT_LONG8: return std::to_string(cell.u.long8);
    case VT_TIME: FormatTimeSeconds(cell.u.time, 1, text); break;
    case VT_DATE: FormatDate(cell.u.date, 0, 1, text); break;
    default:
      if (IsTextValueType(cell.type)) {
        TextCellToString(&cell, text);
      } else {
        ValueCell converted {};
        if (ConvertValueCellToType(&cell, &converted, VT_UNITEXT, 0, 0)) TextCellToString(&converted, text);
        ClearValueCell(&converted);
      }
  }
  return text.ToUTF8();
}

bool IsInside(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  std::string f = fs::weakly_canonical(file, ec).string();
  std::string root = fs::weakly_canonical(folder, ec).string();
  if (!root.empty() && root.back() != '/') root += '/';
  return ::strncasecmp(f.c_str(), root.c_str(), root.size()) == 0;
}

}  // namespace

std::string VQzTagsParser::Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '%': out += "&#37;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&#39;"; break;
      case '<': out += "&lt;"; break;
      case '=': out += "&#61;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

VQzTagsParser::VQzTagsParser(VDBLanguageContext* context, fs::path pageFile, bool noInclude, bool hasRequest)
    : fContext(context), fPageFile(std::move(pageFile)), fNoInclude(noInclude), fHasRequest(hasRequest) {}

VQzTagsParser::~VQzTagsParser() = default;

VError VQzTagsParser::Parse(const std::string& source, std::string& out) {
  out.clear();
  fLanguageError = 0;
  // One pass: what values write is final.
  VError err = StructurePass(source, out, 0);
  return err ? err : fLanguageError;
}

bool VQzTagsParser::Evaluate(const std::string& expression, std::string& value, std::string& error, bool* isBoolean,
                             bool* boolean) {
  std::string expr = expression;
  size_t paren = expr.find('('), semicolon = expr.find(';'), last = expr.rfind(')');
  if (paren != std::string::npos && semicolon != std::string::npos && last != std::string::npos && last < semicolon)
    expr.erase(semicolon);
  value.clear();
  fPictureValue = false;
  if (!fStructure)
    if (VQzDatabase* database = VQzDatabase::GetCurrentDatabase())
      fStructure = std::make_unique<VQzDatabaseDesignView>(database);
  Handle line = ParseFormulaText(0, VString(expr.c_str()), fStructure.get(), fHasRequest);
  if (!line) {
    error = "the expression cannot be read";
    return false;
  }
  VQzTokens* tokens = NewEmptyTokens();
  if (!tokens || !tokens->AppendLine(line)) {
    if (tokens) tokens->Release();
    error = "not enough memory";
    return false;
  }
  ValueCell cell {};
  nexa::sWORD err = EvaluateFormulaInContext(fContext, nullptr, tokens, &cell);
  tokens->Release();
  if (err) {
    ClearValueCell(&cell);
    error = "error " + std::to_string(err) + " in the expression";
    return false;
  }
  if (isBoolean) *isBoolean = cell.type == VT_BOOLEAN;
  if (boolean) *boolean = cell.type == VT_BOOLEAN && cell.u.boolean != 0;
  if (cell.type == VT_UNDEFINED) {
    // nothing
  } else if (cell.type == VT_PICTURE) {
    value = PictureElement(TrimTagText(expr));
    fPictureValue = true;
  } else if (cell.type == VT_BOOLEAN) {
    value = cell.u.boolean ? "1" : "0";
  } else if (IsArrayValueType(cell.type)) {
    value = std::to_string(GetArraySelectedElement(&cell));
  } else if (cell.type == VT_BLOB) {
    if (cell.u.blob.block && cell.u.blob.size) value.assign(*cell.u.blob.block, cell.u.blob.size);
  } else {
    value = CellText(cell);
  }
  ClearValueCell(&cell);
  return true;
}

std::string VQzTagsParser::PictureElement(const std::string& expression) {
  // An img element whose URL the picture answers serve; the tags write it raw.
  const std::string random = std::to_string(std::rand() % 1000000);
  std::string url;
  if (!expression.empty() && expression[0] == '[') {
    size_t close = expression.find(']');
    std::string table, field, record, error;
    if (close == std::string::npos || !Evaluate("Table(->" + expression + ")", table, error) ||
        !Evaluate("Field(->" + expression + ")", field, error) ||
        !Evaluate("Record number(" + expression.substr(0, close + 1) + ")", record, error))
      return {};
    url = "/QzImgField/" + table + "." + field + "." + record + "-" + random;
    return "<img src=\"" + url + "\" alt=\"Image Field\" >";
  }
  if (!fHasRequest) return {};
  bool interprocess = expression.rfind("<>", 0) == 0;
  std::string name = Escape(interprocess ? expression.substr(2) : expression);
  url = std::string("Qzimg/") + (interprocess ? "QzVar-" : "QzVar.") + name + "/" + random;
  return "<img src=\"" + url + "\" alt=\"Image Variable\" >";
}

bool VQzTagsParser::EvaluateCondition(const std::string& expression, bool& result) {
  std::string value, error;
  bool isBoolean = false;
  if (!Evaluate(expression, value, error, &isBoolean, &result)) return false;
  if (!isBoolean) result = !value.empty() && value != "0";
  return true;
}

VError VQzTagsParser::StructurePass(const std::string& text, std::string& out, int depth) {
  if (depth > kMaxDepth) {
    out += Escape(text);
    return 0;
  }
  // Loops first: a loop and its end at nesting depth 0; a condition that holds a loop is resolved
  // by the condition pass, which brings the chosen branch back here.
  size_t at = 0;    // the text before `at` is done
  size_t scan = 0;  // where the next block is looked for
  while (scan < text.size()) {
    Tag tag = NextTag(text, scan);
    if (tag.kind == Kind::Text) break;
    if (tag.kind != Kind::If && tag.kind != Kind::Loop) {
      scan = tag.end;
      continue;
    }
    // Find the matching end of this block.
    int level = 0;
    size_t next = tag.end;
    Tag end;
    bool found = false;
    Kind open = tag.kind, close = tag.kind == Kind::If ? Kind::EndIf : Kind::EndLoop;
    while (tag.closed) {
      Tag t = NextTag(text, next);
      if (t.kind == Kind::Text) break;
      next = t.end;
      if (t.kind == open) {
        ++level;
      } else if (t.kind == close && level-- == 0) {
        end = t;
        found = true;
        break;
      }
    }
    if (VError err = ConditionPass(text.substr(at, tag.start - at), out, depth)) return err;
    if (!found) {
      out += std::string(EscapedPrefix(tag.kind)) + Escape(tag.argument) + "--&gt; : block without its end tag " +
             (close == Kind::EndIf ? "QZENDIF" : "QZENDLOOP");
      at = scan = tag.closed ? tag.end : text.size();
      continue;
    }
    if (tag.kind == Kind::Loop) {
      if (VError err = RunLoop(tag.argument, text.substr(tag.end, end.start - tag.end), out, depth + 1)) return err;
    } else {
      if (VError err = ConditionPass(text.substr(tag.start, end.end - tag.start), out, depth + 1)) return err;
    }
    at = scan = end.end;
  }
  if (at < text.size()) return ConditionPass(text.substr(at), out, depth);
  return 0;
}

VError VQzTagsParser::ConditionPass(const std::string& text, std::string& out, int depth) {
  size_t at = 0;
  while (at < text.size()) {
    Tag tag = NextTag(text, at);
    while (tag.kind != Kind::Text && tag.kind != Kind::If) tag = NextTag(text, tag.end);
    if (tag.kind == Kind::Text) break;
    if (VError err = TagExecutor(text.substr(at, tag.start - at), out, depth)) return err;
    // The block's alternatives at depth 1 and its end.
    std::vector<Tag> alternatives;
    Tag end;
    bool found = false;
    int level = 0;
    size_t scan = tag.end;
    while (tag.closed) {
      Tag t = NextTag(text, scan);
      if (t.kind == Kind::Text) break;
      scan = t.end;
      if (t.kind == Kind::If) ++level;
      else if (t.kind == Kind::EndIf && level-- == 0) {
        end = t;
        found = true;
        break;
      } else if (level == 0 && (t.kind == Kind::ElseIf || t.kind == Kind::Else)) {
        alternatives.push_back(t);
      }
    }
    if (!found) {
      out += "&lt;!--QZIF " + Escape(tag.argument) + "--&gt; : block without its end tag QZENDIF";
      at = tag.closed ? tag.end : text.size();
      continue;
    }
    fReplaced = true;
    auto branchEnd = [&](size_t i) { return i + 1 < alternatives.size() ? alternatives[i + 1].start : end.start; };
    size_t chosenStart = std::string::npos, chosenEnd = 0;
    bool value = false;
    if (!EvaluateCondition(tag.argument, value)) {
      out += "&lt;!--QZIF " + Escape(tag.argument) + "--&gt; : the condition cannot be evaluated";
    } else if (value) {
      chosenStart = tag.end;
      chosenEnd = alternatives.empty() ? end.start : alternatives[0].start;
    } else {
      for (size_t i = 0; i < alternatives.size() && chosenStart == std::string::npos; ++i) {
        const Tag& alt = alternatives[i];
        if (alt.kind == Kind::Else) {
          chosenStart = alt.end;
          chosenEnd = end.start;
          break;
        }
        bool altValue = false;
        if (!EvaluateCondition(alt.argument, altValue)) {
          out += "&lt;!--QZELSEIF " + Escape(alt.argument) + "--&gt; : the condition cannot be evaluated";
        } else if (altValue) {
          chosenStart = alt.end;
          chosenEnd = branchEnd(i);
        }
      }
    }
    if (chosenStart != std::string::npos)
      if (VError err = StructurePass(text.substr(chosenStart, chosenEnd - chosenStart), out, depth + 1)) return err;
    at = end.end;
  }
  if (at < text.size()) return TagExecutor(text.substr(at), out, depth);
  return 0;
}

VError VQzTagsParser::TagExecutor(const std::string& text, std::string& out, int depth) {
  if (!fUseCommentTags) {
    BracketValues(text, out);
    return 0;
  }
  size_t at = 0;
  while (at < text.size()) {
    Tag tag = NextTag(text, at);
    if (tag.kind == Kind::Text) break;
    out.append(text, at, tag.start - at);
    if (!tag.closed) {
      out += std::string(EscapedPrefix(tag.kind)) + "... : tag without its end --&gt;";
      out.append(text, tag.start, std::string::npos);
      return 0;
    }
    at = tag.end;
    switch (tag.kind) {
      case Kind::Var:
      case Kind::HtmlVar:
      case Kind::Text2:
      case Kind::Html: {
        std::string value, error;
        fReplaced = true;
        if (!Evaluate(tag.argument, value, error)) {
          out += std::string(EscapedPrefix(tag.kind)) + Escape(tag.argument) + "--&gt; : " + error;
        } else if (tag.kind == Kind::Html || tag.kind == Kind::HtmlVar || fPictureValue) {
          out += value;
        } else if (tag.kind == Kind::Var && !value.empty() && value[0] == '\x01') {
          out += value.substr(1);
        } else {
          out += Escape(value);
        }
        break;
      }
      case Kind::Script:
        fReplaced = true;
        MethodCall(tag.raw, out);
        break;
      case Kind::Include:
        fReplaced = true;
        Include(TrimTagText(tag.argument), out, depth + 1);
        break;
      case Kind::Base:
        fReplaced = SetBase(TrimTagText(tag.argument));
        break;
      default:
        // Block words outside their block are kept as they are.
        out.append(text, tag.start, tag.end - tag.start);
    }
  }
  if (at < text.size()) out.append(text, at, std::string::npos);
  return 0;
}

void VQzTagsParser::BracketValues(const std::string& text, std::string& out) {
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find('[', at);
    size_t script = std::string::npos;
    for (const char* region : {"<script", "<applet"}) {
      size_t p = at;
      while ((p = text.find('<', p)) != std::string::npos && !MatchNoCase(text, p, region)) ++p;
      script = std::min(script, p);
    }
    if (script != std::string::npos && (open == std::string::npos || script < open)) {
      const char* closing = MatchNoCase(text, script, "<script") ? "</script>" : "</applet>";
      size_t p = script;
      while ((p = text.find('<', p + 1)) != std::string::npos && !MatchNoCase(text, p, closing)) {}
      size_t stop = p == std::string::npos ? text.size() : p + std::strlen(closing);
      out.append(text, at, stop - at);
      at = stop;
      continue;
    }
    size_t close = open == std::string::npos ? std::string::npos : text.find(']', open);
    if (close == std::string::npos) break;
    out.append(text, at, open - at);
    std::string expr = text.substr(open + 1, close - open - 1), value, error;
    if (Evaluate(expr, value, error))
      out += fPictureValue ? value : !value.empty() && value[0] == '\x01' ? value.substr(1) : Escape(value);
    else
      out += "[" + Escape(expr) + "]" + error;
    fReplaced = true;
    at = close + 1;
  }
  out.append(text, at, std::string::npos);
}

VError VQzTagsParser::RunLoop(const std::string& expression, const std::string& body, std::string& out, int depth) {
  fReplaced = true;
  std::string name = TrimTagText(expression);
  auto fail = [&](const char* why) {
    out += "&lt;!--QZLOOP " + Escape(expression) + "--&gt; : " + why;
    return VError(0);
  };
  if (!fContext) return fail("no language context");
  if (name.size() > 2 && name.front() == '[' && name.back() == ']' && name.find(']') == name.size() - 1)
    return RunTableLoop(name, body, out, depth);
  // An array variable: each element in turn becomes its current element.
  auto* variable = new VDataSource_variable(fContext, 1, VString(name.c_str()), 0);
  nexa::VRefPtr<VDataSource_variable> keep = nexa::VRefPtr<VDataSource_variable>::Adopt(variable);
  VDataSource_variable& source = *variable;
  uint8_t type = name.empty() || name[0] == '$' || name[0] == '[' ? uint8_t(VT_UNDEFINED) : source.GetValueType(nullptr);
  if (IsArrayValueType(type)) {
    ValueCell array {};
    source.GetValue(&array);
    sLONG count = 0;
    nexa::sWORD selected = 0;
    GetArrayCountAndSelected(&array, &count, &selected);
    for (sLONG n = 1; n <= count; ++n) {
      SetArraySelectedElement(&array, nexa::sWORD(n));
      source.SetValue(&array, 0);
      if (VError err = StructurePass(body, out, depth)) {
        ClearValueCell(&array);
        return err;
      }
    }
    ClearValueCell(&array);
    return 0;
  }
  if (type != VT_UNDEFINED) return fail("the variable is not an array");
  // A project method: called with $1 = 0, 1, 2... while it answers true.
  for (sLONG n = 0; n < 100000; ++n) {
    ValueCell cells[2] {};
    cells[0].type = VT_UNDEFINED;
    cells[1].type = VT_LONGINT;
    cells[1].u.longint = n;
    nexa::sWORD err = VDBLanguageContext::CallProjectMethodByName(fContext, VString(name.c_str()), 1, cells, nullptr,
                                                                  nullptr, 0, 0);
    bool more = false;
    if (!err) ValueCellToBoolean(&cells[0], &more, false);
    ClearValueCell(&cells[0]);
    ClearValueCell(&cells[1]);
    if (err) return n == 0 ? fail("the loop expression is neither an array nor a method") : 0;
    if (!more) return 0;
    if (n > 0)
      if (VError e = StructurePass(body, out, depth)) return e;
  }
  return 0;
}

VError VQzTagsParser::RunTableLoop(const std::string& table, const std::string& body, std::string& out, int depth) {
  auto fail = [&](const char* why) {
    out += "&lt;!--QZLOOP " + Escape(table) + "--&gt; : " + why;
    return VError(0);
  };
  std::string number, error;
  if (!Evaluate("Table(->" + table + ")", number, error)) return fail("the table does not exist");
  sLONG tableNumber = std::atoi(number.c_str());
  if (tableNumber < 1) return fail("the table does not exist");
  VDBBaseContext* base = fContext->GetBaseContext();
  VDBTableContext* context = base ? base->GetTableContextByNumber(tableNumber, true) : nullptr;
  if (!context) return fail("the table cannot be reached in this process");
  // Each record of the selection in turn, loaded read-only; the body sees it as the current record.
  for (sLONG n = 1; n <= context->GetSelectionCount(); ++n) {
    if (!context->GotoSelectedRecord(n - 1, kLoad_ReadOnly)) break;
    VError err = StructurePass(body, out, depth);
    context->ResetCurrentRecordState();
    if (err) return err;
  }
  return 0;
}

void VQzTagsParser::Include(const std::string& argument, std::string& out, int depth) {
  auto fail = [&] { out += "&lt;!--QZINCLUDE " + Escape(argument) + "--&gt; : the file cannot be included"; };
  if (fNoInclude || depth > kMaxDepth || argument.empty()) return fail();
  fs::path webFolder = VWebServer::Get().GetWebFolder();
  fs::path root = fHasRequest ? (fPageFile.empty() ? webFolder : fPageFile.parent_path())
                              : fs::path(VWebServer::GetStructureFolder());
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return fail();
  fs::path folder = !fBaseFolder.empty() ? fBaseFolder : !fPageFile.empty() ? fPageFile.parent_path() : root;
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= argument.size()) {
    size_t end = argument.find('/', at);
    if (end == std::string::npos) end = argument.size();
    parts.push_back(argument.substr(at, end - at));
    at = end + 1;
  }
  fs::path file = folder;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& p = parts[i];
    if (p == "..") file = file.parent_path();
    else if (!p.empty() && p != ".") file /= p;
  }
  // Never outside the web folder, whatever the path climbs through.
  if (fHasRequest && (webFolder.empty() || !IsInside(file, webFolder))) return fail();
  if (!fs::is_regular_file(file, ec) || (!fPageFile.empty() && fs::equivalent(file, fPageFile, ec))) return fail();
  std::string bytes;
  if (!ReadFile(file, bytes)) return fail();
  VQzTagsParser inner(fContext, file, fNoInclude, fHasRequest);
  inner.fBaseFolder = fBaseFolder;
  inner.fUseCommentTags = fUseCommentTags;
  std::string processed;
  inner.StructurePass(BodyOf(bytes), processed, depth);
  out += processed;
}

bool VQzTagsParser::SetBase(const std::string& argument) {
  std::error_code ec;
  fs::path webFolder = VWebServer::Get().GetWebFolder();
  if (argument.empty()) {
    if (!fPageFile.empty()) fBaseFolder = fPageFile.parent_path();
  } else if (::strcasecmp(argument.c_str(), "webfolder") == 0) {
    fBaseFolder = fHasRequest ? webFolder : fs::path(VWebServer::GetStructureFolder());
  } else {
    std::string rel = argument[0] == '/' ? argument.substr(1) : argument;
    fs::path start = !fBaseFolder.empty() ? fBaseFolder : !fPageFile.empty() ? fPageFile.parent_path() : webFolder;
    fs::path base = (start / rel).lexically_normal();
    if (fHasRequest && !IsInside(base / "x", webFolder)) return false;
    fBaseFolder = base;
  }
  return !fBaseFolder.empty() && fs::is_directory(fBaseFolder, ec);
}

void VQzTagsParser::MethodCall(const std::string& tagText, std::string& out) {
  // "#QZSCRIPT/Method/parameters" or "QZACTION/Method/parameters".
  size_t slash = tagText.find('/');
  if (slash == std::string::npos || !fContext) return;
  std::string rest = tagText.substr(slash + 1);
  while (!rest.empty() && rest.back() == ' ') rest.pop_back();
  size_t next = rest.find('/');
  std::string method = rest.substr(0, next), parameters = next == std::string::npos ? std::string() : rest.substr(next);
  auto comment = [&](const char* why) { out += "<!--" + Escape(tagText) + "--> : " + why; };
  if (method.empty() || method.find('@') != std::string::npos) return comment("the method is not available");
  IQzLanguageDatabase* database = fContext->GetRoot() ? fContext->GetRoot()->GetDatabase() : nullptr;
  VMethodInfo* info = database ? database->FindMethodInfo(VString(method.c_str())) : nullptr;
  // Pages of a web request call only the methods published to the web.
  if (!info || (fHasRequest && !info->IsAvailableThroughActionURL())) {
    if (info) info->Release();
    return comment("the method is not available");
  }
  ValueCell cells[2] {};
  cells[0].type = VT_UNDEFINED;
  StringToTextCell(VString(parameters.c_str()), &cells[1]);
  nexa::sWORD err = VDBLanguageContext::CallProjectMethod(fContext, info, 1, cells, nullptr, nullptr, 0, 0);
  info->Release();
  if (err) {
    comment("the method failed");
  } else if (cells[0].type != VT_UNDEFINED) {
    out += Escape(CellText(cells[0]));
  }
  ClearValueCell(&cells[0]);
  ClearValueCell(&cells[1]);
}

VError ProcessSemiDynamicPage(VDBLanguageContext* context, nexa::VHTTPResponse* response, const std::string& pagePath,
                              bool pathIsFull) {
  if (!response) return nexa::MakeVError(nexa::kCOMPONENT_NEXA, 3);
  std::string media, charset;
  response->GetContentTypeHeader(media, charset);
  if (!media.empty() && media != "text/html" && media.rfind("text/", 0) != 0) return 0;
  std::string body = response->GetBody();
  if (body.empty()) return 0;
  fs::path file;
  if (pathIsFull) {
    file = pagePath;
  } else if (nexa::VHTTPVirtualHost* host = response->GetVirtualHost()) {
    std::string url = pagePath.empty() ? response->GetRequest()->GetURLPath() : pagePath;
    if (host->TranslateURLToFilePath(url, file) != 0) file.clear();
  }
  VQzTagsParser parser(context, file, false, true);
  parser.SetUseCommentTags(VWebServer::Get().GetSettings().GetUseQZVARComments());
  std::string out;
  VError err = parser.Parse(body, out);
  if (!err && !out.empty()) {
    response->SetBody(out);
    response->SetContentLengthHeader(int64_t(out.size()));
    response->SetContentTypeHeader(media.empty() ? "text/html" : media, "UTF-8");
  }
  response->SetCacheBodyMessage(false);
  response->AllowCompression(true, -1, -1);
  if (!response->GetHeaders().IsHeaderSet(nexa::kHTTPHeader_Expires)) response->SetExpiresHeader(0);
  std::string agent = response->GetRequest()->GetHeaders().GetHeaderValue("User-Agent");
  if (agent.find("MSIE") != std::string::npos && agent.find("MSIE") >= 1 && !response->GetHeaders().IsHeaderSet("ETag")) {
    VString hex;
    std::string expires = response->GetHeaders().GetHeaderValue("Expires");
    nexa::VChecksumMD5::GetChecksumFromBytesHexa(expires.data(), expires.size(), hex);
    response->GetHeaders().SetHeaderValue("ETag", hex.ToUTF8());
  }
  return err;
}
