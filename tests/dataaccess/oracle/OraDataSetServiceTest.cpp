/*
 * Checks what the Oracle dataset service works out for an open query: record counts, the identity
 * and hidden fields, the key generator field, whether it is writable, the origin of its columns
 * and its XML schema attributes. Queries run through the fixture's session against its server
 * engine, and the tests look both at the answers and at the statements the server received. The
 * tests of DescribeColumns fill a table list and a "*" column by hand, call the service and read
 * the results back from the same objects, which it changes in place.
 */
#include "dataaccess/oracle/OraDataSet.h"
#include "dataaccess/oracle/OraDataSetService.h"

#include "OraQuerySupport.h"

#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/core/CRXml.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

class OraServiceTest : public OraQueryTest {
protected:
    // The cast is unchecked: it relies on the query's service being of the Oracle kind.
    TCustomOraDataSetService* Service(TOraQuery* q) {
        return static_cast<TCustomOraDataSetService*>(q->DADataSetService());
    }
};

// Needs no server, as the SQL is built by a static function. Only the outer ORDER BY and FOR
// UPDATE are cut, together with what follows them, such as NOWAIT; an ORDER BY inside parentheses
// belongs to the subquery and stays. The blank before the cut remains in the text.
TEST(OraRecordCount, CountsOverTheQueryWithoutOrderByAndForUpdate) {
    const struct {
        const char16_t* sql;
        const char16_t* count;
    } cases[] = {
        {u"SELECT * FROM DEPT ORDER BY DNAME FOR UPDATE", u"SELECT Count(*) FROM (\rSELECT * FROM DEPT \r)"},
        {u"SELECT * FROM DEPT WHERE DEPTNO IN (SELECT N FROM T ORDER BY N)",
         u"SELECT Count(*) FROM (\rSELECT * FROM DEPT WHERE DEPTNO IN (SELECT N FROM T ORDER BY N)\r)"},
        {u"SELECT * FROM DEPT FOR UPDATE NOWAIT", u"SELECT Count(*) FROM (\rSELECT * FROM DEPT \r)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCustomOraDataSetService::RecordCountSQL(c.sql), c.count) << StringToUtf8(c.sql);
}

TEST_F(OraServiceTest, RecordCountIsAskedOfTheServerAndIsZeroForDml) {
    TOraQuery* q = Query(u"SELECT * FROM DEPT WHERE DEPTNO >= :D ORDER BY DNAME FOR UPDATE");
    q->ParamByName(u"D")->SetAsInteger(20);
    EXPECT_EQ(Service(q)->GetRecCount(), 2);
    // The line breaks built as \r reach the server as \n, and the parameter stays in the counted
    // text, so its value of 20 must be sent with the count for the answer to be 2.
    EXPECT_TRUE(Sent("SELECT Count(*) FROM (\nSELECT * FROM DEPT WHERE DEPTNO >= :D \n)"));
    TOraQuery* dml = Query(u"DELETE FROM DEPT WHERE DEPTNO = 99");
    EXPECT_EQ(Service(dml)->GetRecCount(), 0);
    // With QueryRecCount the dataset reports the count before fetching its rows.
    TOraQuery* counted = Query(u"SELECT * FROM DEPT");
    counted->Options()->SetQueryRecCount(true);
    // With one row to a fetch, the first block alone could not account for a count of 3.
    counted->SetFetchRows(1);
    counted->Open();
    EXPECT_EQ(counted->RecordCount(), 3);
}

// The ROWID column serves two ends: it identifies the row for updates, and it is kept from the
// user as an invisible, read-only field. A query that does not select it has no identity field,
// even on the same table.
TEST_F(OraServiceTest, TheRowIdOfTheUpdatingTableIsTheIdentityAndIsHidden) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.DNAME FROM DEPT T");
    q->Open();
    TCRFieldDesc* identity = Service(q)->GetIdentityField();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(identity->ActualName(), u"ROWID");
    std::vector<TField*> hidden = Service(q)->GetHiddenFields();
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0]->FieldName(), u"ROWID");
    EXPECT_FALSE(hidden[0]->Visible());
    EXPECT_TRUE(hidden[0]->ReadOnly());
    TOraQuery* without = Query(u"SELECT DNAME FROM DEPT");
    without->Open();
    EXPECT_EQ(Service(without)->GetIdentityField(), nullptr);
}

