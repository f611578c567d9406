// TVirtualTable: the table's binary stream, both ways, and files of it.
#include "dataaccess/core/VirtualTable.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"

#include <cstring>

namespace {

// Converts the table to and from its binary stream and recognises an XML rowset on the way in.
// Saving writes definitions and optional fields, then takes rows straight from the cache through
// WriteValue; loading closes the table, reads the definitions, opens it and lets ReadRows append
// one record after another through PutValue. The two value routines mirror each other: a change to
// the bytes of one type has to be made in both. A length of 0 stands for null, so values that are
// empty but not null need bytes of their own. Loading holds FReloadLock and FLoadingStream, which
// silence DataEvent.
constexpr Word StreamVersion = 3;

[[noreturn]] void ReadError() { throw EReadError(u"Stream read error"); }

// Copies the raw bytes of T, so T must be a plain value type whose width is the one in the format.
// ReadBuffer raises when the stream ends early.
template <typename T>
T ReadValue(TStream* s) {
    T v{};
    s->ReadBuffer(&v, sizeof v);
    return v;
}

// The member function of the same name hides this one inside TVirtualTable, hence the leading ::
// there. Callers name T explicitly, because it fixes the number of bytes written.
template <typename T>
void WriteValue(TStream* s, T v) {
    s->WriteBuffer(&v, sizeof v);
}

// A count or length read from the stream must fit in what is left of it: a corrupt value is
// refused before anything is allocated for it.
void CheckAvailable(TStream* s, Int64 count) {
    if (count < 0 || count > s->Size() - s->Position()) ReadError();
}

// An empty result is valid and reads nothing. The check comes before the allocation, so a damaged
// length of two billion in a short stream costs no memory.
TBytes ReadBytes(TStream* s, Int64 count) {
    CheckAvailable(s, count);
    TBytes b(static_cast<std::size_t>(count));
    if (count > 0) s->ReadBuffer(b.data(), static_cast<Integer>(count));
    return b;
}

String ReadName(TStream* s) {
    const Word len = ReadValue<Word>(s);
    TBytes b = ReadBytes(s, len);
    return AnsiToString(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

// The limit applies to the converted name, whose byte count can differ from its number of
// characters.
void WriteName(TStream* s, const String& name) {
    const AnsiString a = StringToAnsi(name);
    if (a.size() > 0xFFFF) throw EWriteError(u"Stream write error");
    WriteValue<Word>(s, static_cast<Word>(a.size()));
    if (!a.empty()) s->WriteBuffer(a.data(), static_cast<Integer>(a.size()));
}

// Refuses what 16 bits cannot hold: 65536 would otherwise be stored as 0 and shift the meaning of
// everything after it.
Word CheckedWord(Integer v) {
    if (v < 0 || v > 0xFFFF) throw EWriteError(u"Stream write error");
    return static_cast<Word>(v);
}

// Reads sizeof(T) bytes without looking at the length, so callers check it first. The copy avoids
// any demand on the alignment of the buffer.
template <typename T>
T FromBytes(const TBytes& b) {
    T v{};
    std::memcpy(&v, b.data(), sizeof v);
    return v;
}

// Writes the 32-bit length and then the bytes. A length of 0 reads back as null.
void WriteBlock(TStream* s, const void* data, Integer length) {
    WriteValue<Integer>(s, length);
    if (length > 0) s->WriteBuffer(data, length);
}

// Collects the rows in memory with amortised growth and hands them to the target stream in
// large pieces: a target that grows by small steps would otherwise copy itself per value.
class TRowWriter : public TStream {
public:
    explicit TRowWriter(TStream* target) : target_(target) {}
    // The writer only collects: reading yields nothing and seeking reports failure.
    Integer Read(void*, Integer) override { return 0; }
    Integer Write(const void* buffer, Integer count) override {
        if (count <= 0) return 0;
        const auto* p = static_cast<const Byte*>(buffer);
        bytes_.insert(bytes_.end(), p, p + count);
        // Hands over at 1048576 bytes or more; a large value goes into the buffer whole and leaves
        // with it.
        if (bytes_.size() >= (1u << 20)) Flush();
        return count;
    }
    Int64 Seek(Int64, TSeekOrigin) override { return -1; }
    // Has to be called after the last row, because no destructor does it and the rest would be
    // lost.
    void Flush() {
        if (!bytes_.empty()) target_->WriteBuffer(bytes_.data(), static_cast<Integer>(bytes_.size()));
        bytes_.clear();
    }

private:
    TStream* target_;
    std::vector<Byte> bytes_;
};

}  // namespace

// --- writing -----------------------------------------------------------------------------------------

void TVirtualTable::WriteValue(TStream* Stream, TFieldDesc* Desc, void* RecBuf) {
    // Expects a value that is not null; SaveToStream writes the length 0 for nulls and for columns
    // without a descriptor itself.
    TData* data = Data();
    const Word no = Desc->FieldNo();
    const auto* field = static_cast<const Byte*>(RecBuf) + Desc->Offset();
    switch (Desc->DataType()) {
        // Stops at the terminator or at the column's length, whichever comes first, and stores the
        // text without its zero: "abc" becomes length 3 and three bytes.
        case dcAnsiString: {
            Integer len = 0;
            while (len < Desc->Length() && field[len]) ++len;
            // An empty string is one zero byte, so that it does not read back as null.
            if (len == 0) {
                const Byte zero = 0;
                WriteBlock(Stream, &zero, 1);
            } else {
                WriteBlock(Stream, field, len);
            }
            break;
        }
        case dcInt8:
        case dcInt16:
        case dcInt32:
        case dcFloat:
        case dcUInt16:
        case dcBoolean:
        case dcInt64:
        case dcCurrency:
        case dcBytes:
        case dcUInt32:
        // A GUID goes out at its full width including the terminator; PutValue cuts the text at
        // the first zero.
        case dcGuid: WriteBlock(Stream, field, static_cast<Integer>(Desc->Size())); break;
        case dcDate:
        case dcTime:
        case dcDateTime: WriteBlock(Stream, field, 8); break;
        case dcBCD: WriteBlock(Stream, field, 8); break;
        case dcBlob:
        case dcMemo:
        case dcWideMemo: {
            auto* blob = static_cast<TBlob*>(data->GetObject(no, RecBuf));
            const Cardinal size = blob->Size();
            // The length in the stream is a signed 32-bit number, and a larger blob would read
            // back as a negative one.
            if (size > static_cast<Cardinal>(INT32_MAX)) throw EWriteError(u"Stream write error");
            TBytes bytes(size);
            if (size > 0) blob->Read(0, size, bytes.data());
            WriteBlock(Stream, bytes.data(), static_cast<Integer>(size));
            break;
        }
        case dcVariant: {
            Variant v;
            data->GetFieldAsVariant(no, RecBuf, v);
            const TVarType vt = v.VType();
            TBytes bytes;
            // Gathers the data bytes first, because their length is written before them and the
            // variant type after them.
            auto put = [&](const void* p, std::size_t n) {
                bytes.assign(static_cast<const Byte*>(p), static_cast<const Byte*>(p) + n);
            };
            switch (vt) {
                case varSmallint:
                // Both kinds share the same 16 bits, and the stored type restores the sign: the
                // word 40000 is written as 9C40 hexadecimal and read back as 40000.
                case varWord: {
                    const SmallInt x = static_cast<SmallInt>(v.AsInteger());
                    put(&x, 2);
                    break;
                }
                case varInteger: {
                    const Integer x = v.AsInteger();
                    put(&x, 4);
                    break;
                }
                case varDouble: {
                    const Double x = v.AsDouble();
                    put(&x, 8);
                    break;
                }
                case varCurrency: {
                    const Currency x = v.AsCurrency();
                    put(&x, 8);
                    break;
                }
                case varOleStr:
                case varUString: {
                    const String x = v.AsString();
                    put(x.data(), x.size() * 2);
                    break;
                }
                case varBoolean: {
                    // True is stored as -1 in 16 bits; the reader accepts any value other than
                    // zero as true.
                    const SmallInt x = v.AsBoolean() ? -1 : 0;
                    put(&x, 2);
                    break;
                }
                case varShortInt:
                // One byte for both kinds: FF reads back as -1 for varShortInt and as 255 for
                // varByte.
                case varByte: {
                    const Byte x = static_cast<Byte>(v.AsInteger());
                    put(&x, 1);
                    break;
                }
                case varLongWord: {
                    const Cardinal x = static_cast<Cardinal>(v.AsInt64());
                    put(&x, 4);
                    break;
                }
                case varInt64: {
                    const Int64 x = v.AsInt64();
                    put(&x, 8);
                    break;
                }
                case varString: {
                    const AnsiString x = v.AsAnsiString();
                    put(x.data(), x.size());
                    break;
                }
                default: throw Exception(Format(u"Variant subtype is not supported: %d", {Integer(vt)}));
            }
            // A length of 0 means null to a reader, which then expects no type behind it: a
            // variant without data bytes (an empty text) can only be written as null.
            if (bytes.empty()) {
                ::WriteValue<Integer>(Stream, 0);
                break;
            }
            ::WriteValue<Integer>(Stream, static_cast<Integer>(bytes.size()));
            if (!bytes.empty()) Stream->WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
            ::WriteValue<Word>(Stream, vt);
            break;
        }
        // The record starts with a 16-bit count. It is limited to the column's length, so the copy
        // stays inside the field, and the stream gets the bytes without the count.
        case dcVarBytes: {
            Word count;
            std::memcpy(&count, field, 2);
            count = std::min<Word>(count, static_cast<Word>(Desc->Length()));
            WriteBlock(Stream, field + 2, count);
            break;
        }
        case dcWideString: {
            // A character ends the text only when both of its bytes are zero, so "A", stored as 41
            // 00, does not. Joining single bytes also works at an odd offset in the record.
            Integer len = 0;
            while (len < Desc->Length() && (field[2 * len] | field[2 * len + 1])) ++len;
            if (len == 0) {
                const Word zero = 0;
                WriteBlock(Stream, &zero, 2);
            } else {
                WriteBlock(Stream, field, 2 * len);
            }
            break;
        }
        // Writes the size of a TBcd and not the width of the column, which grows with the
        // precision; the reader expects exactly that size.
        case dcFMTBCD: WriteBlock(Stream, field, static_cast<Integer>(sizeof(TBcd))); break;
        default:
            Assert(false, u"Unknown data type FieldDesc.DataType=" + IntToStr(Integer(Desc->DataType())));
    }
}

void TVirtualTable::SaveToStream(TStream* Stream, bool StoreFields) {
    TFieldDefs* defs = FieldDefs();
    ::WriteValue<Word>(Stream, StreamVersion);
    ::WriteValue<Word>(Stream, CheckedWord(defs->Count()));
    for (Integer i = 0; i < defs->Count(); ++i) {
        TFieldDef* def = defs->Items(i);
        WriteName(Stream, def->Name());
        ::WriteValue<Word>(Stream, def->DataType());
        ::WriteValue<Word>(Stream, CheckedWord(def->Size()));
        ::WriteValue<Integer>(Stream, def->Precision());
    }
    std::vector<TField*> stored;
    // The default fields of an open table are made anew at every opening and are not stored;
    // persistent ones are.
    const bool persistent = FieldCount() > 0 && !(Active() && DefaultFields());
    if (StoreFields && persistent)
        for (Integer i = 0; i < FieldCount(); ++i)
            if (Fields()->Fields(i)->FieldKind() != fkLookup) stored.push_back(Fields()->Fields(i));
    ::WriteValue<Word>(Stream, CheckedWord(static_cast<Integer>(stored.size())));
    for (TField* f : stored) {
        WriteName(Stream, f->FieldName());
        ::WriteValue<Word>(Stream, f->FieldKind());
        ::WriteValue<Word>(Stream, f->DataType());
        ::WriteValue<Word>(Stream, CheckedWord(f->Size()));
    }
    // Without columns or an open cache the stream ends with a record count of 0 and is still
    // complete.
    auto* mem = dynamic_cast<TMemData*>(Data());
    if (defs->Count() == 0 || !mem || !mem->Active()) {
        ::WriteValue<Integer>(Stream, 0);
        return;
    }
    // The rows are read straight from the record cache, in the table's order; the cache's
    // position is given back afterwards.
    std::vector<TFieldDesc*> descs;
    // During a rebuild the definitions may name a column the cache does not have yet. Such a
    // column gets a null entry here and is written as null in every row, which keeps the values in
    // the order of the definitions.
    for (Integer i = 0; i < defs->Count(); ++i) {
        TFieldDesc* d = mem->FindField(defs->Items(i)->Name());
        descs.push_back(d && !d->HasParent() && d->FieldDescKind() == fdkData ? d : nullptr);
    }
    // While a record is being edited or inserted, the cache may stand elsewhere than the table, so
    // it is moved before its position is saved.
    if (Active() && (State() == dsEdit || State() == dsInsert)) UpdateCursorPos();
    TRecBookmark saved{};
    mem->GetBookmark(&saved);
    // Runs on an exception too. Moving the cache back happens behind the table's back, so an open
    // table is told that its cursor position changed.
    auto restore = Finally([&] {
        mem->SetToBookmark(&saved);
        if (Active()) CursorPosChanged();
    });
    void* rec = nullptr;
    mem->AllocRecBuf(rec);
    auto release = Finally([&] { mem->FreeRecBuf(rec); });
    ::WriteValue<Integer>(Stream, mem->RecordCount());
    // Rows pass through the collecting writer, while the record count before them went directly to
    // the stream; Flush keeps that order.
    TRowWriter rows(Stream);
    Integer written = 0;
    mem->SetToBegin();
    for (;;) {
        // The end shows only after a read that found no further record, so the test stands between
        // reading and writing.
        mem->GetNextRecord(rec);
        if (mem->Eof()) break;
        for (TFieldDesc* d : descs) {
            if (!d || mem->GetNull(d->FieldNo(), rec))
                ::WriteValue<Integer>(&rows, 0);
            else
                WriteValue(&rows, d, rec);
        }
        ++written;
    }
    rows.Flush();
    // The count was written ahead of the rows and the reader trusts it, so a difference would make
    // the stream unreadable.
    Assert(written == mem->RecordCount(), u"Record count changed while saving");
}

void TVirtualTable::SaveToFile(const String& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream, true);
}

void TVirtualTable::LoadFromFile(const String& FileName) {
    // Other readers may open the file meanwhile, writers may not.
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream, true);
}

