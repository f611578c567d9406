/*
 * Keeps the tree beside the table: parent links and the set of expanded ids live in this class,
 * while the records live in the inherited virtual table. Both places that change the expanded set
 * then ask for a refilter, whose callback accepts a record when its ancestors are all expanded.
 * Reads of another record are bracketed by InstantReadEnter and InstantReadLeave, which nest like
 * a stack and swap the active buffer's contents, so the current-node questions answer for the
 * record being read. Fetch, move and value-list requests are logged for the tests, and posts and
 * deletes are reported to the registered receivers.
 */
#pragma once
// An in-memory table that offers the grid's in-memory table services, for the tests of the
// grid's whole-table mode. Its records have ID, PARENT, NAME and AMOUNT; as a tree list
// they form nodes under PARENT (0: a root) in table order, and a collapsed node hides its
// descendants through the table's filter. A record is read for painting by copying it
// into the active buffer and back, which holds for the plain fields used here.
#include "grid/DataSetRoutinesEh.h"

#include "dataaccess/core/VirtualTable.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

class TFieldValuesDoubleEh : public TInterfacedObject, public IMemTableDataFieldValueListEh {
public:
    TStringList Values;
    TStrings* GetValues() override { return &Values; }
};

class TMemTableDoubleEh : public TVirtualTable, public IMemTableEh {
public:
    explicit TMemTableDoubleEh(TComponent* AOwner) : TVirtualTable(AOwner) {
        AddField(u"ID", ftInteger);
        AddField(u"PARENT", ftInteger);
        AddField(u"NAME", ftString, 40);
        AddField(u"AMOUNT", ftFloat);
        SetOnFilterRecord([this](TDataSet*, bool& Accept) { Accept = NodeShown(FieldByName(u"ID")->AsInteger()); });
    }
    // The grid leaves while the table's own part still stands.
    ~TMemTableDoubleEh() override { Close(); }

    // ---- building the table
    void AddNode(Integer Id, Integer Parent, const String& Name, double Amount = 0) {
        // The link is stored before the record is appended, so a filter call or receiver that the
        // append sets off can already find the node's parent.
        FNodes.push_back({Id, Parent});
        AppendRecord({Id, Parent, Name, Amount});
    }
    void SetTreeList(bool Value) {
        // The mode has to change before the filter is switched, because NodeShown accepts every
        // record while FTreeList is false.
        FTreeList = Value;
        SetFiltered(Value);
        First();
    }
    void ExpandAll() {
        for (const auto& node : FNodes) FExpanded.insert(node.first);
        Refilter();
    }
    bool NodeExpanded(Integer Id) const { return FExpanded.count(Id) > 0; }

    // ---- what the grid asked
    Integer FetchCalls = 0;
    Integer FetchAsked = 0;
    std::vector<IMemTableEventReceiverEh*> Receivers;
    struct TMoveCallEh {
        std::vector<TBookmark> Bookmarks;
        Integer ToRecNo = 0;
        Integer TreeLevel = 0;
        bool CheckOnly = false;
    };
    std::vector<TMoveCallEh> MoveCalls;
    bool AllowMoves = true;

