#pragma once
// The dataset service of Oracle datasets: the ROWID as row identity, the key field filled from
// a sequence, the fields that may be written, the record count of a query, the columns of the
// queried tables read from the catalogue (with one pass through synonyms), and Oracle LOB
// values in the XML rowset.

#include "dataaccess/framework/REZevivoDataSet.h"
#include "dataaccess/framework/REZevivoService.h"
#include "dataaccess/framework/REZevivoUpdater.h"
#include "dataaccess/oracle/OraClasses.h"
#include "dataaccess/oracle/OraFields.h"

class TCustomOraDataSetUpdater;
class TOraDataSet;

// The flags of a table entry of the catalogue description.
inline constexpr Char OraDescribeTable = u'\x01';
inline constexpr Char OraDescribeLater = u'\x02';
inline constexpr Char OraOwnerFixed = u'\x08';

class TCustomOraDataSetService : public TDADataSetService {
    QV_CLASS(TCustomOraDataSetService, TDADataSetService)
    using TCreateArg = TMemDataSet;

    // The base constructor made the framework's updater and generator: the Oracle ones replace them.
    explicit TCustomOraDataSetService(TMemDataSet* AOwner) : TDADataSetService(AOwner) {
        MakeDataSetUpdater();
        CreateSQLGenerator();
    }

    TDADataSetUpdater* CreateUpdater() override;
    void WriteDataSetUpdater(TDataSetUpdater* Value) override;
    TClass GetFieldClass(TFieldType FieldType) override;
    void WriteFieldXMLDataType(TField* Field, TFieldDesc* FieldDesc, XmlTextWriter* Writer,
                               const String& AliasName) override;
    String GetFieldXMLValue(TField* Field, TFieldDesc* FieldDesc) override;
    bool SetProp(Integer Prop, const Variant& Value) override;
    bool GetProp(Integer Prop, Variant& Value) override;
    void CreateSQLGenerator() override;
    // The catalogue tells where each column comes from.
    bool FieldsOriginKnown() override { return false; }
    void RequestFieldsInfo(TExtTablesInfo& ExtTablesInfo, TColumnsInfo* ColumnsInfo) override;
    TCRFieldDesc* DetectIdentityField() override;
    TField* DetectKeyGeneratorField() override;
    std::vector<TField*> GetHiddenFields() override;
    bool IsWritable() override;
    Integer GetRecCount() override;
    String GetCurrentSchema() override;
    bool GetPSKeyFields(String& KeyFields) override;
    bool OpenNext() override;
    bool NeedParamValuesOnPrepare() override { return true; }
    String GetDBKeyList(const String& TableName) override;

    // Descendants answering true make the generator write no statements of its own.
    virtual bool StatementHook() { return false; }

    // Fills Columns from the catalogue views: column origins, "*" expanded, and default
    // expressions with the DefaultValues option. Tables is updated by the synonym pass.
    void DescribeColumns(TExtTablesInfo& Tables, TColumnsInfo* Columns);
    // The statement GetRecCount runs for a SELECT text.
    static String RecordCountSQL(const String& SQL);
    // Runs the count of RecordCountSQL on the dataset's connection, which is held.
    Integer CountRecords(const String& SQL);

    TCustomOraDataSetUpdater* OraUpdater() const { return FOraUpdater; }
    const String& KeySequence() const { return FKeySequence; }
    Integer SequenceMode() const { return FSequenceMode; }
    bool ScrollableCursor() const { return FScrollableCursor; }
    TOraDataSet* OraDataSet() const;

private:
    // One round of the columns pass; answers whether a table was not found.
    bool DescribeColumnsPass(TCustomDADataSet* Aux, TExtTablesInfo& Tables, TColumnsInfo* Columns);
    bool SynonymPass(TCustomDADataSet* Aux, TExtTablesInfo& Tables);
    void ResolveLinkOwners(TCustomDADataSet* Aux, TExtTablesInfo& Tables);

    TCustomOraDataSetUpdater* FOraUpdater = nullptr;
    String FKeySequence;
    Integer FSequenceMode = 1;
    bool FScrollableCursor = false;
};

// A text between apostrophes in SQL, inner apostrophes doubled.
String OraQuotedLiteral(const String& Value);
