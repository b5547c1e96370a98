#include "tools/StructureSourceCheck.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/storex/DBQzTypes.h"
#include "platform/storex/DBQzValue.h"
#include "tools/NearestName.h"

namespace {

struct SourceAttribute {
  std::string name, value;
};

struct SourceElement {
  std::string name;
  int line = 0;
  int parent = -1;  // index of the enclosing element, -1 for the root
  std::vector<SourceAttribute> attributes;

  const std::string* Find(const std::string& attribute) const {
    for (const SourceAttribute& a : attributes)
      if (a.name == attribute) return &a.value;
    return nullptr;
  }
  std::string Get(const std::string& attribute) const {
    const std::string* v = Find(attribute);
    return v ? *v : std::string();
  }
};

std::string DecodeEntities(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    const size_t semi = v[i] == '&' ? v.find(';', i) : std::string::npos;
    if (semi == std::string::npos) {
      out += v[i];
      continue;
    }
    const std::string entity = v.substr(i + 1, semi - i - 1);
    static const std::map<std::string, char> named = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    if (auto it = named.find(entity); it != named.end()) {
      out += it->second;
    } else if (entity.size() > 1 && entity[0] == '#') {
      const unsigned long code = entity[1] == 'x' ? std::stoul("0" + entity.substr(2), nullptr, 16) : std::stoul("0" + entity.substr(1));
      // As UTF-8.
      if (code < 0x80) {
        out += char(code);
      } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
      } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
      } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
      }
    } else {
      out += v[i];
      continue;
    }
    i = semi;
  }
  return out;
}

// The start tags in document order, with their lines and parents. The text is well formed (the
// XML reader took it before).
std::vector<SourceElement> ScanElements(const std::string& xml) {
  std::vector<SourceElement> elements;
  std::vector<int> open;
  int line = 1;
  size_t counted = 0;
  auto lineAt = [&](size_t at) {
    line += int(std::count(xml.begin() + long(counted), xml.begin() + long(at), '\n'));
    counted = at;
    return line;
  };
  size_t i = 0;
  while ((i = xml.find('<', i)) != std::string::npos) {
    size_t end;
    if (xml.compare(i, 4, "<!--") == 0) {
      end = xml.find("-->", i);
      end = end == std::string::npos ? xml.size() : end + 3;
    } else if (xml.compare(i, 9, "<![CDATA[") == 0) {
      end = xml.find("]]>", i);
      end = end == std::string::npos ? xml.size() : end + 3;
    } else if (xml.compare(i, 2, "<?") == 0) {
      end = xml.find("?>", i);
      end = end == std::string::npos ? xml.size() : end + 2;
    } else if (xml.compare(i, 2, "<!") == 0) {
      end = xml.find('>', i);
      end = end == std::string::npos ? xml.size() : end + 1;
    } else if (xml.compare(i, 2, "</") == 0) {
      end = xml.find('>', i);
      end = end == std::string::npos ? xml.size() : end + 1;
      if (!open.empty()) open.pop_back();
    } else {
      SourceElement e;
      e.parent = open.empty() ? -1 : open.back();
      size_t j = i + 1;
      while (j < xml.size() && !std::isspace(static_cast<unsigned char>(xml[j])) && xml[j] != '>' && xml[j] != '/') ++j;
      e.name = xml.substr(i + 1, j - i - 1);
      e.line = lineAt(i);
      bool selfClosing = false;
      for (;;) {
        while (j < xml.size() && std::isspace(static_cast<unsigned char>(xml[j]))) ++j;
        if (j >= xml.size()) break;
        if (xml[j] == '>') {
          ++j;
          break;
        }
        if (xml[j] == '/') {
          selfClosing = true;
          ++j;
          continue;
        }
        size_t k = j;
        while (k < xml.size() && xml[k] != '=' && !std::isspace(static_cast<unsigned char>(xml[k])) && xml[k] != '>') ++k;
        SourceAttribute a;
        a.name = xml.substr(j, k - j);
        while (k < xml.size() && xml[k] != '"' && xml[k] != '\'' && xml[k] != '>') ++k;
        if (k < xml.size() && xml[k] != '>') {
          const char quote = xml[k];
          const size_t close = xml.find(quote, k + 1);
          a.value = DecodeEntities(xml.substr(k + 1, (close == std::string::npos ? xml.size() : close) - k - 1));
          k = close == std::string::npos ? xml.size() : close + 1;
        }
        e.attributes.push_back(a);
        j = k;
      }
      end = j;
      const int index = int(elements.size());
      elements.push_back(e);
      if (!selfClosing) open.push_back(index);
    }
    i = end;
  }
  return elements;
}

