// The data-aware combo box in a form stream: its own settings (list texts and keys, the
// drop-down box, the images) and its events, read back into another form of the class; and
// the settings it shares with the data-aware edit (binding, buttons, mask, recently used
// texts and their events), and those of the data-aware check box.

#include "grid/DBCtrlsEh.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/CodePage.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A form whose constructor makes the same named components every time. The tests fill one
// instance, stream it and read it into a second one, whose own components then receive the
// settings, so the two can be compared member by member.
class TLookupForm : public TForm {
    QV_CLASS(TLookupForm, TForm)
    explicit TLookupForm(TComponent* AOwner) : TForm(AOwner) {
        // The names matter: a reference from one component to another, such as the combo's images,
        // is stored in the stream by name.
        SetName(u"Lookup");
        images = new TImageList(this);
        images->SetName(u"Flags");
        combo = new TDBComboBoxEh(this);
        combo->SetName(u"Country");
        combo->SetParent(this);
    }

    // The handlers do nothing because no event is fired here; the tests only look at which method
    // an event points to. Their parameters must still fit the event types they are published under
    // below.
    void CountryCloseUp(TObject*, bool) {}
    void CountryDropDown(TObject*) {}
    void CountryNotInList(TObject*, const String&, bool&) {}
    void CountryImage(TObject*, Integer, Integer&) {}

    // Both components were created with the form as owner, which frees them; these pointers are
    // only for reaching them.
    TImageList* images;
    TDBComboBoxEh* combo;
};

// Runs during static initialisation, so the handlers can be looked up by name before the first
// test starts. The constant is there just to carry the call. A handler added to the form has to be
// listed here too, or a stream cannot refer to it.
const bool lookupMethods = PublishMethods(TLookupForm::StaticClass(), {
    PublishedMethod<TCloseUpEventEh>(u"CountryCloseUp", &TLookupForm::CountryCloseUp),
    PublishedMethod<TNotifyEvent>(u"CountryDropDown", &TLookupForm::CountryDropDown),
    PublishedMethod<TNotInListEventEh>(u"CountryNotInList", &TLookupForm::CountryNotInList),
    PublishedMethod<TListGetImageIndexEventEh>(u"CountryImage", &TLookupForm::CountryImage),
});

TEST(DBComboBoxEhStream, ItsOwnSettingsAndEventsRoundTrip) {
    // The form lives on the stack and has no owner, so it goes away, with its components, at the
    // end of the test.
    TLookupForm written(nullptr);
    TDBComboBoxEh* combo = written.combo;
    // The "ñ" makes the list depend on texts outside ASCII surviving the stream as well.
    combo->Items()->SetText(u"España\r\nFrancia\r\n");
    combo->KeyItems()->SetText(u"ES\r\nFR\r\n");
    combo->DropDownBox()->SetRows(12);
    combo->DropDownBox()->SetSizable(true);
    combo->DropDownBox()->SetAlign(daRight);
    combo->DropDownBox()->SetWidth(-1);
    combo->SetImages(written.images);
    // The event is built from the object and the published name, so the writer can turn it back
    // into a name to store.
    combo->SetOnCloseUp(MethodOf<TCloseUpEventEh>(&written, u"CountryCloseUp"));
    combo->SetOnDropDown(MethodOf<TNotifyEvent>(&written, u"CountryDropDown"));
    combo->SetOnNotInList(MethodOf<TNotInListEventEh>(&written, u"CountryNotInList"));
    combo->SetOnGetItemImageIndex(MethodOf<TListGetImageIndexEventEh>(&written, u"CountryImage"));
    TMemoryStream stream;
    WriteComponentToStream(stream, &written);

    TLookupForm read(nullptr);
    // Writing leaves the position at the end of the stream, so it has to go back to the start
    // before reading.
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    TDBComboBoxEh* back = read.combo;
    EXPECT_EQ(back->Items()->Text(), combo->Items()->Text());
    EXPECT_EQ(back->KeyItems()->Text(), combo->KeyItems()->Text());
    EXPECT_EQ(back->DropDownBox()->Rows(), 12);
    EXPECT_TRUE(back->DropDownBox()->Sizable());
    EXPECT_EQ(back->DropDownBox()->Align(), daRight);
    EXPECT_EQ(back->DropDownBox()->Width(), -1);
    // The reference must lead to the reading form's own image list. Pointing at the list of the
    // form that was written would leave it dangling once that form is gone.
    EXPECT_EQ(back->Images(), read.images);
    // MethodOfEvent takes the event apart into object and name. Comparing both shows that the
    // handler was bound to the new form and not to the written one.
    EXPECT_EQ(MethodOfEvent(back->OnCloseUp()), (TMethod{&read, u"CountryCloseUp"}));
    EXPECT_EQ(MethodOfEvent(back->OnDropDown()), (TMethod{&read, u"CountryDropDown"}));
    EXPECT_EQ(MethodOfEvent(back->OnNotInList()), (TMethod{&read, u"CountryNotInList"}));
    EXPECT_EQ(MethodOfEvent(back->OnGetItemImageIndex()), (TMethod{&read, u"CountryImage"}));
}