// --- reading -------------------------------------------------------------------------------------------

void TVirtualTable::ReadDefs(TStream* Stream, Word Version, TFieldDefs* Defs) {
    const Word count = ReadValue<Word>(Stream);
    for (Word i = 0; i < count; ++i) {
        const String name = ReadName(Stream);
        const Word type = ReadValue<Word>(Stream);
        const Word size = ReadValue<Word>(Stream);
        // Streams before version 3 carry no precision, and taking four bytes for it would shift
        // every later value.
        const Integer precision = Version >= 3 ? ReadValue<Integer>(Stream) : 0;
        // Checks only that the number is a field type at all. One the table cannot hold gets
        // through and is refused by MakeDesc when the table's own definitions are opened.
        if (type >= FieldTypeCount) DatabaseError(SVTFieldTypeNotSupported, this);
        if (name.empty()) DatabaseError(SFieldNameMissing, this);
        // Every record buffer is sized from this precision: beyond what the type holds it
        // can only be damage.
        if (type == ftFMTBcd && (precision < 0 || precision > MaxFMTBcdPrecision)) ReadError();
        // Adds to the list it is given: the table's own definitions, or a temporary list when only
        // rows are wanted.
        TFieldDef* def = Defs->AddFieldDef();
        def->SetName(name);
        def->SetDataType(static_cast<TFieldType>(type));
        def->SetSize(size);
        def->SetPrecision(precision);
    }
}

