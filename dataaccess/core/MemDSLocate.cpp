// TMemDataSet: Locate, LocateEx and Lookup over the record cache, with a binary search when
// the leading keys are the cache's sort columns.
#include "dataaccess/core/CLRClasses.h"
#include "dataaccess/core/MemDS.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Strings.h"

#include <cstring>

namespace {

// Finds a record in the in-memory cache by key values, then either moves the dataset to it or only
// reads fields from it. The public calls turn field names or fields into descriptors for
// LocateRecord, which converts the key values to raw unmanaged blocks, bisects on the keys that
// lead the sort order and scans for the rest. The search moves the cache's own cursor and reads
// records into the shared temporary buffer. After a hit, the Locate calls must therefore resync
// the dataset, while Lookup has the cursor put back and reads its results from that buffer.
[[noreturn]] void CannotConvertType() { throw Exception(u"Cannot convert type"); }

// Copies the bytes into unmanaged memory that the caller must release with FreeHGlobal. At least
// one byte is requested, so a zero size still asks for a real block.
void* NewBlock(const void* bytes, std::size_t size) {
    void* p = Marshal::AllocHGlobal(static_cast<NativeInt>(std::max<std::size_t>(size, 1)));
    std::memcpy(p, bytes, size);
    return p;
}

template <typename T>
void* NewValue(T v) {
    return NewBlock(&v, sizeof v);
}

void* NewAnsi(const AnsiString& s) { return NewBlock(s.c_str(), s.size() + 1); }

void* NewWide(const String& s) { return NewBlock(s.c_str(), (s.size() + 1) * sizeof(Char)); }

// Lays bytes out as a 2-byte count followed by the data, so 3 bytes give a 5-byte block. The count
// is a Word, hence the limit of 65535. An empty array still gives a 2-byte block, which keeps it
// distinct from Null, whose block is a null pointer.
void* NewCounted(const TBytes& b) {
    if (b.size() > 0xFFFF) CannotConvertType();
    std::vector<Byte> block(b.size() + 2);
    const Word n = static_cast<Word>(b.size());
    std::memcpy(block.data(), &n, 2);
    if (!b.empty()) std::memcpy(block.data() + 2, b.data(), b.size());
    return NewBlock(block.data(), block.size());
}

bool IsAnsiType(Word t) { return t == dcAnsiString || t == dcAnsiStringRef || t == dcGuid; }
bool IsWideType(Word t) { return t == dcWideString || t == dcWideStringRef; }
bool IsBytesType(Word t) { return t == dcBytes || t == dcVarBytes || t == dcVarBytesRef; }

}  // namespace