// A form of bound and unbound editors, with the handlers and components they may refer to.
class TEditorsForm : public TForm {
    // Both check boxes start out alike and unbound; it is the test that ties "Paid" to a field.
    // The data source never gets a data set, so a binding here is just a reference and a field
    // name.
    QV_CLASS(TEditorsForm, TForm)
    explicit TEditorsForm(TComponent* AOwner) : TForm(AOwner) {
        SetName(u"Editors");
        source = new TDataSource(this);
        source->SetName(u"Orders");
        menu = new TPopupMenu(this);
        menu->SetName(u"Choices");
        combo = new TDBComboBoxEh(this);
        combo->SetName(u"Customer");
        combo->SetParent(this);
        free = new TDBCheckBoxEh(this);
        free->SetName(u"Urgent");
        free->SetParent(this);
        bound = new TDBCheckBoxEh(this);
        bound->SetName(u"Paid");
        bound->SetParent(this);
    }

    // Empty for the same reason as in TLookupForm: only the identity of each method is compared.
    void ButtonClick(TObject*, bool&) {}
    void ButtonDown(TObject*, bool, bool&, bool&) {}
    void RequiredState(TObject*, bool&) {}
    void ImageIndex(TObject*, Integer&) {}
    void UpdateData(TObject*, bool&) {}

    // All of these belong to the form, which frees them. Inside the class, free names the check
    // box and hides the C function of that name.
    TDataSource* source;
    TPopupMenu* menu;
    TDBComboBoxEh* combo;
    TDBCheckBoxEh* free;
    TDBCheckBoxEh* bound;
};

// Registers this form's handlers under the event types they serve. One method can serve several
// events: ButtonClick is used below both by the combo itself and by its extra button.
const bool editorsMethods = PublishMethods(TEditorsForm::StaticClass(), {
    PublishedMethod<TButtonClickEventEh>(u"ButtonClick", &TEditorsForm::ButtonClick),
    PublishedMethod<TButtonDownEventEh>(u"ButtonDown", &TEditorsForm::ButtonDown),
    PublishedMethod<TOnCheckDrawRequiredStateEventEh>(u"RequiredState", &TEditorsForm::RequiredState),
    PublishedMethod<TGetImageIndexEventEh>(u"ImageIndex", &TEditorsForm::ImageIndex),
    PublishedMethod<TUpdateDataEventEh>(u"UpdateData", &TEditorsForm::UpdateData),
});