void TVirtualTable::ReadFieldsSection(TStream* Stream) {
    const Word count = ReadValue<Word>(Stream);
    for (Word i = 0; i < count; ++i) {
        const String name = ReadName(Stream);
        const Word kind = ReadValue<Word>(Stream);
        const Word type = ReadValue<Word>(Stream);
        const Word size = ReadValue<Word>(Stream);
        if (kind > fkAggregate) DatabaseError(SInvalidFieldKind, this);
        // Skipped only after all four values have been read, so the stream stands at the next
        // field.
        if (kind == fkLookup) continue;
        if (type >= FieldTypeCount) DatabaseError(SVTFieldTypeNotSupported, this);
        TClass cls = GetFieldClass(static_cast<TFieldType>(type));
        if (!cls) DatabaseError(SVTFieldTypeNotSupported, this);
        // The field is owned by the table's owner, like persistent fields placed on a form, and
        // not by the table.
        auto* field = cls->Create<TField>(Owner());
        try {
            field->SetFieldName(name);
            field->SetFieldKind(static_cast<TFieldKind>(kind));
            // Sizes are stored in characters for both string kinds, so they are taken as
            // they are: doubling the wide ones would grow them at every round trip.
            if (type == ftString || type == ftWideString) field->SetSize(size);
            // Joins the table last, with name, kind and size already set; a failure before or
            // during this step deletes the field.
            field->SetDataSet(this);
        } catch (...) {
            delete field;
            throw;
        }
    }
}