// Turns one key value into a block for CompareFieldValue. ValueType reports how the block is laid
// out, which can differ from the column's own type, so the two must be passed on together. The
// caller owns Buffer.
void TMemDataSet::VariantToFieldValue(const Variant& Value, void*& Buffer, bool ConvertStrings, TFieldDesc* Desc,
                                      Word& ValueType) {
    Buffer = nullptr;
    const Word type = Desc->DataType();
    ValueType = type;
    // Null and empty values leave Buffer null, and LocateRecord reads a null block as a search for
    // a null field.
    if (VarIsNullOrEmpty(Value)) return;

    // Strings for wide, byte and boolean columns are converted here whatever ConvertStrings says;
    // only the other column types depend on the flag.
    if (VarIsStr(Value)) {
        const String text = VarToStr(Value);
        if (IsWideType(type)) {
            ValueType = dcWideString;
            Buffer = NewWide(text);
            return;
        }
        if (IsBytesType(type)) {
            const AnsiString bytes = StringToAnsi(text);
            Buffer = NewCounted(TBytes(bytes.begin(), bytes.end()));
            return;
        }
        if (type == dcBoolean) {
            Buffer = NewValue<Byte>(Value.AsBoolean() ? 1 : 0);
            return;
        }
        // Without conversion the text goes out as an ANSI string even for a numeric or date
        // column, and ValueType tells the comparison so.
        if (!ConvertStrings) {
            ValueType = dcAnsiString;
            Buffer = NewAnsi(StringToAnsi(text));
            return;
        }
        // Parses the text into the column's kind of value, then calls back with a variant that is
        // no longer a string, so the second switch builds the block. For an Int32 column "42"
        // becomes the integer 42 and then a 4-byte block typed dcInt32.
        switch (type) {
            case dcInt8:
            case dcInt16:
            case dcInt32:
            case dcUInt16: VariantToFieldValue(Variant(StrToInt(text)), Buffer, false, Desc, ValueType); return;
            case dcFloat:
            case dcCurrency:
            case dcBCD:
            case dcFMTBCD:
                VariantToFieldValue(Variant(static_cast<Double>(StrToFloat(text))), Buffer, false, Desc, ValueType);
                return;
            case dcDate: VariantToFieldValue(VarFromDateTime(StrToDate(text)), Buffer, false, Desc, ValueType); return;
            case dcTime: VariantToFieldValue(VarFromDateTime(StrToTime(text)), Buffer, false, Desc, ValueType); return;
            case dcDateTime:
                VariantToFieldValue(VarFromDateTime(StrToDateTime(text)), Buffer, false, Desc, ValueType);
                return;
            case dcInt64:
            case dcUInt32: VariantToFieldValue(Variant(StrToInt64(text)), Buffer, false, Desc, ValueType); return;
            default:
                if (IsAnsiType(type)) {
                    ValueType = dcAnsiString;
                    Buffer = NewAnsi(StringToAnsi(text));
                    return;
                }
                CannotConvertType();
        }
    }

    switch (type) {
        case dcAnsiString:
        case dcAnsiStringRef:
        case dcGuid:
            ValueType = dcAnsiString;
            Buffer = NewAnsi(Value.AsAnsiString());
            return;
        // Small integer keys are compared as 32-bit (and unsigned 32-bit as 64-bit) values,
        // so a key outside the column's range does not wrap into it.
        case dcInt8:
        case dcInt16:
        case dcInt32:
        case dcUInt16:
            ValueType = dcInt32;
            Buffer = NewValue<Integer>(Value.AsInteger());
            return;
        case dcUInt32:
        case dcInt64:
            ValueType = dcInt64;
            Buffer = NewValue<Int64>(Value.AsInt64());
            return;
        // ValueType stays the column's type here although the block holds a Double; the date and
        // time types below do the same.
        case dcFloat:
        case dcCurrency:
        case dcBCD: Buffer = NewValue<Double>(Value.AsDouble()); return;
        case dcDate:
        case dcTime:
        case dcDateTime: Buffer = NewValue<Double>(VarToDateTime(Value)); return;
        case dcBoolean: Buffer = NewValue<Byte>(Value.AsBoolean() ? 1 : 0); return;
        case dcBytes:
        case dcVarBytes:
        case dcVarBytesRef:
            if (!VarIsArray(Value)) CannotConvertType();
            Buffer = NewCounted(VarArrayToBytes(Value));
            return;
        case dcWideString:
        case dcWideStringRef:
            ValueType = dcWideString;
            Buffer = NewWide(VarToStr(Value));
            return;
        case dcFMTBCD: {
            TBcd b;
            if (!TryStrToBcd(VarToStr(Value), b)) CannotConvertType();
            Buffer = NewValue<TBcd>(b);
            return;
        }
        default: CannotConvertType();
    }
}

// Keeps the order of Fields, because key values are matched to descriptors by position. A field
// without a descriptor raises instead of being skipped, which would shift the later values.
std::vector<TFieldDesc*> TMemDataSet::DescsOfFields(const std::vector<TField*>& Fields) {
    std::vector<TFieldDesc*> descs;
    for (TField* f : Fields) {
        TFieldDesc* d = GetFieldDesc(f);
        if (!d) throw Exception(Format(u"Field %s not found", {f->FieldName()}));
        descs.push_back(d);
    }
    return descs;
}

// ExtractFieldName moves pos past each name, which ends the loop. Empty names are dropped, so
// "A;;B" gives two keys that take the first two values. If no name is left, LocateRecord returns
// false.
bool TMemDataSet::LocateRecordByNames(const String& KeyFields, const Variant& KeyValues, TLocateExOptions Options,
                                      bool KeepPosition) {
    std::vector<TFieldDesc*> keys;
    Integer pos = 1;
    while (pos <= static_cast<Integer>(KeyFields.size())) {
        const String name = ExtractFieldName(KeyFields, pos);
        if (!name.empty()) keys.push_back(FData->FieldByName(name));
    }
    return LocateRecord(keys, KeyValues, Options, KeepPosition);
}

