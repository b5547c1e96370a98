// The XML event commands: methods read an open document event by event and write one piece by
// piece, and read and change the XML options of a written document or a DOM document.
#include <vector>

#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/CommunicationChannel.h"
#include "commands/DatabaseParameters.h"
#include "commands/XmlCommandSupport.h"
#include "language/interpreter/VQzFileManager.h"
#include "language/interpreter/calcblock.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueCell.h"
#include "sql/VXMLSettings.h"
#include "xml/XMLMgr.h"
#include "xml/XMLQzSaxReader.h"
#include "xml/XMLQzSaxWriter.h"
#include "xml/XMLValueConversion.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {


// A document that closes, by command or with the process that opened it, first ends the
// elements its writer left open, then loses its reader and writer.
void CloseSaxDocument(sLONG number, nexa::VFileDesc* document) {
  XMLMgr* manager = FindXMLManager();
  if (!manager) return;
  if (XMLQzSaxWriter* writer = manager->GetSaxWriter(number)) {
    writer->Bind(document);
    while (writer->CountOpenElements() != 0 && writer->EndElement() == 0) {
    }
    writer->Bind(nullptr);
  }
  manager->RemoveSaxWriter(number);
  manager->RemoveSaxReader(number);
}

void WatchDocumentClosing() {
  static bool watching = false;
  if (watching) return;
  VQzFileManager::SetClosingObserver(CloseSaxDocument);
  watching = true;
}

nexa::VFileDesc* DocumentFile(const CommandCall& call, sLONG number) {
  VQzFileManager* files = GetCallFileManager(call);
  return files ? files->GetFileDesc(number) : nullptr;
}

// The process's options: the defaults of the writers it starts.
const VXMLSettings& ProcessXMLSettings(const CommandCall& call) { return GetXMLSettings(GetCallLanguageContext(call)); }

XMLQzSaxReader* AcquireSaxReader(const CommandCall& call) {
  WatchDocumentClosing();
  sLONG number = GetLongParameter(call, 1);
  XMLMgr* manager = GetXMLManager();
  XMLQzSaxReader* reader = manager->GetSaxReader(number);
  if (!reader) {
    nexa::VFileDesc* document = DocumentFile(call, number);
    if (document) reader = manager->CreateSaxReader(number, document);
  }
  if (reader) {
    reader->Bind([&call](sWORD code, sLONG category, const VString& text) { ReportXMLError(call, category, code, text); });
  }
  return reader;
}

// A new writer on a document at its start, which writes the byte-order mark and declaration.
XMLQzSaxWriter* CreateSaxWriter(const CommandCall& call, sLONG number, const VXMLSettings& settings, sWORD& error) {
  nexa::VFileDesc* document = DocumentFile(call, number);
  if (!document) {
    error = kXmlErrNoDocument;
    return nullptr;
  }
  if (document->GetPos() != 0) {
    error = kXmlErrPosition;
    return nullptr;
  }
  auto writer = std::make_unique<XMLQzSaxWriter>(number, settings);
  if (!writer->IsOK()) {
    error = kXmlErrEncoding;
    return nullptr;
  }
  XMLQzSaxWriter* made = GetXMLManager()->AddSaxWriter(std::move(writer));
  made->Bind(document);
  made->StartDocument();
  made->Bind(nullptr);
  return made;
}

XMLQzSaxWriter* AcquireSaxWriter(const CommandCall& call, sWORD& error) {
  WatchDocumentClosing();
  error = 0;
  sLONG number = GetLongParameter(call, 1);
  XMLQzSaxWriter* writer = GetXMLManager()->GetSaxWriter(number);
  if (!writer) {
    VXMLSettings settings;
    settings.encoding = ProcessXMLSettings(call).encoding;
    writer = CreateSaxWriter(call, number, settings, error);
    if (!writer) return nullptr;
  }
  writer->Bind(DocumentFile(call, number));
  if (!writer->GetFileDesc()) {
    error = kXmlErrNoDocument;
    return nullptr;
  }
  return writer;
}

void ReleaseSaxWriter(XMLQzSaxWriter* writer) {
  if (writer) writer->Bind(nullptr);
}

// The common frame of the writing commands: the writer, or the acquisition error reported. The
// body gives false after an error it reported.
template <typename Body>
void WithWriter(CommandCall& call, Body body) {
  sWORD error = 0;
  XMLQzSaxWriter* writer = AcquireSaxWriter(call, error);
  if (!writer) {
    ReportXMLError(call, kCommandProblems, error);
    SetOKVariable(call, false);
    return;
  }
  bool ok = body(*writer);
  SetOKVariable(call, ok && writer->IsOK());
  ReleaseSaxWriter(writer);
}

bool ReadPairValue(const CommandCall& call, sLONG n, const VXMLSettings& settings, VString& out) {
  return ParameterToXMLText(call, n, out, settings);
}

