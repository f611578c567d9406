// The button editor: its starting ellipsis button, the click key pressing the default button,
// the buttons a form stream gives (none, two, and a later empty stream that keeps them), the
// published settings and style values, the spelling answer, and the unit's registrations with
// the extended editors' texts.

#include "controls/editors/cxButtonEdit.h"
#include "controls/editors/cxEditConsts.h"
#include "controls/editors/cxExtEditConsts.h"
#include "controls/core/dxCore.h"
#include "tests/controls/editors/TextEditTestSupport.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/TypeInfo.h"
#include "tests/controls/editors/FormStreamBytes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Holds button-editor properties with no editor around them. The tests use it to send such
// properties through a stream on their own, and to share one properties object with an editor as
// its repository item. Its constructor calls CreateProperties in its own body, where a virtual
// call already reaches this class's overrides; the same call from the base constructor would not.
class TButtonItem : public TcxEditRepositoryItem {
    QV_CLASS(TButtonItem, TcxEditRepositoryItem)
    explicit TButtonItem(TComponent* AOwner) : TcxEditRepositoryItem(AOwner) { CreateProperties(); }
    // The casts of Properties() to TcxButtonEditProperties further down rest on this answer.
    TClass GetEditPropertiesClass() override { return TcxButtonEditProperties::StaticClass(); }
};

// The kinds and captions of an editor's buttons, in order.
std::vector<std::pair<TcxEditButtonKind, String>> ButtonsOf(TcxEditButtons* AButtons) {
    // Kind and caption are gathered as pairs so that a whole collection can be compared in one
    // EXPECT_EQ; default, enabled and width settings take no part in that comparison.
    std::vector<std::pair<TcxEditButtonKind, String>> result;
    for (Integer i = 0; i < AButtons->Count(); ++i)
        result.emplace_back(AButtons->Items(i)->Kind(), AButtons->Items(i)->Caption());
    return result;
}

TEST(cxButtonEditPropertiesTest, NewPropertiesHaveOneDefaultEllipsisButton) {
    TcxButtonEditProperties properties(nullptr);
    // Asserted rather than expected, because Items(0) below needs the button to exist.
    ASSERT_EQ(properties.Buttons()->Count(), 1);
    TcxEditButton* button = properties.Buttons()->Items(0);
    EXPECT_EQ(button->Kind(), bkEllipsis);
    EXPECT_TRUE(button->Default());
    EXPECT_TRUE(button->Enabled());
    EXPECT_TRUE(button->Visible());
    // This is the stored width, not the drawn one: the same starting button measures more than 0
    // on a form in AnEditorMadeAtRunTimeShowsTheEllipsisButton.
    EXPECT_EQ(button->Width(), 0);
    EXPECT_EQ(button->Caption(), u"");
    // 16397 is 16384 + 13, the Ctrl flag of a shortcut value plus VK_RETURN; the form tests press
    // the same combination with Stroke(VK_RETURN, {ssCtrl}).
    EXPECT_EQ(properties.ClickKey(), 16397);
    EXPECT_TRUE(properties.ValidateOnEnter());
    EXPECT_EQ(properties.GetContainerClass(), TcxButtonEdit::StaticClass());

    // Copying properties replaces the whole collection.
    TcxButtonEditProperties other(nullptr);
    // The other properties start with an ellipsis of their own, so this makes two buttons, not
    // one.
    other.Buttons()->Add()->SetKind(bkDown);
    // An Assign that appended would leave 1 + 2 = 3 buttons; replacing leaves the two of the
    // source.
    properties.Assign(&other);
    EXPECT_EQ(ButtonsOf(properties.Buttons()),
              (std::vector<std::pair<TcxEditButtonKind, String>>{{bkEllipsis, u""}, {bkDown, u""}}));
}

