// The rowset XML reader and writer: node sequences of documents, the reader's errors,
// stream blocks, the writer's exact output, and values surviving a write and a read.

#include "dataaccess/core/CRXml.h"

#include "dataaccess/core/CLRClasses.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Expected values in these tests are UTF-8 byte strings, so the reader's and writer's strings are
// converted before they are compared or printed.
std::string U8(const String& s) { return StringToUtf8(s); }

// One line per node: "E name{attr=value ...}", "T value", "/name", "C value",
// "D name|value", "Y name|value".
std::string DumpNode(XmlTextReader& r) {
    // What Name() and Value() return depends on the node the reader stands on, so each case asks
    // only for the parts that its node type carries.
    switch (r.NodeType()) {
        case ntElement: {
            // The element's name has to be taken before the loop below, because MoveToAttribute
            // makes Name() answer with the attribute's name. The finished line has the values in
            // braces and then the names in brackets: <b x="1"> gives "E b{1}[x]".
            std::string s = "E " + U8(r.Name()) + "{";
            for (Integer i = 0; i < r.AttributeCount(); ++i) {
                if (i) s += " ";
                // Items(i) reads a value without moving the reader, so values and names are
                // gathered in separate loops and a mix-up between the two shows in the dump.
                s += U8(r.Items(i));
            }
            std::string names;
            for (Integer i = 0; i < r.AttributeCount(); ++i) {
                r.MoveToAttribute(i);
                names += (i ? " " : "") + U8(r.Name());
            }
            return s + "}[" + names + "]";
        }
        case ntText: return "T " + U8(r.Value());
        case ntEndElement: return "/" + U8(r.Name());
        case ntComment: return "C " + U8(r.Value());
        case ntDeclaration: return "D " + U8(r.Name()) + "|" + U8(r.Value());
        case ntDocumentType: return "Y " + U8(r.Name()) + "|" + U8(r.Value());
        // A node type not handled above becomes a line that matches no expected one, so the
        // comparison fails instead of dropping the node.
        default: return "?";
    }
}

// Drains the reader through DumpNode. An XmlException from Read passes through to the caller, so
// the end checks are reached only when the whole document was read.
std::vector<std::string> ReadAll(XmlTextReader& r) {
    std::vector<std::string> nodes;
    while (r.Read()) nodes.push_back(DumpNode(r));
    // These are EXPECT checks, so the nodes gathered are still returned and compared even when the
    // end state is wrong.
    EXPECT_TRUE(r.Eof());
    EXPECT_EQ(r.ReadState(), XmlReadState::EndOfFile);
    return nodes;
}

struct ReadCase {
    const char* Name;
    std::string Document;  // UTF-8 bytes
    std::vector<std::string> Nodes;
};