// Opens an element with its attributes: single pairs only (853) or arrays as well (921).
void OpenElement(CommandCall& call, bool arrays) {
  WithWriter(call, [&](XMLQzSaxWriter& writer) {
    VString name = Text(call, 2);
    XMLAttributePairs pairs;
    sWORD error = 0;
    for (sLONG i = 3; i <= call.parameterCount && error == 0; i += 2) {
      bool hasValue = i + 1 <= call.parameterCount;
      if (!arrays) {
        if (!hasValue) break;
        if (!IsTextValueType(GetParameterType(call, i))) continue;
        VString attribute = Text(call, i), value;
        if (!ReadPairValue(call, i + 1, writer.GetSettings(), value)) error = kXmlErrNoValue;
        if (error == 0) pairs.emplace_back(attribute, value);
        if (attribute.IsEmpty()) break;
        continue;
      }
      bool namesArray = IsArrayValueType(GetParameterType(call, i));
      if (namesArray && (!hasValue || IsArrayValueType(GetParameterType(call, i + 1)))) {
        if (!ReadArrayPairs(call, i, i + 1, writer.GetSettings(), pairs, error)) return false;
        if (!pairs.empty() && pairs.back().first.IsEmpty()) break;
        continue;
      }
      VString attribute, value;
      if (!GetTextParameter(call, i, attribute)) {
        error = kXmlErrArray;
        break;
      }
      if (hasValue && !ReadPairValue(call, i + 1, writer.GetSettings(), value)) {
        error = kXmlErrNoValue;
        break;
      }
      pairs.emplace_back(attribute, value);
      if (attribute.IsEmpty()) break;
    }
    sWORD result = writer.StartElement(name, pairs, error);
    if (result != 0) ReportXMLError(call, kCommandProblems, result);
    return result == 0;
  });
}

}  // namespace

// SAX add DTD, SAX add comment, SAX add instruction.
void Command_851(CommandCall& call, sLONG) {
  WithWriter(call, [&](XMLQzSaxWriter& writer) {
    writer.WriteDoctype(Text(call, 2));
    return true;
  });
}
void Command_852(CommandCall& call, sLONG) {
  WithWriter(call, [&](XMLQzSaxWriter& writer) {
    writer.WriteComment(Text(call, 2));
    return true;
  });
}
void Command_857(CommandCall& call, sLONG) {
  WithWriter(call, [&](XMLQzSaxWriter& writer) {
    writer.WriteProcessingInstruction(Text(call, 2));
    return true;
  });
}

// SAX open element (selector 0: single attributes; 1: arrays too).
void Command_853(CommandCall& call, sLONG selector) { OpenElement(call, selector == 1); }

// SAX close element: no error is reported, OK tells.
void Command_854(CommandCall& call, sLONG) {
  if (!FindXMLManager()) return SetOKVariable(call, true);
  sWORD error = 0;
  XMLQzSaxWriter* writer = AcquireSaxWriter(call, error);
  if (!writer) return SetOKVariable(call, false);
  SetOKVariable(call, writer->EndElement() == 0);
  ReleaseSaxWriter(writer);
}

// SAX add element value: `*` escapes whatever the string mode says.
void Command_855(CommandCall& call, sLONG) {
  WithWriter(call, [&](XMLQzSaxWriter& writer) {
    VString text;
    if (!ParameterToXMLText(call, 2, text, writer.GetSettings())) return false;
    bool escaped = IsStarParameter(call, 3) || writer.GetSettings().stringMode == 1;
    writer.WriteCharacters(text, escaped);
    return true;
  });
}

void Command_856(CommandCall& call, sLONG) {
  WithWriter(call, [&](XMLQzSaxWriter& writer) {
    VString text;
    if (!ParameterToXMLText(call, 2, text, writer.GetSettings())) return false;
    writer.WriteCData(text);
    return true;
  });
}

// SAX start document: encoding, standalone and indentation of a document written from its start.
void Command_858(CommandCall& call, sLONG) {
  WatchDocumentClosing();
  sLONG number = GetLongParameter(call, 1);
  auto fail = [&](sWORD code) {
    ReportXMLError(call, kCommandProblems, code);
    SetOKVariable(call, false);
  };
  nexa::VFileDesc* document = DocumentFile(call, number);
  if (!document) return fail(kXmlErrNoDocument);
  if (document->GetPos() != 0) return fail(kXmlErrPosition);
  VXMLSettings settings;
  settings.encoding = ProcessXMLSettings(call).encoding;
  settings.standalone = ProcessXMLSettings(call).standalone;
  settings.indentation = ProcessXMLSettings(call).indentation;
  if (call.parameterCount >= 2) {
    VString encoding = Text(call, 2);
    if (!encoding.IsEmpty()) {
      if (!XMLQzUtils::isSupportedEncoding(encoding)) return fail(kXmlErrEncoding);
      settings.encoding = encoding;
    }
  }
  if (call.parameterCount >= 3) settings.standalone = GetBooleanParameter(call, 3);
  if (call.parameterCount >= 4) settings.indentation = GetBooleanParameter(call, 4);
  if (XMLQzSaxWriter* writer = GetXMLManager()->GetSaxWriter(number)) {
    writer->GetSettings().standalone = settings.standalone;
    writer->GetSettings().indentation = settings.indentation;
  } else {
    sWORD error = 0;
    if (!CreateSaxWriter(call, number, settings, error)) return fail(error);
  }
  SetOKVariable(call, true);
}

