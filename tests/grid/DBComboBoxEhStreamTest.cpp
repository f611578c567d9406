// The data-aware combo box in a form stream: its own settings (list texts and keys, the
// drop-down box, the images) and its events, read back into another form of the class.

#include "grid/DBCtrlsEh.h"
#include "platform/rtl/Filer.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class TLookupForm : public TForm {
    QV_CLASS(TLookupForm, TForm)
    explicit TLookupForm(TComponent* AOwner) : TForm(AOwner) {
        SetName(u"Lookup");
        images = new TImageList(this);
        images->SetName(u"Flags");
        combo = new TDBComboBoxEh(this);
        combo->SetName(u"Country");
        combo->SetParent(this);
    }

    void CountryCloseUp(TObject*, bool) {}
    void CountryDropDown(TObject*) {}
    void CountryNotInList(TObject*, const String&, bool&) {}
    void CountryImage(TObject*, Integer, Integer&) {}

    TImageList* images;
    TDBComboBoxEh* combo;
};

const bool lookupMethods = PublishMethods(TLookupForm::StaticClass(), {
    PublishedMethod<TCloseUpEventEh>(u"CountryCloseUp", &TLookupForm::CountryCloseUp),
    PublishedMethod<TNotifyEvent>(u"CountryDropDown", &TLookupForm::CountryDropDown),
    PublishedMethod<TNotInListEventEh>(u"CountryNotInList", &TLookupForm::CountryNotInList),
    PublishedMethod<TListGetImageIndexEventEh>(u"CountryImage", &TLookupForm::CountryImage),
});

TEST(DBComboBoxEhStream, ItsOwnSettingsAndEventsRoundTrip) {
    TLookupForm written(nullptr);
    TDBComboBoxEh* combo = written.combo;
    combo->Items()->SetText(u"España\r\nFrancia\r\n");
    combo->KeyItems()->SetText(u"ES\r\nFR\r\n");
    combo->DropDownBox()->SetRows(12);
    combo->DropDownBox()->SetSizable(true);
    combo->DropDownBox()->SetAlign(daRight);
    combo->DropDownBox()->SetWidth(-1);
    combo->SetImages(written.images);
    combo->SetOnCloseUp(MethodOf<TCloseUpEventEh>(&written, u"CountryCloseUp"));
    combo->SetOnDropDown(MethodOf<TNotifyEvent>(&written, u"CountryDropDown"));
    combo->SetOnNotInList(MethodOf<TNotInListEventEh>(&written, u"CountryNotInList"));
    combo->SetOnGetItemImageIndex(MethodOf<TListGetImageIndexEventEh>(&written, u"CountryImage"));
    TMemoryStream stream;
    WriteComponentToStream(stream, &written);

    TLookupForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    TDBComboBoxEh* back = read.combo;
    EXPECT_EQ(back->Items()->Text(), combo->Items()->Text());
    EXPECT_EQ(back->KeyItems()->Text(), combo->KeyItems()->Text());
    EXPECT_EQ(back->DropDownBox()->Rows(), 12);
    EXPECT_TRUE(back->DropDownBox()->Sizable());
    EXPECT_EQ(back->DropDownBox()->Align(), daRight);
    EXPECT_EQ(back->DropDownBox()->Width(), -1);
    EXPECT_EQ(back->Images(), read.images);
    EXPECT_EQ(MethodOfEvent(back->OnCloseUp()), (TMethod{&read, u"CountryCloseUp"}));
    EXPECT_EQ(MethodOfEvent(back->OnDropDown()), (TMethod{&read, u"CountryDropDown"}));
    EXPECT_EQ(MethodOfEvent(back->OnNotInList()), (TMethod{&read, u"CountryNotInList"}));
    EXPECT_EQ(MethodOfEvent(back->OnGetItemImageIndex()), (TMethod{&read, u"CountryImage"}));
}

}  // namespace
