#pragma once
// Reading an open document as a stream of events: the parser scans the file progressively and
// what it reports waits in a queue from which the language takes one event at a time. Only the
// part of the document the language has not consumed yet is held in memory.
#include <list>
#include <functional>
#include <memory>
#include <vector>

#include "platform/fundus/VFileDesc.h"
#include "platform/fundus/VString.h"

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class SAXParser;
class XMLPScanToken;
XERCES_CPP_NAMESPACE_END

class SAXQzHandlers;
class SAXQzDocumentHandler;
class XMLQzURLInputSource;
class XMLQzEntityRefusal;

// The event codes.
enum SAXQzEvent : nexa::sWORD {
  kSaxDeclaration = 1,
  kSaxComment = 2,
  kSaxInstruction = 3,
  kSaxStartElement = 4,
  kSaxEndElement = 5,
  kSaxCharacters = 6,
  kSaxCData = 7,
  kSaxEntity = 8,
  kSaxEndDocument = 9,
};

struct SAXQzNode {
  nexa::sWORD code = 0;
  nexa::VString first, second, third;
  bool delivered = false;
  std::unique_ptr<std::vector<nexa::VString>> attributeNames;
  std::unique_ptr<std::vector<nexa::VString>> attributeValues;
};

// Where the reader's problems go: the error code, 1 for a parser message (with its text), 2 for
// a command error.
using XMLProblemSink = std::function<void(nexa::sWORD code, nexa::sLONG category, const nexa::VString& text)>;

class XMLQzSaxReader {
 public:
  explicit XMLQzSaxReader(nexa::sLONG documentReference);
  ~XMLQzSaxReader();
  XMLQzSaxReader(const XMLQzSaxReader&) = delete;
  XMLQzSaxReader& operator=(const XMLQzSaxReader&) = delete;

  // 0, -9915 without a document file, -1 when the library failed to set up.
  nexa::sWORD Init(nexa::VFileDesc* document);
  // Problems found while bound go to the sink; an empty sink drops them.
  void Bind(XMLProblemSink sink);
  void Unbind() { Bind(XMLProblemSink()); }
  // One step of the progressive scan; true while the parser can go on.
  bool ParseStep();

  // The event loop: the code of the next event (9 once the document is read).
  nexa::sWORD NextEvent();
  // The first queued event of the wanted code (an end of element counts as a start), after
  // dropping the events before it; null when there is none. Remove it with DropTaken.
  SAXQzNode* TakeEvent(nexa::sWORD wanted);
  void DropTaken();

  nexa::sLONG GetDocumentReference() const { return fDocumentReference; }
  bool IsFinished() const { return fFinished; }
  size_t CountQueued() const;
  // The problem sink of the command running now.
  void Report(nexa::sWORD code, nexa::sLONG category, const nexa::VString& text) const;

 private:
  nexa::sLONG fDocumentReference;
  std::unique_ptr<xercesc::SAXParser> fParser;
  std::unique_ptr<SAXQzHandlers> fHandlers;
  std::unique_ptr<SAXQzDocumentHandler> fDocumentHandler;
  std::unique_ptr<XMLQzEntityRefusal> fEntityRefusal;
  std::unique_ptr<XMLQzURLInputSource> fInputSource;
  std::unique_ptr<xercesc::XMLPScanToken> fScanToken;
  XMLProblemSink fSink;
  bool fFinished = false;
};