// SAX event: the next event's code, -1 without a reader.
void Command_860(CommandCall& call, sLONG) {
  XMLQzSaxReader* reader = AcquireSaxReader(call);
  if (!reader) {
    ReportXMLError(call, kCommandProblems, kXmlErrNoDocument);
    return SetLongResult(call, -1);
  }
  SetLongResult(call, reader->NextEvent());
  reader->Unbind();
}

// SAX get document, comment, instruction, element, characters, CDATA, entity: the selector is
// the wanted event.
void Command_873(CommandCall& call, sLONG wanted) {
  XMLQzSaxReader* reader = AcquireSaxReader(call);
  if (!reader) {
    ReportXMLError(call, kCommandProblems, kXmlErrNoDocument);
    return SetOKVariable(call, false);
  }
  SAXQzNode* node = reader->TakeEvent(sWORD(wanted));
  if (!node) {
    ReportXMLError(call, kCommandProblems, kXmlErrNoEvent);
    reader->Unbind();
    return SetOKVariable(call, false);
  }
  bool ok = StoreXMLText(call, 2, node->first);
  sWORD code = node->code;
  bool withSecond = code == kSaxDeclaration || code == kSaxInstruction || code == kSaxStartElement ||
                    code == kSaxEndElement || code == kSaxEntity;
  if (ok && withSecond && call.parameterCount >= 3) {
    uint8_t type = GetParameterType(call, 3);
    // A variable not typed yet becomes a text.
    if (!IsTextValueType(type) && type != VT_UNDEFINED) {
      RaiseLanguageError(call.block, kXmlErrLanguageText);
      ok = false;
    } else {
      ok = StoreXMLText(call, 3, node->second);
    }
  }
  if (ok && call.parameterCount >= 4) {
    if (code == kSaxStartElement || (code == kSaxEndElement && IsArrayValueType(GetParameterType(call, 4)))) {
      // An end of element has no attributes: the arrays come back empty.
      static const std::vector<VString> kNone;
      const std::vector<VString>& names = node->attributeNames ? *node->attributeNames : kNone;
      const std::vector<VString>& values = node->attributeValues ? *node->attributeValues : kNone;
      if (!SetTextArrayParameter(call, 4, names) || (call.parameterCount >= 5 && !SetTextArrayParameter(call, 5, values))) {
        ReportXMLError(call, kCommandProblems, kXmlErrArray);
        ok = false;
      }
    } else if (code == kSaxDeclaration) {
      ok = SetBooleanParameter(call, 4, node->third.EqualToStringRaw(VString("yes")));
    } else if (withSecond) {
      ok = StoreXMLText(call, 4, node->third);
    }
  }
  reader->DropTaken();
  reader->Unbind();
  SetOKVariable(call, ok);
}

namespace {

// The options of a written document (its writer made when it has none) or of a DOM document.
VXMLSettings* OptionsTarget(CommandCall& call) {
  if (GetParameterType(call, 1) == VT_TIME) {
    sWORD error = 0;
    XMLQzSaxWriter* writer = AcquireSaxWriter(call, error);
    if (!writer) {
      ReportXMLError(call, kCommandProblems, error);
      return nullptr;
    }
    ReleaseSaxWriter(writer);
    return &writer->GetSettings();
  }
  XMLReference ref = DecodeElementReference(Text(call, 1), true);
  if (!ref.doc) {
    ReportXMLError(call, kCommandProblems, kXmlErrNoDocument);
    return nullptr;
  }
  return &ref.doc->GetSettings();
}

}  // namespace

// Set XML options: every pair is checked before any option changes.
void Command_1090(CommandCall& call, sLONG) {
  VXMLSettings* settings = OptionsTarget(call);
  if (!settings) return SetOKVariable(call, false);
  VXMLSettings changed = *settings;
  for (sLONG n = 2; n + 1 <= call.parameterCount; n += 2) {
    if (changed.SetOption(GetLongParameter(call, n), GetLongParameter(call, n + 1)) != 0) {
      ReportXMLError(call, kCommandProblems, VXMLSettings::kErrBadOption);
      return SetOKVariable(call, false);
    }
  }
  *settings = changed;
  SetOKVariable(call, true);
}

// Get XML options.
void Command_1096(CommandCall& call, sLONG) {
  VXMLSettings* settings = OptionsTarget(call);
  if (!settings) return SetOKVariable(call, false);
  for (sLONG n = 2; n + 1 <= call.parameterCount; n += 2) {
    if (settings->GetOption(GetLongParameter(call, n)) == VXMLSettings::kErrBadOption) {
      ReportXMLError(call, kCommandProblems, VXMLSettings::kErrBadOption);
      return SetOKVariable(call, false);
    }
  }
  for (sLONG n = 2; n + 1 <= call.parameterCount; n += 2)
    SetLongParameter(call, n + 1, settings->GetOption(GetLongParameter(call, n)));
  SetOKVariable(call, true);
}
