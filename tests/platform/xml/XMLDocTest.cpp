/*
 * Follows the document wrapper along its normal path: load from a string or a file, check Active,
 * take the root from DocumentElement, then find nodes by name and read their text. Failures are
 * covered as well, both those of the parser and access to a node or document that is not there.
 * Each test builds its own documents, so no state passes between them.
 */
#include "platform/xml/XMLDoc.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

TEST(XMLDocTest, FindsElementsAndTheirText) {
    TXMLDocument doc;
    doc.LoadFromXML(u"<?xml version=\"1.0\"?><Parametros a=\"1\"><Otro/><BaseDatos>"
                    u"<Servidor>srv:1521:ORCL</Servidor><Usuario/><Clave>año</Clave>"
                    u"</BaseDatos></Parametros>");
    ASSERT_TRUE(doc.Active());
    TXMLNode root = doc.DocumentElement();
    EXPECT_EQ(root.NodeName(), u"Parametros");
    EXPECT_EQ(root.Attribute(u"a"), u"1");
    EXPECT_FALSE(root.HasAttribute(u"b"));
    EXPECT_EQ(root.ChildCount(), 2);
    TXMLNode db = root.FindNode(u"BaseDatos");
    ASSERT_TRUE(db);
    EXPECT_EQ(db.FindNode(u"Servidor").Text(), u"srv:1521:ORCL");
    EXPECT_EQ(db.FindNode(u"Clave").Text(), u"año");
    // An element that is present but empty is a true node with empty text, whereas a name that is
    // not found gives a false node.
    TXMLNode empty = db.FindNode(u"Usuario");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.Text(), u"");
    EXPECT_FALSE(db.FindNode(u"Esquema"));
    EXPECT_FALSE(db.FindNode(u"servidor"));  // names are case-sensitive
    // The root has two children, so index 5 is past the end and must raise, where a failed
    // FindNode only gives a false node.
    EXPECT_THROW(root.Child(5), EXMLDocError);
    doc.SetActive(false);
    EXPECT_THROW(doc.DocumentElement(), EXMLDocError);
}

TEST(XMLDocTest, MalformedDocumentsRaiseTheParserMessage) {
    const String inputs[] = {u"<Parametros><BaseDatos></Parametros>", u"", u"<a>&undefined;</a>"};
    for (const auto& xml : inputs) {
        TXMLDocument doc;
        try {
            doc.LoadFromXML(xml);
            ADD_FAILURE() << StringToUtf8(xml);
        } catch (const EDOMParseError& e) {
            EXPECT_NE(e.Message().find(u"Line: "), String::npos);
            EXPECT_FALSE(doc.Active());
        }
    }
}

TEST(XMLDocTest, ActivatingLoadsTheFileAndExternalEntitiesStayOut) {
    auto dir = std::filesystem::temp_directory_path() / "qv_xmldoc_test";
    std::filesystem::create_directories(dir);
    auto secret = dir / "secret.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // parser runs.
    std::ofstream(secret) << "TOPSECRET";
    auto file = dir / "settings.xml";
    // Byte F1 is ñ in ISO-8859-1 but malformed as UTF-8 here, so reading the right letter shows
    // that the declared encoding was used.
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                           "<!DOCTYPE p [<!ENTITY x SYSTEM \"file://" << secret.string() << "\">]>\n"
                           "<p><q>\xF1&x;</q></p>";
    TXMLDocument doc;
    doc.SetFileName(Utf8ToString(file.string()));
    doc.SetActive(true);
    String text = doc.DocumentElement().FindNode(u"q").Text();
    EXPECT_EQ(text.substr(0, 1), u"ñ");
    EXPECT_EQ(text.find(u"TOPSECRET"), String::npos);
    doc.SetFileName(u"/nonexistent/settings.xml");
    EXPECT_FALSE(doc.Active());
    EXPECT_THROW(doc.SetActive(true), EDOMParseError);
    std::filesystem::remove_all(dir);
}

}  // namespace