TEST(DBComboBoxEhStream, TheDataAwareEditsSettingsButtonsAndRecentTextsRoundTrip) {
    TEditorsForm written(nullptr);
    TDBComboBoxEh* combo = written.combo;
    // The reader can resolve the source by its name, "Orders". The field name must be kept even
    // though there is no data set in which to find it.
    combo->SetDataSource(written.source);
    combo->SetDataField(u"CUSTOMER");
    combo->SetAlignment(taRightJustify);
    combo->SetAlwaysShowBorder(true);
    combo->SetEditMask(u"999;0;_");
    combo->SetFlat(true);
    combo->SetHighlightRequired(true);
    combo->SetReadOnly(true);
    combo->SetShowHint(true);
    combo->SetTooltips(true);
    combo->SetWordWrap(true);
    // EditButton is the combo's built-in button, a part that is always there, whereas EditButtons
    // is a collection that starts out empty and whose items the stream has to create again.
    combo->EditButton()->SetStyle(ebsEllipsisEh);
    combo->EditButton()->SetWidth(20);
    combo->EditButton()->SetShortCut(VK_F4);
    combo->EditButton()->SetHint(u"Elegir");
    // Add returns the collection's general item type, hence the cast. The collection keeps the
    // item, so the test does not free it.
    auto* extra = static_cast<TEditButtonEh*>(combo->EditButtons()->Add());
    extra->SetStyle(ebsPlusEh);
    extra->SetHint(u"Otro");
    extra->SetNumGlyphs(2);
    extra->SetEnabled(false);
    // A reference from inside a collection item to a component of the form, so the reader has to
    // resolve names at this depth as well.
    extra->SetDropdownMenu(written.menu);
    extra->SetOnClick(MethodOf<TButtonClickEventEh>(&written, u"ButtonClick"));
    combo->MRUList()->SetActive(true);
    combo->MRUList()->SetAutoAdd(false);
    combo->MRUList()->SetCaseSensitive(true);
    combo->MRUList()->Items()->SetText(u"uno\r\ndos\r\n");
    combo->MRUList()->SetLimit(5);
    combo->MRUList()->SetRows(3);
    combo->SetOnButtonClick(MethodOf<TButtonClickEventEh>(&written, u"ButtonClick"));
    combo->SetOnButtonDown(MethodOf<TButtonDownEventEh>(&written, u"ButtonDown"));
    combo->SetOnCheckDrawRequiredState(MethodOf<TOnCheckDrawRequiredStateEventEh>(&written, u"RequiredState"));
    combo->SetOnGetImageIndex(MethodOf<TGetImageIndexEventEh>(&written, u"ImageIndex"));
    combo->SetOnUpdateData(MethodOf<TUpdateDataEventEh>(&written, u"UpdateData"));
    TMemoryStream stream;
    WriteComponentToStream(stream, &written);

    TEditorsForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    TDBComboBoxEh* back = read.combo;
    EXPECT_EQ(back->DataSource(), read.source);
    EXPECT_EQ(back->DataField(), u"CUSTOMER");
    // Apart from the value, the alignment must still count as set explicitly after reading; the
    // same is checked for the mask below.
    EXPECT_TRUE(back->IsAlignmentStored());
    EXPECT_EQ(back->Alignment(), taRightJustify);
    EXPECT_TRUE(back->AlwaysShowBorder());
    EXPECT_TRUE(back->IsEditMaskStored());
    EXPECT_EQ(back->EditMask(), u"999;0;_");
    EXPECT_TRUE(back->Flat());
    EXPECT_TRUE(back->HighlightRequired());
    EXPECT_TRUE(back->ReadOnly());
    EXPECT_TRUE(back->ShowHint());
    EXPECT_TRUE(back->Tooltips());
    EXPECT_TRUE(back->WordWrap());
    EXPECT_EQ(back->EditButton()->Style(), ebsEllipsisEh);
    EXPECT_EQ(back->EditButton()->Width(), 20);
    EXPECT_EQ(back->EditButton()->ShortCut(), VK_F4);
    EXPECT_EQ(back->EditButton()->Hint(), u"Elegir");
    // Visible is not set by the test, so this checks that loading the other settings leaves the
    // button shown.
    EXPECT_TRUE(back->EditButton()->Visible());
    // An assertion and not an expectation, because Items(0) is used next and needs the item to
    // exist. Exactly one also rules out that reading adds the button twice.
    ASSERT_EQ(back->EditButtons()->Count(), 1);
    TEditButtonEh* backExtra = back->EditButtons()->Items(0);
    EXPECT_EQ(backExtra->Style(), ebsPlusEh);
    EXPECT_EQ(backExtra->Hint(), u"Otro");
    EXPECT_EQ(backExtra->NumGlyphs(), 2);
    EXPECT_FALSE(backExtra->Enabled());
    EXPECT_EQ(backExtra->DropdownMenu(), read.menu);
    // The handler of a collection item must be bound to the reading form, just like the combo's
    // own handlers.
    EXPECT_EQ(MethodOfEvent(backExtra->OnClick()), (TMethod{&read, u"ButtonClick"}));
    EXPECT_TRUE(back->MRUList()->Active());
    EXPECT_FALSE(back->MRUList()->AutoAdd());
    EXPECT_TRUE(back->MRUList()->CaseSensitive());
    EXPECT_EQ(back->MRUList()->Items()->Text(), u"uno\r\ndos\r\n");
    EXPECT_EQ(back->MRUList()->Limit(), 5);
    EXPECT_EQ(back->MRUList()->Rows(), 3);
    EXPECT_EQ(MethodOfEvent(back->OnButtonClick()), (TMethod{&read, u"ButtonClick"}));
    EXPECT_EQ(MethodOfEvent(back->OnButtonDown()), (TMethod{&read, u"ButtonDown"}));
    EXPECT_EQ(MethodOfEvent(back->OnCheckDrawRequiredState()), (TMethod{&read, u"RequiredState"}));
    EXPECT_EQ(MethodOfEvent(back->OnGetImageIndex()), (TMethod{&read, u"ImageIndex"}));
    EXPECT_EQ(MethodOfEvent(back->OnUpdateData()), (TMethod{&read, u"UpdateData"}));
}

