#pragma once
// An in-memory table: a dataset whose rows live only in its record cache. Its structure comes
// from its field definitions or its persistent fields; rows are added through the ordinary
// editing calls or loaded from the table's own binary stream (version 3), which also carries
// the rows of a table in a form description (the binary property "Data"), or from an XML
// rowset as the dataset service writes it.
//
// Binary stream (little-endian, no padding): version (16-bit), definition count (16-bit), per
// definition name length (16-bit) + ANSI name, field type (16-bit), size (16-bit), precision
// (32-bit, from version 3); from version 1 a field count (16-bit) and per field name, kind,
// type and size; the record count (32-bit); per record and definition a value length (32-bit
// from version 2, 16-bit before; 0 = null) and the value bytes, a variant value followed by
// its 16-bit variant type.

#include "dataaccess/core/MemDS.h"

class TVirtualTable;

enum TVirtualTableOption : Byte { voPersistentData, voStored };
using TVirtualTableOptions = TSet<TVirtualTableOption, 8>;

// The table's record cache: descriptors from the table's definitions or persistent fields.
class TVirtualData : public TMemData {
    QV_CLASS(TVirtualData, TMemData)

    explicit TVirtualData(TVirtualTable* Owner = nullptr) : FOwner(Owner) {}
    // The rows stay when the table refreshes.
    void Reopen() override {}

protected:
    void InternalOpen(bool disableInitFields) override;
    void InternalInitFields() override;

private:
    TVirtualTable* FOwner;
};

class TVirtualTable : public TMemDataSet {
    QV_CLASS(TVirtualTable, TMemDataSet)

    explicit TVirtualTable(TComponent* AOwner = nullptr);
    ~TVirtualTable() override;

    TVirtualTableOptions Options() const { return FOptions; }
    void SetOptions(TVirtualTableOptions Value) { FOptions = Value; }

    // EDatabaseError with the unsupported-type text for types the table cannot hold.
    void AddField(const String& Name, TFieldType FieldType, Integer Size = 0, bool Required = false);
    void DeleteField(const String& Name);
    // Clear, then every definition and field goes.
    void DeleteFields();
    // Drops every row; an open table stays open, empty and browsing.
    void Clear();

    void Assign(TPersistent* Source) override;
    void SetActive(bool Value) override;
    bool IsSequenced() override { return true; }
    void DataEvent(TDataEvent Event, NativeInt Info) override;

    // Binary stream of the table; StoreFields adds the persistent fields.
    void SaveToStream(TStream* Stream, bool StoreFields = true);
    // Reads the binary stream or an XML rowset (as the dataset service writes it; a UTF-8
    // byte-order mark is allowed). LoadFields replaces definitions and fields with the
    // stream's; otherwise only rows are read, into the fields of the same names (columns the
    // table lacks are dropped). Corrupt binary streams raise EReadError "Stream read error"
    // (truncation, impossible lengths) or the table's errors; malformed rowsets raise
    // EDatabaseError "Invalid XML document" or "Data type is not supported". Rows read before
    // a failure stay.
    void LoadFromStream(TStream* Stream, bool LoadFields = true);
    void SaveToFile(const String& FileName);
    void LoadFromFile(const String& FileName);

    // Whether the definitions were derived from the persistent fields.
    bool FieldDefsByFields() const { return FFieldDefsByFields; }

protected:
    friend class TVirtualData;
    void DefineProperties(TFiler* Filer) override;
    void Loaded() override;
    void InternalOpen() override;
    void InternalClose() override;
    bool IsCursorOpen() override { return FCursorOpen; }
    void CreateFieldDefs() override;

private:
    void Rebuild();
    bool HasNamelessFieldDef();
    void AssignDataSet(TDataSet* Source);
    void ReadDefs(TStream* Stream, Word Version, TFieldDefs* Defs);
    void ReadFieldsSection(TStream* Stream);
    void ReadRows(TStream* Stream, Word Version, Integer Count, TFieldDefs* Defs);
    void WriteValue(TStream* Stream, TFieldDesc* Desc, void* RecBuf);
    // The XML rowset in Text: schema into Defs, then the rows.
    void LoadFromXML(const AnsiString& Text, TFieldDefs* Defs, bool WasActive);

    TVirtualTableOptions FOptions{voPersistentData, voStored};
    TBytes FStreamedData;
    bool FHasStreamedData = false;
    bool FStreamedActive = false;
    bool FFieldDefsByFields = false;
    Integer FReloadLock = 0;
    bool FLoadingStream = false;
    bool FCursorOpen = false;
};

// The most digits an FMTBcd column holds: a definition asking for more is refused.
inline constexpr Integer MaxFMTBcdPrecision = 64;

// The text of the table's unsupported-type error.
extern const Char* const SVTFieldTypeNotSupported;
// The texts of a refused XML rowset.
extern const Char* const SInvalidXMLDocument;
extern const Char* const SXMLDataTypeNotSupported;