TEST(cxButtonEditPropertiesTest, ThePublishedListIsTheMaskedOneWithTheButtonSettings) {
    const TClass cls = TcxButtonEditProperties::StaticClass();
    // The names are narrow strings so that a failure can print them; the iterator pair widens each
    // one for the lookup.
    for (const char* name : {"Buttons", "ClickKey", "HideCursor", "Images", "ViewStyle", "EditMask", "MaskKind",
                             "ValidateOnEnter", "LookupItems"})
        EXPECT_NE(GetPropInfo(cls, String(name, name + std::char_traits<char>::length(name))), nullptr) << name;
    EXPECT_EQ(GetPropInfo(cls, u"AlwaysShowBlanksAndLiterals"), nullptr);
    // Stops the test here if the property is gone, since the next line reads through the pointer.
    ASSERT_NE(GetPropInfo(cls, u"ValidateOnEnter"), nullptr);
    // The declared default is an ordinal, 1 for true. A value equal to it is left out of streams,
    // which the search for ValidateOnEnter below depends on.
    EXPECT_EQ(GetPropInfo(cls, u"ValidateOnEnter")->DefaultValue, std::optional<Int64>(1));

    // Declared outside the block so that the bytes outlive the source item, which is destroyed
    // before the copy is read.
    TMemoryStream stream;
    {
        TButtonItem source(nullptr);
        auto* properties = static_cast<TcxButtonEditProperties*>(source.Properties());
        // HideCursor is not set here, yet it is expected in the stream and true in the copy: the
        // buttons-only view style brings it along.
        properties->SetViewStyle(vsButtonsOnly);
        properties->SetEditMask(u"000");
        WriteComponentToStream(stream, &source);
    }
    // The stream is searched as raw bytes for encoded property names, which shows what was written
    // and not merely what can be read back.
    const std::string bytes = FormStreamBytes(stream);
    for (const char* stored : {"Properties.ViewStyle", "Properties.HideCursor", "Properties.EditMask",
                               "Properties.Buttons"})
        EXPECT_NE(bytes.find(FormStreamName(stored)), std::string::npos) << stored;
    // These three were left as the constructor made them, so finding one would mean that a default
    // value was written.
    for (const char* unstored : {"Properties.ValidateOnEnter", "Properties.ClickKey", "Properties.MaskKind"})
        EXPECT_EQ(bytes.find(FormStreamName(unstored)), std::string::npos) << unstored;
    // Reading starts at the current position, so the stream is rewound before the copy is loaded.
    stream.SetPosition(0);
    TButtonItem copy(nullptr);
    ReadComponentFromStream(stream, &copy);
    auto* properties = static_cast<TcxButtonEditProperties*>(copy.Properties());
    EXPECT_EQ(properties->ViewStyle(), vsButtonsOnly);
    EXPECT_TRUE(properties->HideCursor());
    EXPECT_EQ(properties->EditMask(), u"000");
    // The stream does not carry this value; it comes from the copy's own construction.
    EXPECT_TRUE(properties->ValidateOnEnter());
}

// ==== The editor on a form

class cxButtonEditTest : public TTextEditFormTest {
protected:
    // Adds an editor whose button clicks are recorded with sender and button index. The handler
    // sits on the editor's own properties, so a test that calls SetOnButtonClick again replaces
    // the recording. The form is not shown here, which lets a test change settings first.
    TcxButtonEdit* AddButtonEdit(Integer ATop) {
        auto* edit = AddEdit<TcxButtonEdit>(ATop);
        edit->Properties()->SetOnButtonClick([this](TObject* Sender, Integer AIndex) {
            clicks.emplace_back(Sender, AIndex);
        });
        return edit;
    }
    // Shared by the editors of one test, so a test clears it before the action it wants to
    // measure.
    std::vector<std::pair<TObject*, Integer>> clicks;
};

TEST_F(cxButtonEditTest, AnEditorMadeAtRunTimeShowsTheEllipsisButton) {
    TcxButtonEdit* edit = AddButtonEdit(10);
    EXPECT_EQ(edit->Properties()->ClassType(), TcxButtonEditProperties::StaticClass());
    // With no repository item set, the properties in force are the editor's own.
    EXPECT_EQ(edit->ActiveProperties(), edit->Properties());
    ASSERT_EQ(edit->Properties()->Buttons()->Count(), 1);
    EXPECT_EQ(edit->Properties()->Buttons()->Items(0)->Kind(), bkEllipsis);
    // The form is shown before the view info is read, so that the button has its place in a
    // visible editor.
    ShowForm();
    ASSERT_EQ(edit->ViewInfo()->ButtonsInfo.size(), 1u);
    const TRect button = edit->ViewInfo()->ButtonsInfo[0]->Bounds;
    EXPECT_GT(button.Width(), 0);
    // AddEdit makes the editor 200 wide, so the button has to start at 100 or later and end by
    // 200.
    EXPECT_GE(button.Left, edit->Width() / 2) << "the button sits at the right edge";
    EXPECT_LE(button.Right, edit->Width());
}