struct ElementRule {
  std::vector<std::string> attributes;
  std::vector<std::string> children;
  bool anyChildren = false;  // the application's own properties may hold elements of their own
};

const std::map<std::string, ElementRule>& Rules() {
  static const std::map<std::string, ElementRule> rules = {
      {"base", {{"name", "uuid", "collation_locale", "collator_ignores_middle_wildchar"},
                {"table", "relation", "index", "base_extra"}}},
      {"table", {{"name", "id", "uuid", "leave_tag_on_delete", "hidden"}, {"field", "table_extra"}}},
      {"field", {{"name", "id", "uuid", "type", "limiting_length", "never_null", "unique", "autosequence", "styled_text",
                  "store_as_UUID", "subtable_id"},
                 {"field_extra"}}},
      {"relation", {{"name_Nto1", "name_1toN", "uuid", "auto_load_Nto1", "auto_load_1toN", "state", "integrity"},
                    {"related_field", "relation_extra"}}},
      {"related_field", {{"kind"}, {"field_ref"}}},
      {"field_ref", {{"name", "uuid"}, {"table_ref"}}},
      {"table_ref", {{"name", "uuid"}, {}}},
      {"index", {{"uuid", "name", "kind", "type", "unique_keys"}, {"field_ref"}}},
      {"table_extra", {{"trigger_insert", "trigger_update", "trigger_delete", "trigger_load", "visible", "trashed",
                        "keep_record_stamps", "schema_id"},
                       {}, true}},
      {"field_extra", {{"enterable", "modifiable", "mandatory", "visible", "enumeration_id", "multi_line", "entry_autofill"},
                       {}, true}},
      {"relation_extra", {{"entry_wildchar", "entry_create", "choice_field", "entry_autofill"}, {}, true}},
      {"base_extra", {{}, {}, true}},
  };
  return rules;
}

const std::set<std::string>& BooleanAttributes() {
  static const std::set<std::string> names = {
      "collator_ignores_middle_wildchar", "leave_tag_on_delete", "hidden", "never_null", "unique", "autosequence",
      "styled_text", "store_as_UUID", "auto_load_Nto1", "auto_load_1toN", "unique_keys", "trigger_insert",
      "trigger_update", "trigger_delete", "trigger_load", "visible", "trashed", "keep_record_stamps", "enterable",
      "modifiable", "mandatory", "entry_autofill", "entry_wildchar", "entry_create"};
  return names;
}

const std::set<std::string>& NumberAttributes() {
  static const std::set<std::string> names = {"id", "type", "limiting_length", "subtable_id", "state", "schema_id",
                                              "enumeration_id", "choice_field"};
  return names;
}

// The numbers the engine takes: tables and fields are numbered up to 32767.
struct NumberRange {
  const char* element;
  const char* attribute;
  long low, high;
  const char* what;
  const char* note;
};

const NumberRange* RangeOf(const std::string& element, const std::string& attribute) {
  static const NumberRange kRanges[] = {
      {"table", "id", 1, 32767, "a table number", ""},
      {"field", "id", 1, 32767, "a field number", ""},
      {"field", "subtable_id", 1, 32767, "a table number", ""},
      {"field", "limiting_length", 0, 32767, "a length in characters", " (0: no limit)"},
  };
  for (const NumberRange& r : kRanges)
    if (element == r.element && attribute == r.attribute) return &r;
  return nullptr;
}