namespace {

// Decodes one stored value into the field that receives it.
void PutValue(TField* field, const TBytes& bytes, TStream* stream, bool isVariant) {
    const auto text8 = [&] {
        AnsiString a(bytes.begin(), bytes.end());
        return a;
    };
    // The type behind the data has to be read even when no field receives the value, or the next
    // length would be taken from the wrong place.
    if (isVariant) {
        const TVarType vt = ReadValue<Word>(stream);
        // A column the table lacks has no field to name: its bad value is plain damage.
        auto need = [&](std::size_t n) {
            if (bytes.size() == n) return;
            if (!field) ReadError();
            DatabaseErrorFmt(SFieldValueError, {field->DisplayName()});
        };
        auto text16 = [&] {
            String s(bytes.size() / 2, u'\0');
            if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
            return s;
        };
        // Each kind comes back as the kind it was written, with its own sign.
        Variant v;
        switch (vt) {
            case varSmallint: need(2); v = FromBytes<SmallInt>(bytes); break;
            case varWord: need(2); v = FromBytes<Word>(bytes); break;
            case varInteger: need(4); v = FromBytes<Integer>(bytes); break;
            case varDouble: need(8); v = FromBytes<Double>(bytes); break;
            case varCurrency: need(8); v = FromBytes<Currency>(bytes); break;
            case varOleStr: v = Variant::FromOleStr(text16()); break;
            case varUString: v = text16(); break;
            // Any bit set counts as true, so the stored -1 and a plain 1 give the same result.
            case varBoolean: need(2); v = FromBytes<SmallInt>(bytes) != 0; break;
            case varShortInt: need(1); v = static_cast<ShortInt>(bytes[0]); break;
            case varByte: need(1); v = bytes[0]; break;
            case varLongWord: need(4); v = FromBytes<Cardinal>(bytes); break;
            case varInt64: need(8); v = FromBytes<Int64>(bytes); break;
            case varString: v = text8(); break;
            default: throw Exception(Format(u"Variant subtype is not supported: %d", {Integer(vt)}));
        }
        if (field) field->SetAsVariant(v);
        return;
    }
    // The value's bytes are already read, so a column the table lacks can be dropped here without
    // disturbing the stream.
    if (!field) return;
    auto need = [&](std::size_t n) {
        if (bytes.size() != n) DatabaseErrorFmt(SFieldValueError, {field->DisplayName()});
    };
    switch (field->DataType()) {
        case ftString:
        case ftBlob:
        case ftMemo:
        case ftFixedChar: field->SetAsAnsiString(text8()); break;
        case ftWideString:
        case ftWideMemo: {
            // Two bytes make one character; an odd byte at the end is left out.
            String s(bytes.size() / 2, u'\0');
            if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
            field->SetAsString(s);
            break;
        }
        case ftVarBytes: {
            if (static_cast<Integer>(bytes.size()) > field->Size()) DatabaseErrorFmt(SFieldValueError, {field->DisplayName()});
            // Rebuilds the record's form, a 16-bit count followed by the bytes and zeros: the
            // bytes 7, 8, 9 become 3, 0, 7, 8, 9 and zeros up to the data size.
            TBytes native(static_cast<std::size_t>(field->DataSize()), 0);
            const Word n = static_cast<Word>(bytes.size());
            std::memcpy(native.data(), &n, 2);
            if (n > 0) std::memcpy(native.data() + 2, bytes.data(), n);
            field->SetData(native.data());
            break;
        }
        case ftSmallint:
        case ftWord:
        case ftBoolean: {
            // A single byte is widened with its sign before it is set, because SetData reads two
            // bytes for these types: FF becomes -1 in a Smallint column.
            if (bytes.size() == 1) {
                const SmallInt v = static_cast<ShortInt>(bytes[0]);
                field->SetData(&v);
                break;
            }
            need(2);
            field->SetData(bytes.data());
            break;
        }
        case ftInteger:
        case ftAutoInc: need(4); field->SetData(bytes.data()); break;
        case ftLargeint:
            if (bytes.size() == 4) {
                field->SetAsLargeInt(FromBytes<Cardinal>(bytes));
                break;
            }
            need(8);
            field->SetData(bytes.data());
            break;
        case ftFloat:
        case ftCurrency: need(8); field->SetData(bytes.data()); break;
        // Dates and BCD values are stored as the record holds them: a date-time double and a
        // Currency's scaled integer.
        case ftDate:
        case ftTime:
        case ftDateTime: need(8); field->SetAsDateTime(FromBytes<Double>(bytes)); break;
        case ftBCD: need(8); field->SetAsCurrency(FromBytes<Currency>(bytes)); break;
        case ftFMTBcd: need(sizeof(TBcd)); field->SetAsBCD(FromBytes<TBcd>(bytes)); break;
        case ftGuid: {
            AnsiString a = text8();
            // Drops the terminator and whatever follows it, since the writer stored the column at
            // its full width.
            a.resize(std::strlen(a.c_str()));
            field->SetAsString(AnsiToString(a));
            break;
        }
        case ftBytes: {
            if (static_cast<Integer>(bytes.size()) > field->DataSize())
                DatabaseErrorFmt(SFieldValueError, {field->DisplayName()});
            // A shorter value is padded with zeros, because SetData takes the full width: four
            // bytes in a column of six end in two zeros.
            TBytes native(static_cast<std::size_t>(field->DataSize()), 0);
            if (!bytes.empty()) std::memcpy(native.data(), bytes.data(), bytes.size());
            field->SetData(native.data());
            break;
        }
        default: DatabaseErrorFmt(SFieldValueError, {field->DisplayName()});
    }
}

}  // namespace