TEST_F(cxButtonEditTest, CtrlEnterPressesTheDefaultButtonOnlyWhileItIsEnabled) {
    struct TCase {
        const char* name;
        bool enabled;
        std::vector<Integer> indices;
    };
    // The expected list holds button indices: one click of button 0 when it is enabled, and an
    // empty list when it is disabled.
    const TCase cases[] = {{"enabled", true, {0}}, {"disabled", false, {}}};
    Integer top = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TcxButtonEdit* edit = AddButtonEdit(top);
        // Editors are 21 high, so a step of 30 keeps the second one, at 40, clear of the first,
        // which ends at 31.
        top += 30;
        edit->SetText(u"C:\\");
        edit->Properties()->Buttons()->Items(0)->SetEnabled(c.enabled);
        ShowForm();
        Focus(edit);
        // Drops the click of the previous case, which is still in the fixture's list.
        clicks.clear();
        TextEditTesting::beeps = 0;
        // Stroke holds Ctrl down around the key and pumps the messages before it returns, so the
        // click list is complete on the next line.
        Stroke(VK_RETURN, {ssCtrl});
        std::vector<Integer> indices;
        for (const auto& [sender, index] : clicks) {
            // The event names the editor as its sender, not the button or the properties that hold
            // the handler.
            EXPECT_EQ(sender, edit);
            indices.push_back(index);
        }
        EXPECT_EQ(indices, c.indices);
        // Windows also makes a character message out of Ctrl+Enter, and the text has to stay as it
        // was whether or not a button took the key.
        EXPECT_EQ(edit->Text(), u"C:\\") << "no character reaches the text";
    }
}

// The output-folder field: a click on its button or Ctrl+Enter opens the chooser, whose path
// the handler copies into the text.
TEST_F(cxButtonEditTest, TheFolderFieldTakesThePathItsButtonChooses) {
    TcxButtonEdit* edit = AddButtonEdit(10);
    edit->SetText(u"C:\\");
    Integer opened = 0;
    // Takes the place of the recording handler from AddButtonEdit. The running number goes into
    // the path, so the text shows which opening wrote it.
    edit->Properties()->SetOnButtonClick([&opened](TObject* Sender, Integer AIndex) {
        ++opened;
        if (AIndex == 0) static_cast<TcxButtonEdit*>(Sender)->SetText(u"D:\\Declaraciones\\" + IntToStr(opened));
    });
    ShowForm();
    Focus(edit);
    // The button's bounds are relative to the editor, as are the points given to Press and
    // Release, so no conversion is needed.
    const TRect button = edit->ViewInfo()->ButtonsInfo[0]->Bounds;
    const TPoint centre{(button.Left + button.Right) / 2, (button.Top + button.Bottom) / 2};
    Press(edit, centre);
    Release(edit, centre);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(edit->Text(), u"D:\\Declaraciones\\1");
    // The focus is still in the editor after the mouse click, so the key reaches it; the path
    // ending in 2 shows that the handler ran a second time.
    Stroke(VK_RETURN, {ssCtrl});
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(edit->Text(), u"D:\\Declaraciones\\2");
    // A click on the text area is not a button click.
    Press(edit, TPoint{5, 10});
    // The point is 5 pixels from the left edge, well away from the button in the right half.
    Release(edit, TPoint{5, 10});
    EXPECT_EQ(opened, 2);
}

