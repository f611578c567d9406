#pragma once
// TStrings, the abstract list of strings with associated objects, and TStringList, its
// stored, optionally sorted kind.
//
// Text forms: Text joins the items with CR LF (one after every item) and splits on CR, LF
// and CR LF; CommaText and DelimitedText quote an item with QuoteChar when it holds the
// delimiter, the quote character or (unless StrictDelimiter) a blank or control character.
// Comparisons (IndexOf, IndexOfName, sorting) are locale-aware, case-insensitive unless the
// list's CaseSensitive is set. Files and streams are 8-bit text in the ANSI code page unless
// a byte-order mark says UTF-8 or UTF-16.

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Component.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/Types.h"

#include <functional>
#include <vector>

class TStream;

class TStrings : public TPersistent {
    QV_CLASS(TStrings, TPersistent)

    // --- the storage every kind provides ---
    virtual Integer Count() const = 0;
    virtual String Get(Integer Index) const = 0;
    virtual TObject* GetObject(Integer Index) const;
    virtual void Put(Integer Index, const String& S);
    virtual void PutObject(Integer Index, TObject* AObject);
    virtual void Insert(Integer Index, const String& S) = 0;
    virtual void InsertObject(Integer Index, const String& S, TObject* AObject);
    virtual void Delete(Integer Index) = 0;
    virtual void Clear() = 0;

    // --- building ---
    virtual Integer Add(const String& S);
    virtual Integer AddObject(const String& S, TObject* AObject);
    void Append(const String& S) { Add(S); }
    virtual void AddStrings(TStrings* Strings);
    void AddStrings(const std::vector<String>& Strings);
    // Replaces the content (and the text settings) with Source's when Source is a TStrings.
    void Assign(TPersistent* Source) override;
    virtual void Exchange(Integer Index1, Integer Index2);
    virtual void Move(Integer CurIndex, Integer NewIndex);
    bool Equals(TStrings* Strings) const;

    // --- items ---
    String Strings(Integer Index) const { return Get(Index); }
    void SetStrings(Integer Index, const String& S) { Put(Index, S); }
    TObject* Objects(Integer Index) const { return GetObject(Index); }
    void SetObjects(Integer Index, TObject* AObject) { PutObject(Index, AObject); }

    // --- searching ---
    virtual Integer IndexOf(const String& S) const;
    Integer IndexOfName(const String& Name) const;
    Integer IndexOfObject(TObject* AObject) const;

    // --- name=value pairs ---
    String Names(Integer Index) const;
    String Values(const String& Name) const;
    // An empty value deletes the pair; a new name is added at the end.
    void SetValues(const String& Name, const String& Value);
    // "" for an item without the separator.
    String ValueFromIndex(Integer Index) const;
    void SetValueFromIndex(Integer Index, const String& Value);
    Char NameValueSeparator() const { return nameValueSeparator_; }
    void SetNameValueSeparator(Char Value) { nameValueSeparator_ = Value; }

    // --- text forms ---
    virtual String Text() const;
    virtual void SetText(const String& Value);
    String CommaText() const;
    void SetCommaText(const String& Value);
    String DelimitedText() const;
    void SetDelimitedText(const String& Value);
    Char Delimiter() const { return delimiter_; }
    void SetDelimiter(Char Value) { delimiter_ = Value; }
    Char QuoteChar() const { return quoteChar_; }
    void SetQuoteChar(Char Value) { quoteChar_ = Value; }
    bool StrictDelimiter() const { return strictDelimiter_; }
    void SetStrictDelimiter(bool Value) { strictDelimiter_ = Value; }

    // --- update batching ---
    void BeginUpdate();
    void EndUpdate();
    Integer UpdateCount() const { return updateCount_; }