void TVirtualTable::ReadRows(TStream* Stream, Word Version, Integer Count, TFieldDefs* Defs) {
    // Fields are looked up once by name, not once per row. A null entry means that the table lacks
    // the column and its values are read and dropped.
    std::vector<TField*> targets;
    for (Integer i = 0; i < Defs->Count(); ++i) targets.push_back(FindField(Defs->Items(i)->Name()));
    for (Integer r = 0; r < Count; ++r) {
        Append();
        try {
            for (Integer i = 0; i < Defs->Count(); ++i) {
                // Version 1 and earlier use a 16-bit length, which cannot be negative; the 32-bit
                // one can, and is refused.
                const Int64 length = Version >= 2 ? Int64(ReadValue<Integer>(Stream)) : Int64(ReadValue<Word>(Stream));
                if (length < 0) ReadError();
                const bool isVariant = Defs->Items(i)->DataType() == ftVariant;
                // Null: the column stays as Append left it. No variant type follows in this case,
                // so there is nothing more to read.
                if (length == 0) continue;
                const TBytes bytes = ReadBytes(Stream, length);
                PutValue(targets[static_cast<std::size_t>(i)], bytes, Stream, isVariant);
            }
        } catch (...) {
            // The values read so far are kept, as when decoding failed; a record that
            // cannot be posted is dropped.
            try {
                Post();
            } catch (...) {
                Cancel();
            }
            throw;
        }
        Post();
    }
}