// A field is found only when there are both a sequence and key fields. A sequence name of blanks
// counts as none, and of several keys the first in the list is taken, so DEPTNO;DNAME gives
// DEPTNO.
TEST_F(OraServiceTest, KeyGeneratorFieldIsTheFirstKeyWhenASequenceIsSet) {
    const struct {
        const char16_t* sequence;
        const char16_t* keys;
        const char16_t* field;
    } cases[] = {
        {u"DEPT_SEQ", u"DEPTNO;DNAME", u"DEPTNO"},
        {u"DEPT_SEQ", u"", nullptr},
        {u"  ", u"DEPTNO", nullptr},
        {u"DEPT_SEQ", u"DNAME", u"DNAME"},
    };
    for (const auto& c : cases) {
        TOraQuery* q = Query(u"SELECT DEPTNO, DNAME FROM DEPT");
        // Sequence and keys are set before the open, and the field is looked for after it, when
        // the query has its fields.
        q->SetKeySequence(c.sequence);
        q->SetKeyFields(c.keys);
        q->Open();
        TField* field = Service(q)->DetectKeyGeneratorField();
        if (c.field) {
            ASSERT_NE(field, nullptr) << StringToUtf8(c.keys);
            EXPECT_EQ(field->FieldName(), c.field);
        } else {
            EXPECT_EQ(field, nullptr) << StringToUtf8(c.keys);
        }
    }
}

TEST_F(OraServiceTest, AScrollableCursorIsNeverWritable) {
    TOraQuery* q = Query(u"SELECT T.ROWID, T.* FROM DEPT T");
    q->Open();
    EXPECT_TRUE(Service(q)->IsWritable());
    // The scrollable option can be changed only while the dataset is closed.
    q->Close();
    q->Options()->SetScrollableCursor(true);
    EXPECT_TRUE(Service(q)->ScrollableCursor());
    EXPECT_FALSE(Service(q)->IsWritable());
    // Local updates write nothing to the server, but even they do not make a scrollable query
    // writable.
    q->SetLocalUpdate(true);
    EXPECT_FALSE(Service(q)->IsWritable());
}

// The names go into the catalogue queries as literals, so a single apostrophe would end the
// literal early. O'BRIEN must arrive as O''BRIEN in the column query and in the synonym query
// alike.
TEST_F(OraServiceTest, CatalogueQueriesDoubleTheApostrophesOfNames) {
    TOraQuery* q = Query(u"SELECT * FROM DEPT");
    q->Options()->SetDefaultValues(true);
    q->Options()->SetFieldsOrigin(true);
    q->Open();
    TExtTablesInfo tables(1);
    tables[0].Table = u"O'BRIEN";
    tables[0].Schema = u"SCOTT";
    TColumnsInfo columns;
    auto* star = new TColumnInfo;
    star->Name = u"*";
    columns.Add(star);
    Service(q)->DescribeColumns(tables, &columns);
    EXPECT_TRUE(Sent("SELECT owner, table_name, column_name, data_default, data_type FROM all_tab_columns WHERE  "
                     "(table_name = 'O''BRIEN' and owner = 'SCOTT') ORDER BY owner, table_name, column_id"));
    // The decode gives PUBLIC 1 and other owners 0, so a synonym of the schema itself comes before
    // a public one of the same name.
    EXPECT_TRUE(Sent("SELECT synonym_name, table_owner, table_name, db_link FROM all_synonyms WHERE  "
                     "(synonym_name = 'O''BRIEN' AND owner IN ('SCOTT','PUBLIC') ) ORDER BY decode(owner, 'PUBLIC', 1, 0)"));
    // No such table exists, so the "*" is not expanded and stays the only entry.
    EXPECT_EQ(columns.Count(), 1);
}

// The first column pass finds nothing, since HR.DEPARTMENTS is not a table. The synonym pass then
// rewrites the entry to SCOTT.DEPT, and the second column pass reads the columns under that name.
// Hence one synonym query and two column queries.
TEST_F(OraServiceTest, ATableReachedThroughAPublicSynonymIsDescribedAfterOneSynonymPass) {
    engine->CreatePublicSynonym("DEPARTMENTS", "SCOTT", "DEPT");
    TOraQuery* q = Query(u"SELECT * FROM DEPT");
    q->Options()->SetFieldsOrigin(true);
    q->Open();
    TExtTablesInfo tables(1);
    tables[0].Table = u"DEPARTMENTS";
    tables[0].Schema = u"HR";
    TColumnsInfo columns;
    auto* star = new TColumnInfo;
    star->Name = u"*";
    columns.Add(star);
    // Opening the query sends catalogue statements too; only those sent from here on are counted.
    const std::size_t before = Statements().size();
    Service(q)->DescribeColumns(tables, &columns);
    std::size_t synonymPasses = 0, columnPasses = 0;
    for (std::size_t i = before; i < Statements().size(); ++i) {
        // rfind with position 0 can match only at the start, so this asks whether the statement
        // begins with the text.
        if (Statements()[i].rfind("SELECT synonym_name", 0) == 0) ++synonymPasses;
        if (Statements()[i].rfind("SELECT owner, table_name", 0) == 0) ++columnPasses;
    }
    EXPECT_EQ(synonymPasses, 1u);
    EXPECT_EQ(columnPasses, 2u);
    EXPECT_EQ(tables[0].Synonym, u"DEPARTMENTS");
    EXPECT_EQ(tables[0].Table, u"DEPT");
    EXPECT_EQ(tables[0].Schema, u"SCOTT");
    std::vector<String> names;
    // Entry 0 is still the "*"; the columns it stands for are added behind it.
    for (Integer i = 1; i < columns.Count(); ++i) names.push_back(columns.Items(i)->Name);
    EXPECT_EQ(names, (std::vector<String>{u"DEPTNO", u"DNAME", u"LOC"}));
}

