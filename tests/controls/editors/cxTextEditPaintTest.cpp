// What a text editor shows: a right-aligned text unfocused and left-aligned while typed, a
// password as stars, a selection highlighted; compared with reference pictures.

#include "controls/editors/cxTextEdit.h"
#include "tests/controls/editors/TextEditTestSupport.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

namespace {

class cxTextEditPaintTest : public TTextEditFormTest {};

TEST_F(cxTextEditPaintTest, AlignmentPasswordAndSelection) {
    form->SetBounds(100, 100, 220, 130);
    // The pointer rests beside the editors (whatever an earlier test left it over), so none
    // of them is drawn hot.
    const TPoint aside{100 + 215, 100 + 30};
    InjectMouseMove(aside);
    auto* resting = AddEdit(5);
    auto* typing = AddEdit(35);
    auto* password = AddEdit(65);
    auto* selected = AddEdit(95);
    for (TcxTextEdit* edit : {resting, typing}) edit->Properties()->Alignment()->SetHorz(taRightJustify);
    password->Properties()->SetEchoMode(eemPassword);
    selected->Properties()->SetHideSelection(false);
    resting->SetText(u"1234");
    password->SetText(u"secret");
    selected->SetText(u"highlight");
    ShowForm();
    selected->SetSelection(2, 5);
    Focus(typing);
    Type(u"5678");
    InjectMouseMove(aside);
    Tick(1000);
    for (TcxTextEdit* edit : {resting, typing, password, selected}) edit->Repaint();
    Pump();
    EXPECT_TRUE(typing->Focused());
    for (TcxTextEdit* edit : {resting, typing, password, selected})
        EXPECT_FALSE(edit->ViewInfo()->ContainerState.Contains(csHotTrack));
    EXPECT_EQ(password->Text(), u"secret");
    EXPECT_EQ(selected->SelText(), u"ghlig");

    HBITMAP image = CaptureWindow(form->Handle());
    EXPECT_TRUE(MatchesReference(image, "controls/editors/references/text-edit-states.png"));
    DeleteObject(image);
}

}  // namespace