// Returns whether a record matched. On a hit without KeepPosition the cache's cursor stays on that
// record; otherwise it goes back to where it was. The temporary buffer is overwritten in either
// case.
bool TMemDataSet::LocateRecord(const std::vector<TFieldDesc*>& KeyFields, const Variant& KeyValues,
                               TLocateExOptions Options, bool KeepPosition) {
    if (KeyFields.empty()) return false;
    auto* mem = dynamic_cast<TMemData*>(FData);
    Assert(mem != nullptr, u"Locate needs a TMemData record cache");
    const std::size_t n = KeyFields.size();
    std::vector<TFieldDesc*> keys = KeyFields;

    // The value of each key.
    std::vector<Variant> values(n);
    const bool isArray = VarIsArray(KeyValues);
    for (std::size_t i = 0; i < n; ++i) {
        // With one key, an array whose high bound is not 0 is itself the value, such as the bytes
        // for a binary column, while an array bounded 0..0 is unpacked. A plain value with several
        // keys goes to the first key, and the others search for null.
        if (!isArray || (n == 1 && VarArrayHighBound(KeyValues, 1) != 0)) {
            values[i] = i == 0 ? KeyValues : Null();
        } else {
            const Integer at = VarArrayLowBound(KeyValues, 1) + static_cast<Integer>(i);
            // Keys beyond the end of the array search for null: three keys with two values leave
            // the third as Null.
            values[i] = at <= VarArrayHighBound(KeyValues, 1) ? KeyValues[at] : Null();
        }
    }

    // A key that is not a stored data field has to be calculated for each record read before it
    // can be compared.
    bool hasCalc = false;
    for (TFieldDesc* k : keys) hasCalc = hasCalc || k->FieldDescKind() != fdkData;

    // The keys that follow the sort columns go first: those are searched by bisection.
    std::size_t prefix = 0;
    std::vector<TSortColumn*> prefixColumns;
    // Bisection relies on full comparisons in the order of the sort. Partial matches and nearest
    // matches are handled by the scan alone.
    if (!Options.Contains(lxPartialKey) && !Options.Contains(lxPartialCompare) && !Options.Contains(lxNearest) &&
        mem->InSortOrder()) {
        for (Integer c = 0; c < mem->IndexFields().Count(); ++c) {
            TSortColumn* col = mem->IndexFields().Items(c);
            // A column sorted under another case rule than the search would put equal keys in
            // different places, so the prefix ends there.
            if ((col->SortType == stCaseInsensitive) != Options.Contains(lxCaseInsensitive)) break;
            std::size_t j = prefix;
            while (j < n && keys[j] != col->FieldDesc) ++j;
            // The prefix must follow the sort columns without a gap. With sort columns A, C and
            // keys B, A, key A is swapped to the front, C is not found, and prefix ends at 1 with
            // B left for the scan.
            if (j == n) break;
            std::swap(keys[prefix], keys[j]);
            // Values move with their keys so that index k keeps meaning the same pair; blocks and
            // types are filled later in this new order.
            std::swap(values[prefix], values[j]);
            prefixColumns.push_back(col);
            ++prefix;
        }
    }

    std::vector<void*> blocks(n, nullptr);
    std::vector<Word> types(n, 0);
    // Frees the blocks on every way out, including the early return and exceptions thrown by the
    // comparisons.
    auto freeBlocks = Finally([&] {
        for (void* b : blocks)
            if (b) Marshal::FreeHGlobal(b);
    });
    bool converted = true;
    try {
        // Strings are converted to the column type only for prefix keys, as bisection needs them
        // compared in the column's own order.
        for (std::size_t i = 0; i < n; ++i) VariantToFieldValue(values[i], blocks[i], i < prefix, keys[i], types[i]);
    } catch (Exception&) {
        // A value that cannot be converted does not end the search; it rules out bisection.
        converted = false;
    }

    TCompareOptions baseOptions;
    if (Options.Contains(lxCaseInsensitive)) baseOptions.Include(coCaseInsensitive);
    if (Options.Contains(lxPartialKey)) baseOptions.Include(coPartialKey);
    if (Options.Contains(lxPartialCompare)) baseOptions.Include(coPartialCompare);

    CheckBrowseMode();
    CursorPosChanged();
    UpdateCursorPos();
    TRecordBuffer temp = TempBuffer();
    Assert(temp != nullptr, u"No buffer to search with");
    ReleaseBufferRefs(temp);
    TRecBookmark saved{};
    // Taken after UpdateCursorPos, so that the bookmark marks the dataset's current record and a
    // miss can return to it.
    FData->GetBookmark(&saved);

    auto fetch = [&] {
        FData->GetRecord(temp);
        if (hasCalc) CalculateFields(temp);
    };
    // Key k against the record in temp: below 0 when the key is smaller.
    auto compareKey = [&](std::size_t k, TCompareOptions options) -> Integer {
        const bool isNull = FData->GetNull(keys[k]->FieldNo(), temp);
        const bool absent = blocks[k] == nullptr;
        // Null ranks below every value and equals null, so a null key heads toward the start of an
        // ascending column.
        if (isNull) return absent ? 0 : 1;
        if (absent) return -1;
        return mem->CompareFieldValue(blocks[k], types[k], keys[k], temp, options);
    };
    auto comparePrefix = [&]() -> Integer {
        for (std::size_t k = 0; k < prefix; ++k) {
            TCompareOptions options = baseOptions;
            if (prefixColumns[k]->SortType == stBinary) options.Include(coOrdinalCompare);
            Integer r = compareKey(k, options);
            // Flipping the sign for descending columns makes the result a matter of position:
            // above 0 means that the key lies later in the cache, whichever way the column is
            // sorted.
            if (prefixColumns[k]->DescendingOrder) r = -r;
            if (r != 0) return r;
        }
        return 0;
    };
    auto compareAt = [&](Integer recNo) {
        FData->SetRecordNo(recNo);
        fetch();
        return comparePrefix();
    };
    auto step = [&](bool backward) {
        if (backward)
            FData->GetPriorRecord(nullptr);
        else
            FData->GetNextRecord(nullptr);
    };
    const bool up = Options.Contains(lxUp);

    // Record numbers are 1-based and both ends are included. Searching onward raises first to the
    // record after the current one, and searching upward lowers last to the record before it.
    Integer first = 1, last = FData->RecordCount();
    if (Options.Contains(lxNext) && prefix > 0) {
        FData->GetNextRecord(nullptr);
        if (FData->Eof()) {
            if (!FData->Bof()) FData->SetToBookmark(&saved);
            return false;
        }
        first = FData->RecordNo();
    }
    if (up && prefix > 0) {
        FData->GetPriorRecord(nullptr);
        last = FData->RecordNo();
    }

    bool found = false;
    bool bisected = false;
    if (prefix > 0 && converted) {
        bisected = true;
        mem->PrepareRecNoCache();
        if (first <= last && last >= 1) {
            Integer c = compareAt(first);
            if (c == 0) {
                found = true;
            } else if (c > 0) {
                c = compareAt(last);
                if (c == 0) {
                    found = true;
                } else if (c < 0) {
                    // Both ends have been compared already, and the key lies strictly between
                    // them. With first 1, last 8 and the key at 3, mid is 4, then 2, then 3. When
                    // the ends become neighbours, no record holds the key.
                    while (last - first > 1) {
                        const Integer mid = (first + last) / 2;
                        c = compareAt(mid);
                        if (c == 0) {
                            found = true;
                            break;
                        }
                        if (c > 0)
                            first = mid;
                        else
                            last = mid;
                    }
                }
            }
        }
        if (found) {
            // Back to the first record of the run of equal ones (the last one going up).
            const Integer lo = first, hi = last;
            bool edge = false;
            for (;;) {
                // Walks against the search direction until it has left the run, which places the
                // cursor one record before the first candidate.
                step(!up);
                if (FData->Bof() || FData->Eof()) {
                    edge = true;
                    break;
                }
                const Integer rn = FData->RecordNo();
                if ((!up && rn < lo) || (up && rn > hi)) break;
                fetch();
                if (comparePrefix() != 0) break;
            }
            (void)edge;
            // With all keys in the prefix, one step back onto the run gives the answer, and fetch
            // reloads the buffer, which held the record outside it. Otherwise the cursor stays
            // put, since the scan below starts with that same step.
            if (prefix == n) {
                step(up);
                fetch();
            }
        }
    }

    // Scans when bisection was not used, or when it found the prefix but other keys remain. If
    // bisection found no match for the prefix, no record can match in full and the scan is
    // skipped.
    if (!bisected || (found && prefix < n)) {
        // A plain search starts before the first record; with lxNext or lxUp it goes on from the
        // current one.
        if (!bisected && !Options.Contains(lxNext) && !up) FData->SetToBegin();
        found = false;
        for (;;) {
            step(up);
            if (FData->Eof() || FData->Bof()) {
                // A nearest search that runs off the end still counts as found, leaving the cursor
                // on no record; ResyncAfterLocate allows for that.
                found = Options.Contains(lxNearest);
                break;
            }
            fetch();
            bool match = true;
            // Checks the prefix keys again as well, because the scan can run past the end of the
            // equal run.
            for (std::size_t k = 0; k < n && match; ++k) {
                const bool isNull = FData->GetNull(keys[k]->FieldNo(), temp);
                if (!blocks[k]) {
                    match = isNull;
                } else if (isNull) {
                    match = false;
                } else {
                    const Integer c = mem->CompareFieldValue(blocks[k], types[k], keys[k], temp, baseOptions);
                    // In a nearest search a record value above the key is accepted too: for key 5
                    // over the values 3, 7 the scan passes 3 and stops at 7.
                    match = c == 0 || (c < 0 && Options.Contains(lxNearest));
                }
            }
            if (match) {
                found = true;
                break;
            }
        }
    }

    if (KeepPosition || !found) {
        // A cache that is at both its beginning and its end is empty and has no record to go back
        // to.
        if (!(FData->Bof() && FData->Eof())) FData->SetToBookmark(&saved);
    }
    return found;
}

