/*
 * Gives each test a fresh form that owns the table, its fields, the data source and a plain edit,
 * so freeing the form in TearDown releases them together. The fields are attached before the table
 * opens, and the two records are posted before the cursor returns to the first. Input helpers
 * inject keys or mouse events and then pump the messages, so an assertion on the next line sees
 * their effect. ClientPixels takes a picture of a control and answers questions about its colours.
 */
#pragma once
// A form over a real in-memory table for the data-aware controls' tests: string (required),
// integer, formatted float, Boolean, date and a read-only string field, with two records.

#include "grid/DBCtrlsEh.h"

#include "dataaccess/core/VirtualTable.h"
#include "platform/ui/Forms.h"
#include "platform/win/Input.h"
#include "platform/win/Timers.h"

#include <gtest/gtest.h>

#include <string>

class DataControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseTestClock(5000);
        form = new TForm(nullptr);
        form->SetBorderStyle(bsNone);
        form->SetBounds(100, 100, 500, 300);
        table = new TVirtualTable(form);
        AddField(new TStringField(form), u"NAME", 20)->SetRequired(true);
        AddField(new TIntegerField(form), u"QTY");
        auto* price = static_cast<TFloatField*>(AddField(new TFloatField(form), u"PRICE"));
        price->SetDisplayFormat(u"0.00 'EUR'");
        price->SetEditFormat(u"0.##");
        AddField(new TBooleanField(form), u"PAID");
        AddField(new TDateField(form), u"DUE");
        AddField(new TStringField(form), u"CODE", 5)->SetReadOnly(true);
        AddField(new TStringField(form), u"FLAG", 3);
        table->Open();
        AddRecord(u"uno", 7, 2.5, true, u"Y");
        AddRecord(u"dos", 12, 10, false, u"n");
        table->First();
        source = new TDataSource(form);
        source->SetDataSet(table);
        other = new TEdit(form);
        other->SetBounds(0, 250, 100, 21);
        other->SetParent(form);
    }
    void TearDown() override {
        // The handler set by CatchErrors captures this fixture, so it is dropped before the form
        // goes; an error raised later would otherwise write into a finished test.
        Application->SetOnException(nullptr);
        form->Free();
        ResetWindowSystem();
        UseSystemClock();
    }
    // Returns the same pointer it was given, so a setter can be chained on the call. A size of 0
    // leaves the field's own default size.
    TField* AddField(TField* f, const String& name, Integer size = 0) {
        f->SetFieldName(name);
        if (size) f->SetSize(size);
        f->SetDataSet(table);
        return f;
    }
    void AddRecord(const String& name, Integer qty, Double price, bool paid, const String& flag) {
        table->Append();
        table->FieldByName(u"NAME")->SetAsString(name);
        table->FieldByName(u"QTY")->SetAsInteger(qty);
        table->FieldByName(u"PRICE")->SetAsFloat(price);
        table->FieldByName(u"PAID")->SetAsBoolean(paid);
        table->FieldByName(u"DUE")->SetAsDateTime(45000);
        table->FieldByName(u"FLAG")->SetAsString(flag);
        table->Post();
    }
    void Show() {
        form->Show();
        Pump();
    }
    void Pump() { Application->ProcessMessages(); }
    void Key(WORD vk) {
        InjectKeyStroke(vk);
        Pump();
    }
    void Type(const char* text) {
        // Virtual key codes of letters equal their uppercase ASCII codes, so 'a' is sent as 'A';
        // the raw 0x61 would be a numeric keypad key. No Shift is held, so the text still arrives
        // in lower case. Digits pass unchanged.
        for (const char* c = text; *c; ++c) Key(static_cast<WORD>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c));
    }
    void Chord(WORD modifier, WORD vk) {
        InjectKey(modifier, true);
        InjectKeyStroke(vk);
        InjectKey(modifier, false);
        Pump();
    }
    void Click(TControl* c, Integer x, Integer y) {
        TPoint p = c->ClientToScreen({x, y});
        InjectMouseMove(p);
        InjectMouseButton(VK_LBUTTON, true, p);
        InjectMouseButton(VK_LBUTTON, false, p);
        Pump();
    }
    // Application errors as the user would see them.
    void CatchErrors() {
        Application->SetOnException([this](TObject*, const std::exception& e) {
            auto* known = dynamic_cast<const Exception*>(&e);
            errors.push_back(known ? known->Message() : String(u"?"));
        });
    }

    TForm* form = nullptr;
    TVirtualTable* table = nullptr;
    TDataSource* source = nullptr;
    TEdit* other = nullptr;
    std::vector<String> errors;
};

// The window's client pixels (the frame left out).
struct ClientPixels {
    explicit ClientPixels(TWinControl* c);
    ~ClientPixels();
    COLORREF At(Integer x, Integer y) const;
    // The leftmost and rightmost columns holding a pixel of that colour, -1 when none.
    std::pair<Integer, Integer> ColumnsOf(COLORREF color, Integer right = 1 << 20) const;
    bool Any(COLORREF color) const { return ColumnsOf(color).first >= 0; }
    // The size is that of the client area; dx and dy are where that area starts inside the
    // captured bitmap.
    Integer width = 0, height = 0, dx = 0, dy = 0;
    HBITMAP bitmap = nullptr;
    HDC dc = nullptr;
    HGDIOBJ old = nullptr;
};

std::string DBCtrlsUtf8(const String& s);