TEST_F(cxButtonEditTest, TheClickKeyFindsTheDefaultButtonAmongOthers) {
    TcxButtonEdit* edit = AddButtonEdit(10);
    TcxEditButtons* buttons = edit->Properties()->Buttons();
    // The default flag moves from button 0 to button 1, so an implementation that pressed the
    // first button would report 0 in place of 1.
    buttons->Items(0)->SetDefault(false);
    buttons->Add()->SetKind(bkDown);
    buttons->Items(1)->SetDefault(true);
    ShowForm();
    Focus(edit);
    clicks.clear();
    Stroke(VK_RETURN, {ssCtrl});
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].second, 1);
}

// ==== Streams

// A form stream's root with one editor, as a form holds its editors.
struct THolder {
    // The root owns the editor and frees it. Holders share the same two names, so a stream written
    // by one is applied to the editor that another already has, and the tests can go on reading
    // the result through edit.
    explicit THolder(TClass AEditClass) : root(std::make_unique<TComponent>(nullptr)) {
        root->SetName(u"FormSalida");
        edit = AEditClass->Create<TcxCustomTextEdit>(root.get());
        edit->SetName(u"EditDirectorio");
    }
    // Valid for a holder made with TcxButtonEdit; the style test also builds one around a plain
    // text editor and uses edit directly.
    TcxButtonEdit* ButtonEdit() const { return static_cast<TcxButtonEdit*>(edit); }
    std::string Write() const {
        TMemoryStream stream;
        WriteComponentToStream(stream, root.get());
        return FormStreamBytes(stream);
    }
    // Loads into the existing components, and may be called again on the same holder, as an
    // inherited form applies a second stream over the first.
    void Read(const std::string& ABytes) {
        TMemoryStream stream;
        stream.WriteBuffer(ABytes.data(), Integer(ABytes.size()));
        stream.SetPosition(0);
        ReadComponentFromStream(stream, root.get());
    }
    std::unique_ptr<TComponent> root;
    TcxCustomTextEdit* edit = nullptr;
};

using TButtons = std::vector<std::pair<TcxEditButtonKind, String>>;

// The stream of an editor holding AButtons (kind and caption).
std::string StreamOfEditorWith(const TButtons& AButtons) {
    THolder source(TcxButtonEdit::StaticClass());
    TcxEditButtons* buttons = source.ButtonEdit()->Properties()->Buttons();
    // Removes the starting ellipsis, so the stream describes exactly AButtons; an empty list gives
    // an editor without buttons.
    buttons->Clear();
    for (const auto& [kind, caption] : AButtons) {
        TcxEditButton* button = buttons->Add();
        button->SetKind(kind);
        button->SetCaption(caption);
    }
    return source.Write();
}

TEST(cxButtonEditStreamTest, AStoredEditorHasExactlyTheButtonsOfItsFirstStream) {
    const TButtons two{{bkText, u"One"}, {bkDown, u"Two"}};
    const std::string none = StreamOfEditorWith({});
    const std::string twoButtons = StreamOfEditorWith(two);
    // An empty collection leaves no trace in the stream. The loading editor therefore has to drop
    // its starting button without being told to by a stored value.
    EXPECT_EQ(none.find(FormStreamName("Properties.Buttons")), std::string::npos);
    EXPECT_NE(twoButtons.find(FormStreamName("Properties.Buttons")), std::string::npos);

    THolder empty(TcxButtonEdit::StaticClass());
    empty.Read(none);
    EXPECT_EQ(empty.ButtonEdit()->Properties()->Buttons()->Count(), 0) << "the starting button is not kept";

    THolder loaded(TcxButtonEdit::StaticClass());
    loaded.Read(twoButtons);
    // Two buttons and not three: the starting ellipsis goes before the stored ones are added.
    EXPECT_EQ(ButtonsOf(loaded.ButtonEdit()->Properties()->Buttons()), two);
    // An inherited form's stream that lists no buttons leaves those of the first stream.
    loaded.Read(none);
    // The same bytes emptied a new editor above but change nothing here, because this editor
    // already had its buttons from a first stream.
    EXPECT_EQ(ButtonsOf(loaded.ButtonEdit()->Properties()->Buttons()), two);

    // An editor made at run time keeps its starting button.
    THolder fresh(TcxButtonEdit::StaticClass());
    // This holder has read no stream, so nothing has removed the ellipsis.
    EXPECT_EQ(ButtonsOf(fresh.ButtonEdit()->Properties()->Buttons()), (TButtons{{bkEllipsis, u""}}));
}