    // --- files and streams ---
    // Reads the rest of the stream: a UTF-8 or UTF-16 byte-order mark selects that encoding,
    // otherwise the bytes are in CodePage (the ANSI code page by default).
    virtual void LoadFromStream(TStream* Stream, Cardinal CodePage = CP_ACP);
    // Writes Text in CodePage; UTF-8 and UTF-16 get their byte-order mark first.
    virtual void SaveToStream(TStream* Stream, Cardinal CodePage = CP_ACP);
    virtual void LoadFromFile(const String& FileName, Cardinal CodePage = CP_ACP);
    virtual void SaveToFile(const String& FileName, Cardinal CodePage = CP_ACP);

    // Locale-aware comparison the list uses for searching: case-insensitive here.
    virtual Integer CompareStrings(const String& S1, const String& S2) const;

protected:
    virtual void SetUpdateState(bool /*Updating*/) {}
    // Raises EStringListError "List index out of bounds (%d)".
    [[noreturn]] static void ErrorIndex(Integer Index);

private:
    String DelimitedTextWith(Char delimiter, Char quote, bool strict) const;
    void SetDelimitedTextWith(const String& value, Char delimiter, Char quote, bool strict);

    Integer updateCount_ = 0;
    Char delimiter_ = u',';
    Char quoteChar_ = u'"';
    Char nameValueSeparator_ = u'=';
    bool strictDelimiter_ = false;
};

class TStringList;
using TStringListSortCompare = std::function<Integer(TStringList* List, Integer Index1, Integer Index2)>;

class TStringList : public TStrings {
    QV_CLASS(TStringList, TStrings)

    TStringList() = default;
    // With OwnsObjects the list frees an item's object when the item is deleted or the list
    // is cleared or freed.
    explicit TStringList(bool OwnsObjects) : ownsObjects_(OwnsObjects) {}
    ~TStringList() override;

    Integer Count() const override { return static_cast<Integer>(items_.size()); }
    String Get(Integer Index) const override;
    // The lines joined as TStrings joins them, read in place into a text sized once.
    String Text() const override;
    TObject* GetObject(Integer Index) const override;
    // EStringListError "Operation not allowed on sorted list" when sorted.
    void Put(Integer Index, const String& S) override;
    void PutObject(Integer Index, TObject* AObject) override;
    // EStringListError "Operation not allowed on sorted list" when sorted.
    void Insert(Integer Index, const String& S) override;
    void InsertObject(Integer Index, const String& S, TObject* AObject) override;
    void Delete(Integer Index) override;
    void Clear() override;
    // In a sorted list the item goes to its place; an equal item already there is handled by
    // Duplicates (dupError: EStringListError "String list does not allow duplicates").
    Integer AddObject(const String& S, TObject* AObject) override;
    Integer Add(const String& S) override { return AddObject(S, nullptr); }
    void Assign(TPersistent* Source) override;
    void Exchange(Integer Index1, Integer Index2) override;
    // EStringListError "Operation not allowed on sorted list" when sorted, before anything moves.
    void Move(Integer CurIndex, Integer NewIndex) override;

    Integer IndexOf(const String& S) const override;
    // Binary search of a sorted list: true when found, Index the item's (first one's)
    // position or where it would be inserted.
    virtual bool Find(const String& S, Integer& Index) const;
    virtual void Sort();
    // Sorts with Compare (stable: equal items keep their order).
    virtual void CustomSort(const TStringListSortCompare& Compare);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates Value) { duplicates_ = Value; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool Value);
    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool Value) { ownsObjects_ = Value; }

    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }
    const TNotifyEvent& OnChanging() const { return onChanging_; }
    void SetOnChanging(TNotifyEvent Value) { onChanging_ = std::move(Value); }

    Integer CompareStrings(const String& S1, const String& S2) const override;

protected:
    void SetUpdateState(bool Updating) override;
    virtual void Changed();
    virtual void Changing();

private:
    struct Item {
        String text;
        TObject* object = nullptr;
    };
    void CheckIndex(Integer Index) const;
    void InsertItem(Integer Index, const String& S, TObject* AObject);
    void FreeObject(TObject* AObject);

    std::vector<Item> items_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    bool ownsObjects_ = false;
    TDuplicates duplicates_ = dupIgnore;
    TNotifyEvent onChange_;
    TNotifyEvent onChanging_;
};