// The exact resync needs the cursor on a record. LocateEx can succeed at the end or beginning of
// the cache through lxNearest, so it falls back to the looser mode there.
void TMemDataSet::ResyncAfterLocate(bool Ex) {
    if (Ex && (LocateExOldBehavior || FData->Eof() || FData->Bof()))
        Resync(TResyncMode{});
    else
        Resync(TResyncMode{rmExact, rmCenter});
}

namespace {

// Only these two options carry over, so Locate cannot ask for a nearest, next or upward search.
TLocateExOptions ExOptions(TLocateOptions Options) {
    TLocateExOptions ex;
    if (Options.Contains(loCaseInsensitive)) ex.Include(lxCaseInsensitive);
    if (Options.Contains(loPartialKey)) ex.Include(lxPartialKey);
    return ex;
}

}  // namespace

// The before-scroll event fires even if nothing is found, while the after-scroll event follows
// only a hit, once the resync is done.
bool TMemDataSet::Locate(const String& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    CheckActive();
    DoBeforeScroll();
    const bool found = LocateRecordByNames(KeyFields, KeyValues, ExOptions(Options), false);
    if (found) {
        ResyncAfterLocate(false);
        DoAfterScroll();
    }
    return found;
}

bool TMemDataSet::Locate(const std::vector<TField*>& KeyFields, const Variant& KeyValues, TLocateOptions Options) {
    CheckActive();
    DoBeforeScroll();
    const bool found = LocateRecord(DescsOfFields(KeyFields), KeyValues, ExOptions(Options), false);
    if (found) {
        ResyncAfterLocate(false);
        DoAfterScroll();
    }
    return found;
}

