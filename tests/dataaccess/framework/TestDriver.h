/*
 * Stands in for a real driver without any server behind it, so that framework behaviour can be
 * driven step by step. A test puts integers into Rows and opens the record set; each fetch then
 * copies a block of them into cached items and moves the cursor state kept by the command, and
 * that state decides whether a further fetch is tried. Faults are chosen beforehand through the
 * public Fail members, and the public counters show afterwards how often the framework called in.
 */
#pragma once
// A small in-memory driver built on the server contract: a connection whose connects can be
// made to fail, a transaction that records its calls, a command with a settable cursor state,
// and a record set that serves integer rows from a vector in blocks of FetchRows.
#include "dataaccess/framework/CRAccess.h"

#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class TTestTransaction : public TCRTransaction {
    QV_CLASS(TTestTransaction, TCRTransaction)

    TTestTransaction() = default;
    // The check comes before the flag is set, so a start refused by it leaves the state as it was.
    // Commit and Rollback check first in the same way, and both just clear the flag.
    void StartTransaction() override {
        CheckInactive();
        FActive = true;
    }
    void Commit() override {
        CheckActive();
        FActive = false;
    }
    void Rollback() override {
        CheckActive();
        FActive = false;
    }
    // The name is recorded whether or not the transaction is active, and no savepoint is made.
    void Savepoint(const String& Name) override { Savepoints.push_back(Name); }

    std::vector<String> Savepoints;
};

class TTestConnection : public TCRConnection {
    QV_CLASS(TTestConnection, TCRConnection)

    TTestConnection() = default;

    TClass GetTransactionClass() override { return TTestTransaction::StaticClass(); }
    // Attempts are counted before the failure is decided. With FailConnects at 2, the first two
    // calls throw, the third connects, and ConnectCalls is then 3.
    void Connect(const String& ConnectString) override {
        ++ConnectCalls;
        if (FailConnects > 0) {
            --FailConnects;
            throw Exception(u"server unreachable");
        }
        FConnected = true;
        TCRConnection::Connect(ConnectString);
    }
    // The flag is cleared before the error is thrown, so the connection counts as closed even when
    // FailDisconnect makes the call fail.
    void Disconnect() override {
        ++DisconnectCalls;
        FConnected = false;
        if (FailDisconnect) throw Exception(u"socket closed");
    }
    void AssignConnect(TCRConnection* Source) override {
        FConnected = Source->GetConnected();
        FNativeConnection = false;
    }
    bool CheckIsValid() override { return FConnected; }
    String GetServerVersion() override { return u"1.0"; }
    String GetServerVersionFull() override { return u"Test server 1.0"; }
    String GetClientVersion() override { return u"1.0"; }
    void Enlist(TMTSTransaction*) override {
        // A refused enlist throws before the counter moves, so Enlisted holds successful enlists
        // less the calls of UnEnlist.
        if (FailEnlist) throw Exception(u"enlist refused");
        ++Enlisted;
    }
    void UnEnlist(TMTSTransaction*) override { --Enlisted; }

    Integer ConnectCalls = 0;
    Integer DisconnectCalls = 0;
    // The number of connects still to fail, used up one by one, while the two flags below keep
    // failing calls until a test clears them.
    Integer FailConnects = 0;
    bool FailDisconnect = false;
    bool FailEnlist = false;
    Integer Enlisted = 0;
};

class TTestCommand : public TCRCommand {
    QV_CLASS(TTestCommand, TCRCommand)

    TTestCommand() = default;

    TClass GetParserClass() override { return TSQLParser::StaticClass(); }
    // This depends on the order of the TCursorState values: csPrepared and whatever is declared
    // after it count as prepared.
    bool GetPrepared() override { return FState >= csPrepared; }
    // The argument is ignored. A failing execution is counted too, and it leaves the cursor state
    // unchanged.
    void Execute(Integer) override {
        ++Executions;
        if (FailExecute) throw Exception(u"execute failed");
        FState = csExecuted;
    }
    TCursorState GetCursorState() override { return FState; }
    void SetCursorState(TCursorState Value) override { FState = Value; }
    String CreateProcCall(const String& Name, bool, bool) override { return u"CALL " + Name; }
    void SetExecuting(bool Value) { FExecuting = Value; }

    TCursorState FState = csInactive;
    bool FailExecute = false;
    Integer Executions = 0;
};

class TTestRecordSet : public TCRRecordSet {
    QV_CLASS(TTestRecordSet, TCRRecordSet)

    TTestRecordSet() = default;
    // Closing happens here because the overrides of this class can still be reached; from a base
    // destructor, virtual calls no longer arrive at them.
    ~TTestRecordSet() override { Close(); }

    void CreateCommand() override { AttachCommand(new TTestCommand); }
    // The cast relies on CreateCommand having attached a TTestCommand.
    TTestCommand* Cmd() { return static_cast<TTestCommand*>(GetCommand()); }
    bool CanFetchBack() override { return FetchBack; }