// Tables reached through synonyms of objects behind database links take the owner the link
// logs on as: the owner is asked once per link, with the link's apostrophes doubled, and a
// link the server does not list leaves the session's user as the owner.
TEST_F(OraServiceTest, OwnersBehindDatabaseLinksAreAskedOncePerLink) {
    engine->CreateDbLink("PUBLIC", "FAR", "REMOTE");
    engine->CreateDbLink("SCOTT", "O'NEAR", "NEARBY");
    // The empty owner is the point of these synonyms: it leaves the remote owner to be found
    // through the link. NOWHERE, used below, is never created as a link.
    engine->CreateRemotePublicSynonym("FAR_DEPT", "", "DEPT", "FAR");
    engine->CreateRemotePublicSynonym("FAR_EMP", "", "EMP", "FAR");
    engine->CreateRemotePublicSynonym("NEAR_DEPT", "", "DEPT", "O'NEAR");
    engine->CreateRemotePublicSynonym("LOST_DEPT", "", "DEPT", "NOWHERE");
    TOraQuery* q = Query(u"SELECT * FROM DEPT");
    q->Options()->SetFieldsOrigin(true);
    q->Open();
    const char16_t* names[] = {u"FAR_DEPT", u"FAR_EMP", u"NEAR_DEPT", u"LOST_DEPT"};
    TExtTablesInfo tables(std::size(names));
    // The schema stays empty, so an owner found afterwards was filled in by DescribeColumns.
    for (std::size_t k = 0; k < std::size(names); ++k) tables[k].Table = names[k];
    TColumnsInfo columns;
    auto* star = new TColumnInfo;
    star->Name = u"*";
    columns.Add(star);
    const std::size_t before = Statements().size();
    Service(q)->DescribeColumns(tables, &columns);

    std::vector<std::string> ownerQueries;
    for (std::size_t i = before; i < Statements().size(); ++i)
        if (Statements()[i].rfind("SELECT username, db_link FROM all_db_links", 0) == 0)
            ownerQueries.push_back(Statements()[i]);
    // Takes the link as it stands inside the literal, so the caller passes O''NEAR with the
    // apostrophe already doubled.
    const auto forLink = [](const std::string& link) {
        return "SELECT username, db_link FROM all_db_links WHERE owner IN ('SCOTT', 'PUBLIC')  AND db_link = '" + link +
               "' ORDER BY decode(owner, 'PUBLIC', 1, 0)";
    };
    // Four tables give three queries, because FAR_DEPT and FAR_EMP share a link. The order of the
    // queries is checked as well and follows that of the tables.
    EXPECT_EQ(ownerQueries, (std::vector<std::string>{forLink("FAR"), forLink("O''NEAR"), forLink("NOWHERE")}));
    // Rows pair with names by index, so both lists must keep the same order. The link is expected
    // with its single apostrophe, as doubling belongs to the SQL text only.
    const struct {
        const char16_t* table;
        const char16_t* link;
        const char16_t* owner;
    } expected[] = {
        {u"DEPT", u"FAR", u"REMOTE"},
        {u"EMP", u"FAR", u"REMOTE"},
        {u"DEPT", u"O'NEAR", u"NEARBY"},
        {u"DEPT", u"NOWHERE", u"SCOTT"},
    };
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE(StringToUtf8(names[k]));
        EXPECT_EQ(tables[k].Synonym, names[k]);
        EXPECT_EQ(tables[k].Table, expected[k].table);
        EXPECT_EQ(tables[k].DBLink, expected[k].link);
        EXPECT_EQ(tables[k].Schema, expected[k].owner);
    }
}