// Passes the extended options straight through, so the search may start at the current record, and
// resyncs in the mode that tolerates a cursor off the records.
bool TMemDataSet::LocateEx(const String& KeyFields, const Variant& KeyValues, TLocateExOptions Options) {
    CheckActive();
    DoBeforeScroll();
    const bool found = LocateRecordByNames(KeyFields, KeyValues, Options, false);
    if (found) {
        ResyncAfterLocate(true);
        DoAfterScroll();
    }
    return found;
}

bool TMemDataSet::LocateEx(const std::vector<TField*>& KeyFields, const Variant& KeyValues, TLocateExOptions Options) {
    CheckActive();
    DoBeforeScroll();
    const bool found = LocateRecord(DescsOfFields(KeyFields), KeyValues, Options, false);
    if (found) {
        ResyncAfterLocate(true);
        DoAfterScroll();
    }
    return found;
}

Variant TMemDataSet::Lookup(const String& KeyFields, const Variant& KeyValues, const String& ResultFields) {
    CheckActive();
    // KeepPosition puts the cache's cursor back even on a hit, so no scroll events or resync are
    // needed. A miss returns Null.
    if (!LocateRecordByNames(KeyFields, KeyValues, TLocateExOptions{}, true)) return Null();
    // The temporary buffer holds the found record; its calculated fields are computed and
    // the result fields read from it without moving the dataset.
    TRecordBuffer temp = TempBuffer();
    const TDataSetState saved = SetTempState(dsCalcFields);
    // Puts the dataset state back even if calculating or reading the fields throws.
    auto restore = Finally([&] { RestoreState(saved); });
    CalculateFields(temp);
    return FieldValues(ResultFields);
}