void TVirtualTable::LoadFromStream(TStream* Stream, bool LoadFields) {
    // Noted before Close, as it decides below whether the table is left open.
    const bool wasActive = Active();
    ++FReloadLock;
    FLoadingStream = true;
    auto unlock = Finally([&] {
        --FReloadLock;
        FLoadingStream = false;
    });
    // The order matters: Close may keep the cache alive, Clear drops its rows, and closing the
    // cache lets the next opening make new descriptors.
    Close();
    Clear();
    Data()->Close();
    std::unique_ptr<TFieldDefs> temporary;
    TFieldDefs* defs = FieldDefs();
    if (LoadFields) {
        Fields()->Clear();
        FieldDefs()->Clear();
        FFieldDefsByFields = false;
    } else {
        // The stream's definitions are needed to interpret the rows, but the table keeps its own;
        // the temporary list goes away with this call.
        temporary = std::make_unique<TFieldDefs>(nullptr);
        defs = temporary.get();
    }

    const Int64 start = Stream->Position();
    Byte head[5];
    // Five bytes are enough to recognise "<?xml". The smallest binary stream, version 0 without
    // definitions, has eight: version, definition count and record count.
    Stream->ReadBuffer(head, 5);
    if (head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        // Moves past the mark only to look at the next five bytes; both branches below go back to
        // the start.
        Stream->SetPosition(start + 3);
        Stream->ReadBuffer(head, 5);
    }
    auto lower = [](Byte c) { return static_cast<Byte>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
    // Accepts "<?xml" and "<xml" in either letter case; everything else is read as the binary
    // format.
    const bool xml = head[0] == '<' && ((head[1] == '?' && lower(head[2]) == 'x' && lower(head[3]) == 'm' &&
                                         lower(head[4]) == 'l') ||
                                        (lower(head[1]) == 'x' && lower(head[2]) == 'm' && lower(head[3]) == 'l'));
    if (xml) {
        // The document is read from where it starts in the stream, not from the stream's
        // beginning: a rowset may follow other data.
        Stream->SetPosition(start);
        const Int64 size = Stream->Size() - start;
        if (size > INT32_MAX) ReadError();
        AnsiString text(static_cast<std::size_t>(size), '\0');
        if (size > 0) Stream->ReadBuffer(text.data(), static_cast<Integer>(size));
        LoadFromXML(text, defs, wasActive);
        return;
    }
    Stream->SetPosition(start);

    const Word version = ReadValue<Word>(Stream);
    ReadDefs(Stream, version, defs);
    // Version 0 has no field section, and the record count follows the definitions directly.
    if (version != 0) {
        if (LoadFields)
            ReadFieldsSection(Stream);
        else {
            // The stream's fields describe another table; only their bytes are passed over.
            const Word count = ReadValue<Word>(Stream);
            for (Word i = 0; i < count; ++i) {
                ReadName(Stream);
                ReadValue<Word>(Stream);
                ReadValue<Word>(Stream);
                ReadValue<Word>(Stream);
            }
        }
    }
    const Integer count = ReadValue<Integer>(Stream);
    if (count < 0) ReadError();
    if (count > 0 && defs->Count() > 0) {
        DisableControls();
        ThenClosing(
            [&] {
                // Opening makes the descriptors from the definitions or fields now in place, so it
                // has to come before the first Append.
                Open();
                ReadRows(Stream, version, count, defs);
                // Closing keeps the rows only with voPersistentData. Without it the table stays
                // open, since closing would throw away what was just read.
                if (!wasActive && FOptions.Contains(voPersistentData)) Close();
            },
            [&] {
                // The controls are enabled even when moving to the first row raises.
                ThenClosing(
                    [&] {
                        if (Active()) First();
                    },
                    [&] { EnableControls(); });
            });
    } else if (wasActive) {
        Open();
    }
}