bool IsWholeNumber(const std::string& v) {
  size_t i = v.size() > 1 && v[0] == '-' ? 1 : 0;
  if (i == v.size()) return false;
  for (; i < v.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(v[i]))) return false;
  return v.size() <= 10;
}

std::string FieldTypesText() {
  return "1 Boolean, 2 Byte, 3 Integer, 4 Long Integer, 5 Integer 64 bits, 6 Real, 7 Float, 8 Date, 9 Time, 10 Alpha, "
         "12 Picture, 13 UUID, 14 Text, 15 Subtable, 16 Subtable relation, 18 BLOB";
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

}  // namespace

bool CheckStructureSource(const std::string& xml, const std::string& file, std::vector<std::string>& problems) {
  const size_t before = problems.size();
  const std::vector<SourceElement> elements = ScanElements(xml);
  auto problem = [&](const SourceElement& e, const std::string& text) {
    problems.push_back(file + ":" + std::to_string(e.line) + ": " + text);
  };
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  // What each element is, for the messages: the field "x" of the table "T".
  auto describe = [&](const SourceElement& e) {
    std::string text = "<" + e.name + ">";
    const std::string name = e.Get(e.name == "relation" ? "name_Nto1" : "name");
    if (!name.empty()) text = "the " + e.name + " " + quoted(name);
    if (e.name == "field" && e.parent >= 0) text += " of the table " + quoted(elements[size_t(e.parent)].Get("name"));
    return text;
  };
  const std::map<std::string, ElementRule>& rules = Rules();
  for (const SourceElement& e : elements) {
    const auto rule = rules.find(e.name);
    const SourceElement* parent = e.parent >= 0 ? &elements[size_t(e.parent)] : nullptr;
    if (parent) {
      const auto parentRule = rules.find(parent->name);
      if (parentRule == rules.end() || parentRule->second.anyChildren) continue;
      const std::vector<std::string>& allowed = parentRule->second.children;
      if (std::find(allowed.begin(), allowed.end(), e.name) == allowed.end()) {
        std::string text = "<" + parent->name + "> holds no <" + e.name + ">";
        const std::string nearest = NearestName(e.name, allowed);
        if (!nearest.empty()) text += " (the nearest is <" + nearest + ">)";
        if (allowed.empty()) {
          text += "; it holds no elements";
        } else {
          text += "; it holds ";
          for (size_t k = 0; k < allowed.size(); ++k) text += (k ? ", <" : "<") + allowed[k] + ">";
        }
        problem(e, text);
        continue;
      }
    } else if (e.name != "base") {
      problem(e, "the root element is <" + e.name + ">, not <base>");
      continue;
    }
    if (rule == rules.end()) continue;
    // The base's own properties are the application's to name.
    if (rule->second.attributes.empty() && rule->second.anyChildren) continue;
    for (const SourceAttribute& a : e.attributes) {
      const std::vector<std::string>& known = rule->second.attributes;
      if (std::find(known.begin(), known.end(), a.name) == known.end()) {
        std::string text = describe(e) + ": \"" + a.name + "\" is not an attribute of <" + e.name + ">";
        const std::string nearest = NearestName(a.name, known);
        text += nearest.empty() ? " (its attributes: " : " (the nearest is \"" + nearest + "\"; its attributes: ";
        for (size_t k = 0; k < known.size(); ++k) text += (k ? ", " : "") + known[k];
        problem(e, text + ")");
        continue;
      }
      if (BooleanAttributes().count(a.name) && a.value != "true" && a.value != "false" && a.value != "1" && a.value != "0")
        problem(e, describe(e) + ": " + a.name + "=\"" + a.value + "\" is neither \"true\" nor \"false\"");
      else if (a.name == "type" && e.name == "field" && !IsWholeNumber(a.value))
        problem(e, describe(e) + ": type=\"" + a.value + "\" is not a field type (" + FieldTypesText() + ")");
      else if (const NumberRange* range = RangeOf(e.name, a.name);
               range && (!IsWholeNumber(a.value) || std::stol(a.value) < range->low || std::stol(a.value) > range->high))
        problem(e, describe(e) + ": " + a.name + "=\"" + a.value + "\" is not " + range->what + " from " +
                       std::to_string(range->low) + " to " + std::to_string(range->high) + range->note);
      else if (NumberAttributes().count(a.name) && !IsWholeNumber(a.value))
        problem(e, describe(e) + ": " + a.name + "=\"" + a.value + "\" is not a whole number");
    }
  }
  if (problems.size() > before) return false;

  // Names, numbers and kinds.
  std::map<std::string, const SourceElement*> tablesByName;  // lower-case name
  std::map<const SourceElement*, std::map<std::string, const SourceElement*>> fieldsByTable;
  std::vector<std::string> tableNames;
  std::map<std::string, const SourceElement*> tableIds;
  for (size_t i = 0; i < elements.size(); ++i) {
    const SourceElement& e = elements[i];
    if (e.name == "table") {
      const std::string name = e.Get("name");
      if (name.empty()) {
        problem(e, "a <table> without a name");
        continue;
      }
      if (auto [it, added] = tablesByName.emplace(Lower(name), &e); !added)
        problem(e, "the table " + quoted(name) + " is named as the table at line " + std::to_string(it->second->line));
      tableNames.push_back(name);
      if (const std::string* id = e.Find("id"))
        if (auto [it, added] = tableIds.emplace(*id, &e); !added)
          problem(e, "the table " + quoted(name) + " has the id " + *id + " of the table " + quoted(it->second->Get("name")) +
                         " at line " + std::to_string(it->second->line));
      fieldsByTable[&e];
    } else if (e.name == "field" && e.parent >= 0) {
      const SourceElement* table = &elements[size_t(e.parent)];
      const std::string name = e.Get("name");
      if (name.empty()) {
        problem(e, "a <field> without a name in the table " + quoted(table->Get("name")));
        continue;
      }
      auto& fields = fieldsByTable[table];
      if (auto [it, added] = fields.emplace(Lower(name), &e); !added)
        problem(e, describe(e) + " is named as the field at line " + std::to_string(it->second->line));
      if (const std::string* id = e.Find("id"))
        for (const auto& [other, field] : fields)
          if (field != &e && field->Get("id") == *id)
            problem(e, describe(e) + " has the id " + *id + " of the field " + quoted(field->Get("name")) + " at line " +
                           std::to_string(field->line));
      const std::string* type = e.Find("type");
      if (!type) {
        problem(e, describe(e) + " has no type (type=\"N\": " + FieldTypesText() + ")");
      } else if (!nexa::IsKnownFieldKind(std::stol(*type))) {
        problem(e, describe(e) + ": type=\"" + *type + "\" is not a field type (" + FieldTypesText() + ")");
      }
    }
  }
  // What relations and indexes name.
  auto checkReference = [&](const SourceElement& owner, const SourceElement& ref, const SourceElement* tableRef) {
    if (ref.Find("uuid") && !ref.Find("name")) return;
    const std::string field = ref.Get("name");
    if (!tableRef) {
      problem(ref, describe(owner) + ": the <field_ref> of " + quoted(field) + " has no <table_ref> naming its table");
      return;
    }
    if (tableRef->Find("uuid") && !tableRef->Find("name")) return;
    const std::string table = tableRef->Get("name");
    const auto t = tablesByName.find(Lower(table));
    if (t == tablesByName.end()) {
      problem(*tableRef, describe(owner) + " names the table " + quoted(table) + ", which the structure has not" +
                             NearestNameHint(table, tableNames));
      return;
    }
    const auto& fields = fieldsByTable[t->second];
    if (!fields.count(Lower(field))) {
      std::vector<std::string> names;
      for (const auto& [key, f] : fields) names.push_back(f->Get("name"));
      problem(ref, describe(owner) + " names the field " + quoted(field) + " of the table " + quoted(t->second->Get("name")) +
                       ", which that table has not" + NearestNameHint(field, names));
    }
  };
  for (size_t i = 0; i < elements.size(); ++i) {
    const SourceElement& e = elements[i];
    if (e.name != "field_ref") continue;
    const SourceElement* tableRef = nullptr;
    for (size_t j = i + 1; j < elements.size() && elements[j].parent == int(i); ++j)
      if (elements[j].name == "table_ref") tableRef = &elements[j];
    // The relation or the index it belongs to.
    const SourceElement* owner = &elements[size_t(e.parent)];
    if (owner->name == "related_field") owner = &elements[size_t(owner->parent)];
    checkReference(*owner, e, tableRef);
  }
  // Elements come in document order: those inside one follow it.
  auto inside = [&](size_t j, size_t at) {
    for (int p = elements[j].parent; p >= 0; p = elements[size_t(p)].parent)
      if (p == int(at)) return true;
    return false;
  };
  // The field a <related_field> names, when the structure has it.
  auto relatedField = [&](size_t at) -> const SourceElement* {
    for (size_t j = at + 1; j < elements.size() && inside(j, at); ++j) {
      if (elements[j].name != "field_ref") continue;
      for (size_t k = j + 1; k < elements.size() && inside(k, j); ++k) {
        if (elements[k].name != "table_ref") continue;
        const auto t = tablesByName.find(Lower(elements[k].Get("name")));
        if (t == tablesByName.end()) return nullptr;
        const auto& fields = fieldsByTable[t->second];
        const auto f = fields.find(Lower(elements[j].Get("name")));
        return f == fields.end() ? nullptr : f->second;
      }
    }
    return nullptr;
  };
  for (size_t i = 0; i < elements.size(); ++i) {
    const SourceElement& e = elements[i];
    if (e.name == "related_field") {
      const std::string kind = e.Get("kind");
      if (kind != "source" && kind != "destination")
        problem(e, describe(elements[size_t(e.parent)]) + ": kind=\"" + kind + "\" of a <related_field> is \"source\" or \"destination\"");
    }
    if (e.name != "relation") continue;
    const SourceElement *source = nullptr, *destination = nullptr;
    for (size_t j = i + 1; j < elements.size() && inside(j, i); ++j)
      if (elements[j].name == "related_field") (elements[j].Get("kind") == "source" ? source : destination) = relatedField(j);
    if (!source || !destination) continue;
    const long sourceKind = std::stol("0" + source->Get("type")), destinationKind = std::stol("0" + destination->Get("type"));
    if (nexa::IsKnownFieldKind(sourceKind) && nexa::IsKnownFieldKind(destinationKind) &&
        nexa::DBQzValue::StorageKindOf(nexa::DBQzFieldKind(sourceKind)) !=
        nexa::DBQzValue::StorageKindOf(nexa::DBQzFieldKind(destinationKind))) {
      auto reference = [&](const SourceElement& f) {
        return "[" + elements[size_t(f.parent)].Get("name") + "]" + f.Get("name") + " (type " + f.Get("type") + ")";
      };
      problem(e, describe(e) + " joins " + reference(*source) + " to " + reference(*destination) +
                     ": the two fields of a relation hold values of one kind");
    }
  }
  return problems.size() == before;
}

int FindStructureElementLine(const std::string& xml, const std::string& element, const std::string& name) {
  for (const SourceElement& e : ScanElements(xml))
    if (e.name == element && e.Get(element == "relation" ? "name_Nto1" : "name") == name) return e.line;
  return 0;
}

int FindStructureFieldLine(const std::string& xml, const std::string& table, const std::string& field) {
  const std::vector<SourceElement> elements = ScanElements(xml);
  for (const SourceElement& e : elements)
    if (e.name == "field" && e.parent >= 0 && e.Get("name") == field && elements[size_t(e.parent)].Get("name") == table)
      return e.line;
  return 0;
}