// The attributes of each "col" element of an XML file, as Python's minidom reads them:
// "name=value;..." per element, attributes sorted by name.
std::vector<std::string> AttributesReadByMinidom(const std::filesystem::path& file) {
    // The script leaves out the attribute "n", which carries the type number and is not under
    // test. A script that cannot run prints no lines, and the caller notices by the number of
    // elements.
    const std::string script =
        "import sys, xml.dom.minidom as m\n"
        "d = m.parse(sys.argv[1])\n"
        "for e in d.getElementsByTagName('col'):\n"
        "    a = e.attributes\n"
        "    print(';'.join(k + '=' + a[k].value for k in sorted(a.keys()) if k != 'n'))\n";
    const std::filesystem::path py = file.string() + ".py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(py) << script;
    std::vector<std::string> lines;
    FILE* pipe = popen(("python3 " + py.string() + " " + file.string()).c_str(), "r");
    if (!pipe) return lines;
    char buffer[1024];
    // A line longer than the buffer would come back as several entries; the attributes written
    // here stay far below that.
    while (fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        while (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}

// Each case sets up a field description of one Oracle type and has the service write its
// attributes, which an independent XML parser then reads back. LOB types get the largest 32-bit
// length although their own is 0. A number of length 10 gets 11 with a scale of 2, but 10 with a
// scale of 0.
TEST_F(OraServiceTest, RowsetSchemaAttributesOfOracleTypesAreReadBack) {
    TOraQuery* q = Query(u"SELECT DNAME FROM DEPT");
    q->Open();
    const struct {
        Word type;
        Integer length, scale;
        const char* attributes;
    } cases[] = {
        {dcOraBlob, 0, 0, "dt:maxLength=2147483647;dt:type=bin.hex;rs:long=true"},
        {dcOraBFile, 0, 0, "dt:maxLength=2147483647;dt:type=bin.hex;rs:long=true"},
        {dcOraClob, 0, 0, "dt:maxLength=2147483647;dt:type=string;rs:dbtype=str;rs:long=true"},
        {dcOraWideClob, 0, 0, "dt:maxLength=2147483647;dt:type=string;rs:long=true"},
        {dcOraXML, 0, 0, "dt:maxLength=2147483647;dt:type=string;rs:dbtype=str;rs:long=true"},
        {dcOraTimeStampTZ, 0, 0, "dt:maxLength=50;dt:type=string;rs:dbtype=str"},
        {dcOraIntervalDS, 0, 0, "dt:maxLength=50;dt:type=string;rs:dbtype=str"},
        {dcOraNumber, 10, 2, "dt:maxLength=11;dt:type=string;rs:dbtype=str"},
        {dcOraNumber, 10, 0, "dt:maxLength=10;dt:type=string;rs:dbtype=str"},
    };
    // The process id in the name keeps test runs going on at the same time from sharing a file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qv_ora_rowset_" + std::to_string(getpid()) + ".xml");
    {
        // Stream and writers live in a block of their own, so the file is closed before the parser
        // opens it.
        TFileStream stream(Utf8ToString(file.string()), fmCreate);
        StreamWriter out(&stream, Encoding::UTF8());
        XmlTextWriter writer(&out);
        writer.WriteStartElement(u"rows");
        // Both prefixes must be declared on the root, because the parser refuses a document that
        // uses an undeclared prefix.
        writer.WriteAttributeString(u"xmlns:dt", u"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
        writer.WriteAttributeString(u"xmlns:rs", u"urn:schemas-microsoft-com:rowset");
        // One text field serves all cases; what differs between them is only the description
        // passed with it.
        TField* field = q->Fields()->Fields(0);
        for (const auto& c : cases) {
            TFieldDesc desc;
            desc.SetDataType(c.type);
            desc.SetLength(static_cast<Word>(c.length));
            desc.SetScale(static_cast<Word>(c.scale));
            writer.WriteStartElement(u"col");
            writer.WriteAttributeString(u"n", IntToStr(Integer(c.type)));
            Service(q)->WriteFieldXMLDataType(field, &desc, &writer, String());
            writer.WriteEndElement();
        }
        writer.WriteEndElement();
        writer.Close();
    }
    const std::vector<std::string> read = AttributesReadByMinidom(file);
    // The files go before the checks, since a failing ASSERT leaves the test at once and would
    // keep them on disk.
    std::filesystem::remove(file);
    std::filesystem::remove(file.string() + ".py");
    // The sizes must agree before the loop below uses one index for both lists.
    ASSERT_EQ(read.size(), std::size(cases));
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], cases[i].attributes) << cases[i].type;
}

}  // namespace