    // ---- the services
    Integer MemTableRecordCount() override { return Active() ? RecordCount() : 0; }
    Integer MemTableActiveRecord() override {
        if (!FSavedActive.empty()) return FRealActive;
        return Active() && !IsEmpty() ? RecNo() - 1 : -1;
    }
    Integer MemTableRecordIndexOfBookmark(const TBookmark& Bookmark) override {
        // An unknown bookmark gives -1 without moving the cursor; otherwise the cursor visits the
        // record to learn its number and then returns.
        if (!BookmarkValid(Bookmark)) return -1;
        const TBookmark kept = GetBookmark();
        GotoBookmark(Bookmark);
        const Integer index = RecNo() - 1;
        GotoBookmark(kept);
        return index;
    }
    void InstantReadEnter(Integer RecIndex) override {
        // Only the outermost enter records the real position. This must precede the push below:
        // once the stack holds an entry, MemTableActiveRecord answers with FRealActive itself.
        if (FSavedActive.empty()) FRealActive = MemTableActiveRecord();
        TRecordBuffer active = ActiveBuffer();
        FSavedActive.emplace_back(active, active + RecBufSize());
        // Indexes here count from 0 and the table's record numbers from 1, so index 4 selects
        // record 5.
        Data()->SetRecordNo(RecIndex + 1);
        GetRecord(TempBuffer(), gmCurrent, false);
        std::memcpy(active, TempBuffer(), static_cast<size_t>(RecBufSize()));
        CursorPosChanged();
    }
    void InstantReadLeave() noexcept override {
        // A leave without an enter does nothing; otherwise the newest copy is restored first, so
        // nested reads unwind in order.
        if (FSavedActive.empty()) return;
        std::memcpy(ActiveBuffer(), FSavedActive.back().data(), FSavedActive.back().size());
        FSavedActive.pop_back();
        CursorPosChanged();
    }
    bool MemTableIsTreeList() override { return FTreeList; }
    Integer MemTableTreeNodeLevel() override { return LevelOf(CurrentId()); }
    bool MemTableTreeNodeHasChildren() override { return HasChildren(CurrentId()); }
    bool MemTableTreeNodeExpanded() override { return NodeExpanded(CurrentId()); }
    bool MemTableParentNodeHasNextSibling(Integer Level) override {
        Integer id = CurrentId();
        // Climbs from the current node to its ancestor at the wanted level. From level 3 with
        // Level 1 it takes two steps and then asks about the root.
        for (Integer l = LevelOf(id); l > Level && id != 0; --l) id = ParentOf(id);
        return HasLaterSibling(id);
    }
    Integer MemTableSetTreeNodeExpanded(Integer RecIndex, bool Value) override {
        // The id is taken through a bracketed read and kept, because the refilter below can change
        // which records are visible and thus their numbers.
        InstantReadEnter(RecIndex);
        const Integer id = CurrentId();
        InstantReadLeave();
        if (Value)
            FExpanded.insert(id);
        else
            FExpanded.erase(id);
        Refilter();
        // The result is a record number counted from 1, not an index; 0 means the node was not
        // found.
        return Locate(u"ID", id, TLocateOptions()) ? RecNo() : 0;
    }
    Integer MemTableTopRecord() override { return FTopRecord; }
    void MemTableSetTopRecord(Integer Value) override { FTopRecord = Value; }
    Integer MemTableFetchRecords(Integer Count) override {
        ++FetchCalls;
        FetchAsked += Count;
        return 0;
    }
    // The values a test gave for a field, as the table's own list of them; none for others.
    std::map<String, std::vector<String>> FieldValues;
    std::vector<String> FieldValueListAsked;
    TInterfacePtr<IMemTableDataFieldValueListEh> MemTableFieldValueList(const String& FieldName) override {
        FieldValueListAsked.push_back(FieldName);
        const auto found = FieldValues.find(FieldName);
        if (found == FieldValues.end()) return nullptr;
        auto* list = new TFieldValuesDoubleEh;
        for (const String& value : found->second) list->Values.Add(value);
        return TInterfacePtr<IMemTableDataFieldValueListEh>(list);
    }
    bool MemTableMoveRecords(const std::vector<TBookmark>& Bookmarks, Integer ToRecNo, Integer TreeLevel,
                             bool CheckOnly) override {
        // Checks and real moves are logged alike and no record is moved; AllowMoves decides the
        // answer for both.
        MoveCalls.push_back({Bookmarks, ToRecNo, TreeLevel, CheckOnly});
        return AllowMoves;
    }
    void RegisterEventReceiver(IMemTableEventReceiverEh* Receiver) override { Receivers.push_back(Receiver); }
    void UnregisterEventReceiver(IMemTableEventReceiverEh* Receiver) override { std::erase(Receivers, Receiver); }

    // An event as the table would send it, to every registered grid.
    void Notify(Integer RecIndex, TMemTableViewEventEh Event, Integer OldRecIndex = -1) {
        // Walks a copy of the list, so a receiver may register or unregister during its own call
        // without upsetting the loop.
        for (IMemTableEventReceiverEh* receiver : std::vector(Receivers))
            receiver->MTViewDataEvent(RecIndex, Event, OldRecIndex);
    }

protected:
    // Inserted and changed records are told before the dataset's own change notice.
    void InternalPost() override {
        const bool inserting = State() == dsInsert;
        TVirtualTable::InternalPost();
        const Integer index = Data()->RecordNo() - 1;
        Notify(index, inserting ? mtveRecordInsertedEh : mtveRecordChangedEh);
    }
    void InternalDelete() override {
        // The index is taken while the record still exists; the receivers hear of it after the
        // deletion.
        const Integer index = RecNo() - 1;
        TVirtualTable::InternalDelete();
        Notify(index, mtveRecordDeletedEh);
    }

private:
    Integer CurrentId() { return FieldByName(u"ID")->AsInteger(); }
    Integer ParentOf(Integer Id) const {
        for (const auto& node : FNodes)
            if (node.first == Id) return node.second;
        return 0;
    }
    Integer LevelOf(Integer Id) const {
        Integer level = 0;
        // Roots are level 1 and id 0 is level 0. With node 2 under root 1, the walk 2, 1, 0 gives
        // 2. Parent links must end at 0, or the loop would not finish.
        for (; Id != 0; Id = ParentOf(Id)) ++level;
        return level;
    }
    bool HasChildren(Integer Id) const {
        return std::any_of(FNodes.begin(), FNodes.end(), [Id](const auto& n) { return n.second == Id; });
    }
    bool HasLaterSibling(Integer Id) const {
        const Integer parent = ParentOf(Id);
        bool passed = false;
        for (const auto& node : FNodes) {
            // Sibling order is the order of the AddNode calls, so only nodes listed after Id
            // count.
            if (passed && node.second == parent) return true;
            if (node.first == Id) passed = true;
        }
        return false;
    }
    bool NodeShown(Integer Id) const {
        if (!FTreeList) return true;
        // The node's own expansion is not tested: a collapsed node stays visible while its
        // descendants disappear.
        for (Integer p = ParentOf(Id); p != 0; p = ParentOf(p))
            if (!NodeExpanded(p)) return false;
        return true;
    }
    void Refilter() {
        if (!FTreeList) return;
        // The expanded set is outside the table's knowledge, so the filter is switched off and on
        // to have it applied afresh.
        SetFiltered(false);
        SetFiltered(true);
    }

    std::vector<std::pair<Integer, Integer>> FNodes;
    std::set<Integer> FExpanded;
    bool FTreeList = false;
    Integer FTopRecord = 0;
    // Saved buffers of the reads under way, newest last; FRealActive has meaning only while this
    // is not empty.
    std::vector<std::vector<Byte>> FSavedActive;
    Integer FRealActive = -1;
};