// A box without a field keeps its state in the form; a bound one takes it from the field.
TEST(DBCheckBoxEhStream, ItsSettingsAndAnUnboundStateRoundTrip) {
    TEditorsForm written(nullptr);
    TDBCheckBoxEh* free = written.free;
    free->SetAlignment(taLeftJustify);
    free->SetAllowGrayed(true);
    free->SetAlwaysShowBorder(true);
    free->SetCaption(u"Urgente");
    free->SetFlat(true);
    free->SetValueChecked(u"S;Y");
    free->SetValueUnchecked(u"N");
    // Grayed differs from the unchecked state of a new box, so finding it after reading proves
    // that the state itself was in the stream.
    free->SetState(cbGrayed);
    free->SetOnUpdateData(MethodOf<TUpdateDataEventEh>(&written, u"UpdateData"));
    // The second box goes into the same stream, so a single round trip covers both the state that
    // is kept and the one that is not.
    TDBCheckBoxEh* bound = written.bound;
    bound->SetDataSource(written.source);
    bound->SetDataField(u"PAID");
    bound->SetReadOnly(true);
    TMemoryStream stream;
    WriteComponentToStream(stream, &written);

    TEditorsForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    EXPECT_EQ(read.free->Alignment(), taLeftJustify);
    EXPECT_TRUE(read.free->AllowGrayed());
    EXPECT_TRUE(read.free->AlwaysShowBorder());
    EXPECT_EQ(read.free->Caption(), u"Urgente");
    EXPECT_TRUE(read.free->Flat());
    EXPECT_EQ(read.free->ValueChecked(), u"S;Y");
    EXPECT_EQ(read.free->ValueUnchecked(), u"N");
    EXPECT_EQ(read.free->State(), cbGrayed);
    EXPECT_EQ(MethodOfEvent(read.free->OnUpdateData()), (TMethod{&read, u"UpdateData"}));
    EXPECT_EQ(read.bound->DataSource(), read.source);
    EXPECT_EQ(read.bound->DataField(), u"PAID");
    EXPECT_TRUE(read.bound->ReadOnly());
    // The source has no data set, so the box has no field value to show and reads as unchecked.
    // Being bound, it must also report that its state does not belong in the form.
    EXPECT_EQ(read.bound->State(), cbUnchecked);
    EXPECT_FALSE(read.bound->IsStateStored());
}

// Either list of texts may be empty (an empty list matches no text, "N;" matches an empty
// one); the form brings back exactly what was set, the defaults included.
TEST(DBCheckBoxEhStream, EmptyAndDefaultValueListsRoundTrip) {
    struct Case {
        const char16_t* checked;
        const char16_t* unchecked;
    };
    // The cases pair an empty list on either side, on both, a list holding just the empty text,
    // the defaults and ordinary texts. An empty list is the delicate one: if the writer left it
    // out, the reading form would keep its default, so "" would come back as "True" or "False".
    for (const Case c : {Case{u"", u"False"}, Case{u"True", u""}, Case{u"", u""}, Case{u"S;", u""},
                         Case{u"True", u"False"}, Case{u"S", u"N"}}) {
        SCOPED_TRACE(StringToUtf8(String(c.checked) + u" / " + c.unchecked));
        // New forms for each case, so nothing left from the previous pair can hide a list that was
        // not stored.
        TEditorsForm written(nullptr);
        written.free->SetValueChecked(c.checked);
        written.free->SetValueUnchecked(c.unchecked);
        TMemoryStream stream;
        WriteComponentToStream(stream, &written);

        TEditorsForm read(nullptr);
        stream.SetPosition(0);
        ReadComponentFromStream(stream, &read);
        EXPECT_EQ(read.free->ValueChecked(), c.checked);
        EXPECT_EQ(read.free->ValueUnchecked(), c.unchecked);
    }
}

// The default lists are left out of the form: a box at its defaults takes no more room than
// one whose lists were set to those same texts again.
TEST(DBCheckBoxEhStream, DefaultValueListsAreNotStored) {
    // Gives the number of bytes a form takes with these lists. A null pointer leaves the list
    // untouched, while an empty text sets it to empty. The rest of the form is the same in every
    // call, so a difference in size can come only from the lists.
    auto size = [](const char16_t* Checked, const char16_t* Unchecked) {
        TEditorsForm written(nullptr);
        if (Checked) written.free->SetValueChecked(Checked);
        if (Unchecked) written.free->SetValueUnchecked(Unchecked);
        TMemoryStream stream;
        WriteComponentToStream(stream, &written);
        return stream.Size();
    };
    const auto plain = size(nullptr, nullptr);
    // Setting a list to its default text must leave no trace, as the comparison is with the value
    // and not with whether the setter was called.
    EXPECT_EQ(size(u"True", u"False"), plain);
    // An empty list is not the default, so it has to be written out and the stream must grow; this
    // holds for each of the two lists by itself.
    EXPECT_GT(size(u"", u"False"), plain);
    EXPECT_GT(size(u"True", u""), plain);
}

}  // namespace