    // Serves the next block of Rows (or, fetching backward, the block before the window).
    bool FetchRows(bool backwards) override {
        // Calls that return false are counted as well.
        ++FetchCalls;
        const TCursorState state = Cmd()->GetCursorState();
        if (state == csInactive || state == csFetched) return false;
        bool cancel = false;
        NotifyBeforeFetch(cancel);
        // A block size of zero or less is taken as one row, so a successful fetch always moves on.
        const Integer block = FFetchRows > 0 ? FFetchRows : 1;
        Integer from, to;
        if (backwards) {
            if (FWindowStart <= 0) return false;
            to = FWindowStart;
            // With the window at row 4 and blocks of 3, rows 1 to 3 are served. From row 1 the
            // start would be -2, so it is held at 0 and the block is shorter.
            from = std::max(0, to - block);
        } else {
            from = FNext;
            if (from >= static_cast<Integer>(Rows.size())) {
                Cmd()->SetCursorState(csFetched);
                return false;
            }
            // Five rows in blocks of two are served as 0 to 1, 2 to 3 and then row 4 alone.
            to = std::min(static_cast<Integer>(Rows.size()), from + block);
        }
        // In these two modes the cache holds just the latest block; otherwise blocks pile up
        // behind each other.
        if (FUniDirectional || FetchBack) DropItems();
        for (Integer i = from; i < to; ++i) AppendRow(Rows[static_cast<std::size_t>(i)]);
        FWindowStart = from;
        if (!backwards) FNext = to;
        // With FetchBack the state stays csFetching after the last block, because csFetched would
        // make the check at the top refuse a backward fetch.
        if (FNext >= static_cast<Integer>(Rows.size()) && !FetchBack) Cmd()->SetCursorState(csFetched);
        else Cmd()->SetCursorState(csFetching);
        NotifyAfterFetch();
        return true;
    }

    // The value of the current record.
    Integer Current() {
        void* buf = nullptr;
        AllocRecBuf(buf);
        auto release = Finally([&] { FreeRecBuf(buf); });
        GetRecord(buf);
        Variant v;
        GetFieldAsVariant(1, buf, v);
        return v.AsInteger();
    }
    // Values of the items the cache holds, in list order.
    std::vector<Integer> Held() {
        std::vector<Integer> values;
        for (PItemHeader item = FirstItem(); item; item = item->Next) {
            Integer v;
            // The record's one field is a four-byte integer at its start, so the value is copied
            // from there without needing an aligned pointer.
            std::memcpy(&v, TBlockManager::GetRecordPtr(item), sizeof v);
            values.push_back(v);
        }
        return values;
    }

    std::vector<Integer> Rows;
    bool FetchBack = false;
    Integer FetchCalls = 0;
    Integer InitFieldsCalls = 0;

protected:
    // Describes one field, number 1, whose size of 4 must match the integer that Held copies out.
    void InternalInitFields() override {
        ++InitFieldsCalls;
        auto* field = new TCRFieldDesc;
        field->SetName(u"ID");
        field->SetActualName(u"ID");
        field->SetDataType(dcInt32);
        field->SetSize(4);
        field->SetFieldNo(1);
        FFields.Add(field);
    }
    // Both positions go back to the start, so the next open serves Rows from its first element.
    void InternalClose() override {
        FNext = 0;
        FWindowStart = 0;
    }

private:
    void AppendRow(Integer value) {
        void* buf = nullptr;
        AllocRecBuf(buf);
        auto release = Finally([&] { FreeRecBuf(buf); });
        InitRecord(buf);
        PutFieldAsVariant(1, buf, Variant(value));
        PItemHeader item = AppendItem();
        FBlockMan.PutRecord(item, buf);
        ++FRecordCount;
    }
    void DropItems() {
        PItemHeader item = FFirstItem;
        while (item) {
            // The link has to be read before the item is freed.
            PItemHeader next = item->Next;
            FBlockMan.FreeItem(item);
            item = next;
        }
        // The current item is cleared as well, since it pointed into the freed list.
        FFirstItem = FLastItem = FCurrentItem = nullptr;
        FRecordCount = 0;
    }

    // Index in Rows of the next row to fetch forward.
    Integer FNext = 0;
    // Index in Rows of the first row of the latest block.
    Integer FWindowStart = 0;
};

// The text of a failed assertion for an unknown property code starts with the code.
#define EXPECT_UNKNOWN_PROP(call, code)                                                      \
    do {                                                                                     \
        try {                                                                                \
            call;                                                                            \
            ADD_FAILURE() << "code " << (code) << " was accepted";                           \
        } catch (const EAssertionFailed& e) {                                                \
            const String text = e.Message();                                                 \
            const String expected = IntToStr(Integer(code)) + u" (";                         \
            EXPECT_EQ(text.substr(0, expected.size()), expected) << e.what();                \
        }                                                                                    \
    } while (0)
