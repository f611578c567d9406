// The data-access layer's streaming XML reader (XmlTextReader, over a stream read in
// blocks) and the lexer of its tags (TXmlParser): every node with its attributes. Values
// the reader decoded must encode and decode back the same.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/SampleTable.h"

#include "dataaccess/core/CRXml.h"

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    TBytesStream in(TBytes(data, data + size));
    XmlTextReader reader(&in);
    for (int nodes = 0; nodes < 10000 && reader.Read(); ++nodes) {
        (void)reader.NodeType();
        FuzzCheck(XmlDecode(XmlEncode(reader.Value())) == reader.Value(), "a value does not survive encoding");
        for (Integer i = 0; i < reader.AttributeCount(); ++i) {
            reader.MoveToAttribute(i);
            (void)reader.Items(i);
        }
        (void)reader.Items(u"name");
    }
    TXmlParser parser(FuzzText(data, size));
    String lexem;
    for (int lexems = 0; lexems < 10000 && parser.GetNext(lexem) != lcEnd; ++lexems) {
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    TVirtualTable t;
    FillSampleTable(t);
    return {FuzzBytes(TableXml(t)),
            FuzzBytes(std::string_view("<?xml version='1.0'?><!DOCTYPE x><!-- c --><a:b c='1' d=\"&lt;&#65;\">t&amp;"
                                       "<e/></a:b>"))};
}