TEST(cxButtonEditStreamTest, LoadingAnEditorLeavesTheButtonsOfItsSharedRepositoryItem) {
    const std::string none = StreamOfEditorWith({});
    THolder holder(TcxButtonEdit::StaticClass());
    auto* item = new TButtonItem(holder.root.get());
    // The item now holds its own ellipsis plus a down button, a content that cannot be mistaken
    // for the editor's starting state.
    item->Properties()->Buttons()->Add()->SetKind(bkDown);
    holder.edit->SetRepositoryItem(item);
    holder.Read(none);
    // Properties() is the editor's own object even while a repository item is set, and it is the
    // one that loading empties.
    EXPECT_EQ(holder.ButtonEdit()->Properties()->Buttons()->Count(), 0);
    EXPECT_EQ(ButtonsOf(item->Properties()->Buttons()), (TButtons{{bkEllipsis, u""}, {bkDown, u""}}));
}

TEST(cxButtonEditStreamTest, AButtonStyleIsWrittenForAButtonEditorOnly) {
    struct TCase {
        const char* name;
        TClass editClass;
        bool written;
    };
    const TCase cases[] = {{"button editor", TcxButtonEdit::StaticClass(), true},
                           {"text editor", TcxTextEdit::StaticClass(), false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        THolder holder(c.editClass);
        TcxEditStyle* style = holder.edit->Style();
        // The four settings are given values for both editor classes, so what is absent from the
        // bytes was left out on purpose and not for being a default.
        style->SetButtonStyle(btsFlat);
        style->SetButtonTransparency(ebtHideInactive);
        style->SetGradient(true);
        style->SetPopupBorderStyle(epbsFlat);
        const std::string bytes = holder.Write();
        EXPECT_EQ(bytes.find(FormStreamName("Style.ButtonStyle")) != std::string::npos, c.written);
        EXPECT_EQ(bytes.find(FormStreamName("Style.ButtonTransparency")) != std::string::npos, c.written);
        // Gradient and popup border are expected in neither stream, whichever class wrote it.
        EXPECT_EQ(bytes.find(FormStreamName("Style.Gradient")), std::string::npos);
        EXPECT_EQ(bytes.find(FormStreamName("Style.PopupBorderStyle")), std::string::npos);

        THolder copy(c.editClass);
        copy.Read(bytes);
        // For the text editor the copy must not be flat: its stream said nothing about the button
        // style.
        EXPECT_EQ(copy.edit->Style()->ButtonStyle() == btsFlat, c.written);
        EXPECT_EQ(copy.edit->Style()->ButtonTransparency() == ebtHideInactive, c.written);
    }
}

TEST_F(cxButtonEditTest, SpellingIsOfferedForPlainWritableText) {
    struct TCase {
        const char* name;
        const Char* mask;
        TcxEditEchoMode echo;
        bool readOnly;
        bool spelling;
    };
    // Each refusing case differs from the plain one in a single setting, so a wrong answer points
    // at that setting.
    const TCase cases[] = {
        {"plain", u"", eemNormal, false, true},
        {"masked", u"000", eemNormal, false, false},
        {"password", u"", eemPassword, false, false},
        {"read-only", u"", eemNormal, true, false},
    };
    Integer top = 10;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TcxButtonEdit* edit = AddButtonEdit(top);
        top += 30;
        edit->Properties()->SetEditMask(c.mask);
        edit->Properties()->SetEchoMode(c.echo);
        edit->Properties()->SetReadOnly(c.readOnly);
        EXPECT_EQ(edit->SupportsSpelling(), c.spelling);
    }
}

// ==== Registrations

