#include <gtest/gtest.h>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "resources/SAX_Handlers.h"

namespace {

using namespace nexa;

// What a reader's handlers saw, in order.
struct Journal {
  std::vector<std::string> lines;
  int alive = 0;
};

// Knows only "item" below "list"; the text of each element is journaled.
class Recording : public XML_Handlers {
 public:
  Recording(Journal& j, std::string name) : fJournal(j), fName(std::move(name)) { ++fJournal.alive; }
  ~Recording() override {
    fJournal.lines.push_back("end " + fName + (fText.empty() ? "" : " [" + fText + "]"));
    --fJournal.alive;
  }
  XML_Handlers* StartElement(const VString& name) override {
    const std::string n = name.ToUTF8();
    if (n != "list" && n != "item") return nullptr;
    fJournal.lines.push_back("start " + n);
    return new Recording(fJournal, n);
  }
  void Characters(const XMLCh* chars, XMLSize_t count) override {
    fText += VString(reinterpret_cast<const UniChar*>(chars), sLONG(count)).ToUTF8();
  }

 private:
  Journal& fJournal;
  std::string fName, fText;
};

void Parse(SAX_Handlers& handlers, const std::string& xml) {
  xercesc::XMLPlatformUtils::Initialize();
  {
    xercesc::SAXParser parser;
    parser.setDocumentHandler(&handlers);
    parser.setErrorHandler(&handlers);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "test");
    parser.parse(source);
  }
  xercesc::XMLPlatformUtils::Terminate();
}

TEST(SAXHandlers, UnknownSubtreesAreIgnoredAndBalanced) {
  Journal journal;
  {
    SAX_Handlers handlers;
    handlers.PushHandler(new Recording(journal, "root"));
    Parse(handlers, "<list>a<item>one</item><other><item>hidden</item>lost</other>b<item>two</item></list>");
    // Back to the root once the document ended.
    ASSERT_TRUE(handlers.GetTop());
    EXPECT_EQ(handlers.GetTop()->GetParent(), nullptr);
    EXPECT_EQ(journal.alive, 1);
  }
  const std::vector<std::string> expected = {"start list", "start item", "end item [one]", "start item",
                                             "end item [two]", "end list [ab]", "end root"};
  EXPECT_EQ(journal.lines, expected);
  EXPECT_EQ(journal.alive, 0);
}

TEST(SAXHandlers, EmptyStackIgnoresEverythingAndCutDocumentsLeaveNothing) {
  {
    SAX_Handlers handlers;
    Parse(handlers, "<list><item>x</item></list>");
    EXPECT_EQ(handlers.GetTop(), nullptr);
  }
  Journal journal;
  {
    SAX_Handlers handlers;
    handlers.PushHandler(new Recording(journal, "root"));
    // Cut short: the fatal error is not thrown, and the open handlers stay until reset.
    Parse(handlers, "<list><item>x");
    EXPECT_EQ(journal.alive, 3);
    handlers.resetDocument();
    EXPECT_EQ(journal.alive, 1);
    Parse(handlers, "<list><item>y");
  }
  EXPECT_EQ(journal.alive, 0);  // the destructor deletes what a cut document left
}

}  // namespace
