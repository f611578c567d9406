// The host XML document (TXMLDocument::LoadFromXML), walked through every element, its
// text and the attributes the application asks for.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/xml/XMLDoc.h"

namespace {

void Walk(const TXMLNode& node, int depth) {
    // The root is visited at depth 0, so elements nested deeper than 64 are skipped and hostile
    // nesting cannot exhaust the stack. The empty-node test ends the walk at once when FuzzOne
    // passes a null document element.
    if (!node || depth > 64) return;
    (void)node.NodeName();
    (void)node.Text();
    (void)node.IsTextElement();
    (void)node.Attribute(u"version");
    (void)node.HasAttribute(u"encoding");
    // Each child goes one level deeper, so a long row of siblings costs loop turns and no extra
    // stack.
    for (Integer i = 0; i < node.ChildCount(); ++i) Walk(node.Child(i), depth + 1);
    (void)node.FindNode(u"BaseDatos");
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    TXMLDocument doc;
    doc.LoadFromXML(FuzzText(data, size));
    Walk(doc.DocumentElement(), 0);
    // Comes after the walk, so Walk never reads nodes of a document that was already closed.
    doc.SetActive(false);
}

std::vector<FuzzInput> FuzzSeeds() {
    return {
        FuzzBytes(std::string_view(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Parametros version=\"2\"><BaseDatos>"
            "<Servidor>localhost:1521/orcl</Servidor><Usuario>belmira</Usuario><Clave>x&amp;y</Clave>"
            "<Esquema>BELMIRA</Esquema></BaseDatos><!-- c --><![CDATA[<raw>]]></Parametros>")),
    };
}