TEST(XmlTextReaderTest, NodeSequencesOfDocuments) {
    // Rules these cases fix: blanks between tags give no node, an empty element gives no end node,
    // and text runs up to the end tag of its own element, taking other markup with it. References
    // are decoded once: "&#x26;#x3c;" becomes "&#x3c;" and not "<". Literals such as "\xC3\xB1"
    // "and" are split because the "a" would otherwise be read as another hex digit of the escape.
    const std::vector<ReadCase> cases = {
        {"nested elements and blanks between them",
         "<a>\r\n  <b x=\"1\">t</b>\r\n  <c/>\r\n</a>",
         {"E a{}[]", "E b{1}[x]", "T t", "/b", "E c{}[]", "/a"}},
        {"prefixed names and attributes",
         "<s:AttributeType name='A' rs:number='1'></s:AttributeType>",
         {"E s:AttributeType{A 1}[name rs:number]", "/s:AttributeType"}},
        {"empty element with one attribute", "<z:row a='1'/>", {"E z:row{1}[a]"}},
        {"empty element with a blank before the slash", "<z:row a='1' b=\"2\" />", {"E z:row{1 2}[a b]"}},
        {"unquoted name as value, dashes and dots in names", "<a k=v1 data-x='2' v.2='3'/>",
         {"E a{v1 2 3}[k data-x v.2]"}},
        {"blanks other than spaces inside the tag", "<row\n\ta='1'\r\n/>", {"E row{1}[a]"}},
        {"'>' inside a quoted value", "<a v='1>2'/>", {"E a{1>2}[v]"}},
        {"character references in values and text",
         "<a v='&#x3c;&#x22;&#x27;&#x3e;&#x26;'>&#x26;#x3c;&#x3c;b&#x3e;</a>",
         {"E a{<\"'>&}[v]", "T &#x3c;<b>", "/a"}},
        {"other references stay as they are", "<a v='&amp;&#60;'>&lt;</a>",
         {"E a{&amp;&#60;}[v]", "T &lt;", "/a"}},
        {"UTF-8 text and attribute", "<a n='\xC3\xB1'>\xC3\xB1" "and\xC3\xBA \xE2\x82\xAC</a>",
         {"E a{\xC3\xB1}[n]", "T \xC3\xB1" "and\xC3\xBA \xE2\x82\xAC", "/a"}},
        {"text starting with a symbol keeps it", "<v>-5</v><w>(x)</w>", {"E v{}[]", "T -5", "/v", "E w{}[]", "T (x)", "/w"}},
        {"leading blanks of text are skipped, trailing ones kept", "<a>  x y </a>", {"E a{}[]", "T x y ", "/a"}},
        {"nested markup inside text stays text", "<a>x<b>y</b></a>", {"E a{}[]", "T x<b>y</b>", "/a"}},
        {"end tag with blanks before '>'", "<a>x</a >", {"E a{}[]", "T x", "/a"}},
        {"a longer end tag of the same stem is not the end", "<a>x</ab>y</a>", {"E a{}[]", "T x</ab>y", "/a"}},
        {"declaration, comment and document type",
         "<?xml version=\"1.0\"?>\n<!-- note -->\n<!DOCTYPE r [<!ENTITY e \"x\">]>\n<r/>",
         {"D xml|version=\"1.0\"", "C  note ", "Y r|<!ENTITY e \"x\">", "E r{}[]"}},
        {"document type without internal subset", "<!DOCTYPE html><html></html>",
         {"Y html|", "E html{}[]", "/html"}},
        {"byte-order mark before the first tag", "\xEF\xBB\xBF<a/>", {"E a{}[]"}},
        {"no markup at all", "just text", {}},
        {"empty document", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each document is read twice, as a string and through a stream, and both ways must give
        // the same nodes. The stream variable is declared before its reader, so it outlives it.
        XmlTextReader fromString(c.Document);
        EXPECT_EQ(ReadAll(fromString), c.Nodes);
        TStringStream stream(c.Document);
        XmlTextReader fromStream(&stream);
        EXPECT_EQ(ReadAll(fromStream), c.Nodes);
    }
}

TEST(XmlTextReaderTest, PrefixesOfElementsAndAttributes) {
    XmlTextReader r(std::string("<s:datatype dt:type='int' plain='x'/>"));
    ASSERT_TRUE(r.Read());
    EXPECT_EQ(r.Prefix(), u"s");
    EXPECT_TRUE(r.HasAttributes());
    EXPECT_EQ(r.Depth(), 0);
    // Moving to an attribute redirects Name, Prefix and Value to it, while NodeType still answers
    // ntElement, as checked further down.
    r.MoveToAttribute(0);
    EXPECT_EQ(r.Name(), u"dt:type");
    EXPECT_EQ(r.Prefix(), u"dt");
    EXPECT_EQ(r.Value(), u"int");
    // ASSERT, because the checks that follow are meaningless unless the reader really stands on
    // "plain".
    ASSERT_TRUE(r.MoveToAttribute(u"plain"));
    EXPECT_EQ(r.Prefix(), u"");
    EXPECT_EQ(r.Value(), u"x");
    EXPECT_EQ(r.NodeType(), ntElement);
    // Attribute names are matched with their case, and a failed search by name answers false
    // without raising.
    EXPECT_FALSE(r.MoveToAttribute(u"PLAIN"));
    EXPECT_EQ(r.Items(u"dt:type"), u"int");
    // A missing name gives an empty string, so this overload cannot tell an absent attribute from
    // an empty one. A bad index raises instead, as the loop below shows.
    EXPECT_EQ(r.Items(u"missing"), u"");
    // The element has two attributes with indexes 0 and 1, so 2 is the first index past the end
    // and -1 the first one before the start.
    for (Integer bad : {2, -1}) {
        try {
            r.MoveToAttribute(bad);
            ADD_FAILURE() << "index " << bad;
        } catch (const XmlException& e) {
            EXPECT_EQ(e.Message(), u"Attribute not found (" + IntToStr(bad) + u")");
        }
        EXPECT_THROW((void)r.Items(bad), XmlException);
    }
    // The failed lookups have not put the reader into its error state: it reaches the end
    // normally. The element closes itself, so no end node follows, and the attributes of the last
    // element are gone.
    EXPECT_FALSE(r.Read());
    EXPECT_EQ(r.AttributeCount(), 0);
}

struct ErrorCase {
    const char* Name;
    std::string Document;
    const char16_t* Message;
    // The number of Read calls that succeed before the failing one. "<a></>" delivers the element
    // a and then fails on the empty end tag, so it counts 1.
    Integer NodesBefore;
};

TEST(XmlTextReaderTest, MalformedInputRaisesAndStops) {
    // Where a tag breaks off decides the message: a tag that is complete but malformed is "Invalid
    // XML", while one whose '>' is missing, or hidden behind an open quote, is "Unterminated XML
    // tag". For text the message names the element whose end tag was looked for: "<a>text</b>"
    // fails on a.
    const std::vector<ErrorCase> cases = {
        {"comment without end", "<a/><!-- open", u"Invalid comment tag", 1},
        {"declaration without end", "<?xml version='1.0'", u"Invalid declaration tag", 0},
        {"document type subset without end", "<!DOCTYPE r [<!ENTITY e 'x'>", u"Invalid Document type tag", 0},
        {"document type without any end", "<!DOCTYPE r", u"Invalid Document type tag", 0},
        {"attribute without value", "<a b>", u"Invalid XML", 0},
        {"attribute with empty value", "<a b=>", u"Invalid XML", 0},
        {"number as value", "<a b=1>", u"Invalid XML", 0},
        {"value without name", "<a ='1'>", u"Invalid XML", 0},
        {"prefix without name", "<a p:='1'>", u"Invalid XML", 0},
        {"symbol where a name belongs", "<a -b='1'>", u"Invalid XML", 0},
        {"control character in a tag", std::string("<a b='1' \x01>"), u"Invalid XML", 0},
        {"empty tag", "<>", u"Invalid XML", 0},
        {"empty end tag", "<a></>", u"Invalid XML", 1},
        {"tag cut off", "<a><b c='1'", u"Unterminated XML tag", 1},
        {"quote never closed", "<a b='1>", u"Unterminated XML tag", 0},
        {"lone '<' at the end", "<a/><", u"Unterminated XML tag", 1},
        {"end tag cut off", "<a/></a", u"Unterminated XML tag", 1},
        {"text without its end tag", "<a>text</b>", u"XML end tag not found: a", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        XmlTextReader r(c.Document);
        // Declared outside the try block so that the count survives the exception. The Read that
        // raises does not add to it.
        Integer nodes = 0;
        try {
            while (r.Read()) ++nodes;
            ADD_FAILURE() << "no error";
        } catch (const XmlException& e) {
            EXPECT_EQ(U8(e.Message()), U8(c.Message));
        }
        EXPECT_EQ(nodes, c.NodesBefore);
        EXPECT_EQ(r.ReadState(), XmlReadState::Error);
        // The error is raised once. Later calls answer false and leave the state at Error, so a
        // loop on Read ends, but a caller must look at ReadState to tell a failure from a normal
        // end.
        EXPECT_FALSE(r.Read()) << "a failed reader reads no further";
        EXPECT_EQ(r.ReadState(), XmlReadState::Error);
    }
}

TEST(XmlTextReaderTest, StreamBlocksLimitTagsButNotText) {
    // Long enough that the tag does not fit the block the reader takes from a stream. The value is
    // kept apart from the tag so that it can be compared when the tag is read from a string.
    const std::string longValue(5000, 'v');
    const std::string longTag = "<a v='" + longValue + "'/>";
    {
        TStringStream stream(longTag);
        XmlTextReader r(&stream);
        try {
            r.Read();
            ADD_FAILURE() << "no error";
        } catch (const XmlException& e) {
            EXPECT_EQ(e.Message(), u"XML tag size is too long");
        }
        EXPECT_EQ(r.ReadState(), XmlReadState::Error);
    }
    {
        // A string is one block: the same tag is fine.
        XmlTextReader r(longTag);
        ASSERT_TRUE(r.Read());
        EXPECT_EQ(U8(r.Items(0)), longValue);
    }
    // Tags crossing block seams, long text, and the stream read from its start whatever its
    // position.
    std::string doc = "<root>";
    const std::string text(10000, 't');
    // The root tag takes 6 bytes and the rows 10 * 12 + 90 * 13 + 200 * 14 = 4090, so the big
    // element starts at offset 4096 and its text of 10000 bytes at 4101.
    for (int i = 0; i < 300; ++i) doc += "<row n='" + std::to_string(i) + "'/>";
    doc += "<big>" + text + "</big></root>";
    TStringStream stream(doc);
    // Leaves the stream at its end. A reader that went on from the current position would find
    // nothing, and the row count would be 0.
    stream.SetPosition(stream.Size());
    XmlTextReader r(&stream);
    int rows = 0;
    std::string bigText;
    while (r.Read()) {
        if (r.NodeType() == ntElement && r.Name() == u"row") {
            // The number in each row must equal the count so far, so a row lost, repeated or cut
            // at a seam is found at the place where it happens.
            EXPECT_EQ(U8(r.Items(u"n")), std::to_string(rows));
            ++rows;
        }
        // Assigned, not appended: if the long text came in several nodes, only the last piece
        // would remain and the comparison below would fail.
        if (r.NodeType() == ntText) bigText = U8(r.Value());
    }
    EXPECT_EQ(rows, 300);
    EXPECT_EQ(bigText, text);
}

// --- Writer ----------------------------------------------------------------------------------

struct WriterFixture {
    // The order of the members matters: the XML writer points to the stream writer, which points
    // to the stream. They are built in this order and destroyed in reverse, so no pointer outlives
    // its target.
    TBytesStream stream;
    StreamWriter sw{&stream, Encoding::UTF8()};
    XmlTextWriter w{&sw};
    std::string Output() {
        const TBytes& b = stream.Bytes();
        // Cut at the stream's Size(), so bytes the buffer may hold beyond the written length do
        // not enter the comparison.
        return std::string(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(stream.Size()));
    }
};

TEST(XmlTextWriterTest, IndentedRowsetDocumentByteForByte) {
    WriterFixture f;
    f.w.SetFormatting(fmtIndented);
    // Set before the first attribute is written, as the expected text has this quote around every
    // value, the xmlns:s one included.
    f.w.SetQuoteChar(u'\'');
    f.w.WriteStartElement(u"xml");
    f.w.WriteAttributeString(u"xmlns:s", u"uuid:X");
    f.w.WriteStartElement(u"s:Schema");
    f.w.WriteAttributeString(u"id", u"RowsetSchema");
    f.w.WriteStartElement(u"s:AttributeType");
    f.w.WriteAttributeString(u"name", u"A");
    f.w.WriteStartElement(u"s:datatype");
    f.w.WriteAttributeString(u"dt:type", u"int");
    // An element with attributes and no content closes itself here, giving "<s:datatype
    // dt:type='int' />". WriteFullEndElement on the next line writes a separate end tag for the
    // parent.
    f.w.WriteEndElement();
    f.w.WriteFullEndElement();
    f.w.WriteFullEndElement();
    f.w.WriteStartElement(u"rs:data");
    f.w.WriteStartElement(u"z:row");
    // Both characters that need escaping in this value come out as lower-case hexadecimal
    // references: "<" as &#x3c; and "'" as &#x27;.
    f.w.WriteAttributeString(u"A", u"1<2 'q'");
    f.w.WriteEndElement();
    f.w.WriteFullEndElement();
    f.w.WriteFullEndElement();
    f.w.Close();
    // Line ends are CR LF and each level is indented by two spaces, which are the defaults, as the
    // test sets neither. No line end follows the last tag, and no byte-order mark comes before the
    // first.
    EXPECT_EQ(f.Output(),
              "<xml xmlns:s='uuid:X'>\r\n"
              "  <s:Schema id='RowsetSchema'>\r\n"
              "    <s:AttributeType name='A'>\r\n"
              "      <s:datatype dt:type='int' />\r\n"
              "    </s:AttributeType>\r\n"
              "  </s:Schema>\r\n"
              "  <rs:data>\r\n"
              "    <z:row A='1&#x3c;2 &#x27;q&#x27;' />\r\n"
              "  </rs:data>\r\n"
              "</xml>");
    EXPECT_EQ(f.w.WriteState(), wsClosed);
}

struct WriteCase {
    const char* Name;
    // The steps leave the writer open; the test closes it before it looks at the output.
    std::function<void(XmlTextWriter&)> Steps;
    std::string Output;
};

TEST(XmlTextWriterTest, OutputOfSmallDocuments) {
    // WriteEndElement picks its form by what was written: nothing at all gives "<a></a>",
    // attributes without content give "<a x="1" />", and content gives an end tag. An end tag goes
    // on a new line when the last thing inside was a child element, and stays on the line when it
    // was text.
    const std::vector<WriteCase> cases = {
        {"start and end without attributes",
         [](XmlTextWriter& w) { w.WriteStartElement(u"a"); w.WriteEndElement(); }, "<a></a>"},
        {"attributes and no content make a self-closing tag",
         [](XmlTextWriter& w) {
             w.WriteStartElement(u"a");
             w.WriteAttributeString(u"x", u"1");
             w.WriteAttributeString(u"y", u"");
             w.WriteEndElement();
         },
         "<a x=\"1\" y=\"\" />"},
        {"full end tag even with attributes",
         [](XmlTextWriter& w) {
             w.WriteStartElement(u"a");
             w.WriteAttributeString(u"x", u"1");
             w.WriteFullEndElement();
         },
         "<a x=\"1\"></a>"},
        {"WriteString is not escaped",
         [](XmlTextWriter& w) { w.WriteStartElement(u"a"); w.WriteString(u"<b>&"); w.WriteEndElement(); },
         "<a><b>&</a>"},
        {"element strings are escaped; empty ones have no content",
         [](XmlTextWriter& w) {
             w.WriteStartElement(u"a");
             w.WriteElementString(u"e", u"&'\"<>");
             w.WriteElementString(u"f", u"");
             // With three arguments the middle one is the namespace, written as a default xmlns
             // declaration, and the last is the content.
             w.WriteElementString(u"g", u"urn:x", u"v");
             w.WriteEndElement();
         },
         "<a>\r\n<e>&#x26;&#x27;&#x22;&#x3c;&#x3e;</e>\r\n<f></f>\r\n<g xmlns=\"urn:x\">v</g>\r\n</a>"},
        {"new lines without indentation when not indented",
         [](XmlTextWriter& w) {
             w.WriteStartElement(u"a");
             w.WriteStartElement(u"b");
             w.WriteString(u"t");
             w.WriteEndElement();
             w.WriteEndElement();
         },
         "<a>\r\n<b>t</b>\r\n</a>"},
        {"namespaces of elements and attributes",
         [](XmlTextWriter& w) {
             w.WriteStartElement(u"p", u"x", u"urn:a");
             // The arguments are prefix, name, value and namespace, so the namespace comes last
             // here but also last, third, in the element call above. The declaration of q is
             // written straight after the attribute that needs it.
             w.WriteAttributeString(u"q", u"n", u"v", u"urn:b");
             w.WriteStartElement(u"y", u"urn:c");
             w.WriteEndElement();
             w.WriteEndElement();
         },
         "<p:x xmlns:p=\"urn:a\" q:n=\"v\" xmlns:q=\"urn:b\">\r\n<y xmlns=\"urn:c\"></y>\r\n</p:x>"},
        {"indentation with another character and width",
         [](XmlTextWriter& w) {
             w.SetFormatting(fmtIndented);
             w.SetIndentChar(u'\t');
             // The width is counted in indent characters per level, so the element c, two levels
             // deep, gets two tabs.
             w.SetIndentation(1);
             w.WriteStartElement(u"a");
             w.WriteStartElement(u"b");
             w.WriteElementString(u"c", u"1");
             w.WriteEndElement();
             w.WriteEndElement();
         },
         "<a>\r\n\t<b>\r\n\t\t<c>1</c>\r\n\t</b>\r\n</a>"},
        {"text encoded as UTF-8",
         [](XmlTextWriter& w) { w.WriteElementString(u"n", u"\u00f1\u20ac"); }, "<n>\xC3\xB1\xE2\x82\xAC</n>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriterFixture f;
        c.Steps(f.w);
        // Closing comes before the comparison, so that a start tag the writer still holds back
        // would be part of the output.
        f.w.Close();
        EXPECT_EQ(f.Output(), c.Output);
    }
}

TEST(XmlTextWriterTest, PendingStartTagReachesTheStreamOnlyWhenComplete) {
    WriterFixture f;
    f.w.WriteStartElement(u"a");
    f.w.WriteAttributeString(u"x", u"1");
    // The start tag stays inside the writer until content, a child or the end arrives, since its
    // closing ">" or " />" depends on what comes next.
    EXPECT_EQ(f.Output(), "") << "attributes may still be added";
    EXPECT_EQ(f.w.WriteState(), wsAttribute);
    // Starting a child completes the parent's tag with ">" and pushes it out. Ending b then
    // completes b as well, so both are in the stream although a is still open.
    f.w.WriteStartElement(u"b");
    f.w.WriteEndElement();
    EXPECT_EQ(f.Output(), "<a x=\"1\">\r\n<b></b>");
    EXPECT_EQ(f.w.WriteState(), wsContent);
}

TEST(XmlTextWriterTest, MisuseRaises) {
    struct Misuse {
        const char* Name;
        std::function<void(XmlTextWriter&)> Steps;
        const char16_t* Message;
    };
    // The first two messages carry the name of the writer's state at the time of the call: Content
    // once text was written, Start when no element was opened yet.
    const std::vector<Misuse> cases = {
        {"attribute after content",
         [](XmlTextWriter& w) {
             w.WriteStartElement(u"a");
             w.WriteString(u"t");
             w.WriteAttributeString(u"x", u"1");
         },
         u"Token WriteAttributeString in state Content would result in an invalid XML document."},
        {"attribute before any element", [](XmlTextWriter& w) { w.WriteAttributeString(u"x", u"1"); },
         u"Token WriteAttributeString in state Start would result in an invalid XML document."},
        {"end without start", [](XmlTextWriter& w) { w.WriteEndElement(); }, u"There was no XML start tag open."},
        {"one end too many",
         [](XmlTextWriter& w) {
             w.WriteStartElement(u"a");
             w.WriteFullEndElement();
             // The first call closed the sole open element, so this one finds nothing to close,
             // just like an end without a start.
             w.WriteFullEndElement();
         },
         u"There was no XML start tag open."},
        {"element prefix without namespace", [](XmlTextWriter& w) { w.WriteStartElement(u"p", u"a", u""); },
         u"Cannot use a prefix with an empty namespace."},
        {"attribute prefix without namespace",
         [](XmlTextWriter& w) {
             w.WriteStartElement(u"a");
             w.WriteAttributeString(u"p", u"x", u"1", u"");
         },
         u"Cannot use a prefix with an empty namespace."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriterFixture f;
        try {
            c.Steps(f.w);
            // ADD_FAILURE records the failure without throwing, so the catch below does not take
            // it for the writer's error.
            ADD_FAILURE() << "no error";
        } catch (const XmlException& e) {
            EXPECT_EQ(U8(e.Message()), U8(c.Message));
        }
    }
}

TEST(XmlTextWriterTest, RoundTripThroughTheReader) {
    // "&#x3c; stays literal" is written as "&#x26;#x3c; stays literal" and must be decoded once
    // only. No value starts with a blank, because the reader skips leading blanks of text and the
    // element copy would come back shorter.
    const std::vector<String> values = {
        u"plain", u"", u"a & b", u"<tag attr=\"v\">", u"it's", u"&#x3c; stays literal", u"&#x26;#x3c;",
        u"\u00f1and\u00fa \u20ac", u"-leading symbol", u"x > y",
    };
    for (Char quote : {u'"', u'\''}) {
        WriterFixture f;
        f.w.SetFormatting(fmtIndented);
        f.w.SetQuoteChar(quote);
        f.w.WriteStartElement(u"rows");
        for (std::size_t i = 0; i < values.size(); ++i) {
            f.w.WriteStartElement(u"z:row");
            // The same value goes out twice, as an attribute and as an element's text, because the
            // reader takes the two by different rules.
            f.w.WriteAttributeString(u"v", values[i]);
            f.w.WriteAttributeString(u"i", IntToStr(static_cast<Integer>(i)));
            f.w.WriteEndElement();
            f.w.WriteElementString(u"e", values[i]);
        }
        f.w.WriteFullEndElement();
        f.w.Close();

        f.stream.SetPosition(0);
        XmlTextReader r(&f.stream);
        std::vector<String> fromAttributes, fromElements;
        // True between the start of an e element and the next end tag. Text is stored only then,
        // so back() below is not called on an empty list.
        bool inE = false;
        while (r.Read()) {
            if (r.NodeType() == ntElement && r.Name() == u"z:row") {
                // The index written with the row must equal the number of rows read so far, so a
                // lost row is noticed where it is missing and not just by the final comparison.
                EXPECT_EQ(r.Items(u"i"), IntToStr(static_cast<Integer>(fromAttributes.size())));
                fromAttributes.push_back(r.Items(u"v"));
            } else if (r.NodeType() == ntElement && r.Name() == u"e") {
                inE = true;
                // An empty e element has no text node. The empty string is stored at its start tag
                // and replaced if text follows, which keeps the list in step with the values.
                fromElements.push_back(String());
            } else if (r.NodeType() == ntText && inE) {
                fromElements.back() = r.Value();
            } else if (r.NodeType() == ntEndElement) {
                inE = false;
            }
        }
        EXPECT_EQ(fromAttributes, values);
        EXPECT_EQ(fromElements, values);
    }
}

TEST(XmlTextWriterTest, EncodeAndDecodeOrder) {
    // The ampersand has to be escaped before the others. Done later, it would hit the references
    // just made, turning "<" into "&#x26;#x3c;".
    EXPECT_EQ(XmlEncode(u"&<>'\""), u"&#x26;&#x3c;&#x3e;&#x27;&#x22;");
    // Decoding is the mirror image: if the ampersand were decoded first, the result "&#x3c;" would
    // be decoded again to "<".
    EXPECT_EQ(XmlDecode(u"&#x26;#x3c;"), u"&#x3c;");
    EXPECT_EQ(XmlDecode(XmlEncode(u"&#x22;")), u"&#x22;");
    EXPECT_EQ(XmlDecode(u"&#x3C;"), u"&#x3C;") << "only the writer's lower-case forms";
}

// --- StreamWriter ----------------------------------------------------------------------------

class StreamWriterFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name make the directory distinct, so tests running at the
        // same time do not write to each other's file.
        dir = std::filesystem::temp_directory_path() /
              ("crxml-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        file = dir / "out.txt";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Contents() const {
        // Binary mode keeps the CR LF pairs as they are in the file, on platforms where text mode
        // would translate them.
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    String FileName() const { return Utf8ToString(file.string()); }
    std::filesystem::path dir, file;
};

TEST_F(StreamWriterFileTest, CreatesAppendsAndWritesAnsi) {
    {
        // The inner block ends the writer's life before the file is read: its destructor has to
        // bring out what was written, as no Close is called.
        StreamWriter w(FileName(), false);
        w.Write(u"a\u00f1");
        w.WriteLine(u"b");
    }
    // Without an encoding argument the ñ is written as the single byte F1, not as the two bytes of
    // UTF-8. The literal is split because "b" is a hex digit and would be taken into the escape.
    EXPECT_EQ(Contents(), "a\xF1" "b\r\n");
    {
        StreamWriter w(FileName(), true);
        w.Write(u"c");
    }
    EXPECT_EQ(Contents(), "a\xF1" "b\r\nc");
    {
        // Without append the existing content is dropped, so "d" alone remains of a file that held
        // six bytes or less.
        StreamWriter w(FileName(), false);
        w.Write(u"d");
    }
    EXPECT_EQ(Contents(), "d");
    std::filesystem::remove(file);
    {
        StreamWriter w(FileName(), true);  // append to a missing file creates it
        w.Write(u"e");
    }
    EXPECT_EQ(Contents(), "e");
}

}  // namespace
