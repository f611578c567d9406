#pragma once
// A lookup table for the thread tests: IDs 1 to Rows with a text worked out from each ID, its
// query (fetched all, blocking) for a lookup field of another query, and a walk of that query as
// a grid on it would, which notes every row it reads other than the table says.

#include "tests/dataaccess/oracle/OraQuerySupport.h"

#include <utility>
#include <vector>

class TIdLookup {
public:
    // Table SCOTT.<Table> of ID and Column (VARCHAR2(10)), TextOf(id) in each row.
    TIdLookup(const char* Table, const char* Column, Integer Rows, String (*TextOf)(Integer))
        : table_(Table), column_(Column), rows_(Rows), textOf_(TextOf) {}

    void Create(OraEngine& Engine) const {
        Engine.CreateTable("SCOTT", TableDef{table_, {{"ID", OraType::Number, 6, 0}, {column_, OraType::Varchar2, 10}}});
        OraTableWriter writer(Engine, "SCOTT", table_);
        for (Integer id = 1; id <= rows_; ++id)
            writer.Append({OraValue::Integer(id), OraValue::String(StringToUtf8(textOf_(id)))});
    }
    // Opens Query (the lookup dataset: the whole table in ID order, fetched all and blocking).
    ::testing::AssertionResult Opened(TOraQuery* Query) {
        query_ = Query;
        query_->SetFetchAll(true);
        query_->Open();
        if (query_->RecordCount() != rows_)
            return ::testing::AssertionFailure() << "the lookup dataset holds " << query_->RecordCount() << " rows";
        return ::testing::AssertionSuccess();
    }
    String Sql() const { return Utf8ToString("SELECT ID, " + std::string(column_) + " FROM " + table_ + " ORDER BY ID"); }
    // Gives Q, a query of ID, its ID field and the lookup field named as the column, keyed by ID.
    void AddLookupTo(TOraQuery* Q) const {
        Q->FieldDefs()->Update();
        Q->FieldDefs()->Find(u"ID")->CreateField(Q);
        const String name = Utf8ToString(column_);
        auto* lookup = new TStringField(Q);
        lookup->SetFieldName(name);
        lookup->SetSize(10);
        lookup->SetFieldKind(fkLookup);
        lookup->SetLookupDataSet(query_);
        lookup->SetKeyFields(u"ID");
        lookup->SetLookupKeyFields(u"ID");
        lookup->SetLookupResultField(name);
        lookup->SetDataSet(Q);
    }
    // Walks the lookup dataset from first to last, noting each row read other than the table says.
    void Walk() {
        const String name = Utf8ToString(column_);
        Integer expectedId = 1;
        for (query_->First(); !query_->Eof(); query_->Next(), ++expectedId) {
            const Integer id = query_->FieldByName(u"ID")->AsInteger();
            const String text = query_->FieldByName(name)->AsString();
            if (id != expectedId || text != textOf_(expectedId)) wrongReads.emplace_back(id, text);
        }
        if (expectedId != rows_ + 1) wrongReads.emplace_back(expectedId, u"<walk ended early>");
    }
    TOraQuery* Query() const { return query_; }

    std::vector<std::pair<Integer, String>> wrongReads;

private:
    const char* table_;
    const char* column_;
    Integer rows_;
    String (*textOf_)(Integer);
    TOraQuery* query_ = nullptr;
};