TEST(cxButtonEditUnitTest, TheButtonEditorIsRegisteredOnceWithoutAFilterHelper) {
    TcxRegisteredClasses* registry = GetEditPropertiesRegistry();
    const TClass cls = TcxButtonEditProperties::StaticClass();
    ASSERT_GE(registry->GetIndexByClass(cls), 0);
    EXPECT_EQ(registry->GetDescriptionByClass(cls), u"ButtonEdit");
    EXPECT_EQ(registry->GetHintByClass(cls), u"Represents an edit control with embedded buttons");
    // No helper of its own: filter values are edited as for the masked editor it derives from.
    EXPECT_EQ(GetFilterEditsController()->FindHelper(cls), TcxFilterMaskEditHelper::StaticClass());
    // Taken before the second start, to tell a repeated registration from the first.
    const Integer count = registry->Count();
    cxButtonEditInitialization();
    EXPECT_EQ(registry->Count(), count) << "a second start registers nothing";
    // Two shut-downs answer the program's own start and the extra one above, and the registration
    // still has to be there.
    cxButtonEditFinalization();
    cxButtonEditFinalization();
    EXPECT_GE(registry->GetIndexByClass(cls), 0) << "shutting down keeps the registration";
    // Leaves the unit started for the tests that follow in the same program.
    cxButtonEditInitialization();
}

TEST(cxExtEditConstsTest, TheExtendedEditorsTextsAreRegisteredUnderTheirOwnProduct) {
    TdxResourceStringsRepository* repository = GetResourceStringsRepository();
    EXPECT_NE(String(cxExtEditStringsProductName), String(cxEditStringsProductName));
    const Integer index = repository->GetProductIndexByName(cxExtEditStringsProductName);
    ASSERT_GE(index, 0);
    EXPECT_EQ(repository->Products(index)->ResStringsCount(), cxExtEditStringsCount);
    EXPECT_EQ(cxExtEditStringsCount, 42);
    struct TText {
        const Char* name;
        PResStringRec record;
        const Char* text;
    };
    // The texts are compared exactly, including the no-break space after "number" and the blank
    // before the bar in the first two entries.
    const TText texts[] = {
        {u"scxSEditRepositoryColorComboBoxItem", &scxSEditRepositoryColorComboBoxItem,
         u"ColorComboBox |Represents a editor with color functionality"},
        {u"scxSEditRepositoryFontNameComboBoxItem", &scxSEditRepositoryFontNameComboBoxItem,
         u"FontNameComboBox |Represents a editor with font functionality"},
        {u"scxSEditRepositoryLabelItem", &scxSEditRepositoryLabelItem, u"Label|Represents a Label"},
        {u"scxUDAssociated", &scxUDAssociated, u" is already associated with "},
        {u"cxSCheckControlIncorrectItemCount", &cxSCheckControlIncorrectItemCount,
         u"The number\u00A0of items cannot be greater than 64, if the EditValueFormat is cvfInteger"},
        {u"cxSEditRichEditSelectionSaveFail", &cxSEditRichEditSelectionSaveFail, u"Failed to selection Save Stream"},
        {u"cxSEditRichEditSelectAllCaption", &cxSEditRichEditSelectAllCaption, u"Select &All"},
    };
    for (const TText& t : texts) {
        // The text is looked up by name in the repository here and through its record on the next
        // line; both ways have to give the same original.
        EXPECT_EQ(repository->GetOriginalValue(t.name), t.text);
        EXPECT_EQ(LoadResString(t.record), t.text);
    }
}

TEST(cxExtEditConstsTest, TheProductStaysUntilTheLastShutDown) {
    TdxResourceStringsRepository* repository = GetResourceStringsRepository();
    cxExtEditConstsInitialization();
    // The unit counts its starts: the program's own makes 1, the line above 2, and this returns to
    // 1, so the product stays. The next shut-down reaches 0 and removes it.
    cxExtEditConstsFinalization();
    EXPECT_GE(repository->GetProductIndexByName(cxExtEditStringsProductName), 0);
    cxExtEditConstsFinalization();
    EXPECT_LT(repository->GetProductIndexByName(cxExtEditStringsProductName), 0);
    // A name that is no longer registered gives an empty text, not an error.
    EXPECT_EQ(repository->GetOriginalValue(u"scxSEditRepositoryLabelItem"), u"");
    // Registers the product again, since other tests read these texts.
    cxExtEditConstsInitialization();
    EXPECT_GE(repository->GetProductIndexByName(cxExtEditStringsProductName), 0);
}

}  // namespace
