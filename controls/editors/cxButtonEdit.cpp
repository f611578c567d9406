#include "controls/editors/cxButtonEdit.h"
#include "controls/editors/cxEditPublished.h"
#include "controls/editors/cxEditUnitLife.h"

#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/TypeInfo.h"

namespace {
TcxUnitStarts buttonEditUnitStarts;
}  // namespace

// ==== Properties

TcxCustomButtonEditProperties::TcxCustomButtonEditProperties(TPersistent* AOwner)
    : TcxCustomMaskEditProperties(AOwner) {
    TcxEditButton* button = Buttons()->Add();
    button->SetKind(bkEllipsis);
    button->SetDefault(true);
}

TClass TcxCustomButtonEditProperties::GetContainerClass() { return TcxButtonEdit::StaticClass(); }

// ==== Control

TcxCustomButtonEdit::TcxCustomButtonEdit(TComponent* AOwner) : TcxCustomMaskEdit(AOwner) { InitializeEdit(); }

TcxCustomButtonEdit::TcxCustomButtonEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomMaskEdit(AOwner, AIsInplace) {
    InitializeEdit();
}

TcxContainerStyleValues TcxCustomButtonEdit::GetNotPublishedStyleValues() {
    TcxContainerStyleValues values = TcxCustomMaskEdit::GetNotPublishedStyleValues();
    values.Exclude(svButtonStyle);
    values.Exclude(svButtonTransparency);
    values.Exclude(svGradientButtons);
    return values;
}

TcxButtonEdit::TcxButtonEdit(TComponent* AOwner) : TcxCustomButtonEdit(AOwner) { InitializeEdit(); }

TcxButtonEdit::TcxButtonEdit(TComponent* AOwner, bool AIsInplace) : TcxCustomButtonEdit(AOwner, AIsInplace) {
    InitializeEdit();
}

// The collection reading keeps a collection as it is when the stream lists no items, so the
// starting button is dropped before the first stream: a stored editor then has exactly its
// stored buttons. Later streams of the same editor (inherited forms) must not lose what the
// first one gave. Only the editor's own collection is emptied: a repository item's
// properties are shared with other editors and are not this stream's to reset.
void TcxButtonEdit::ReadState(TReader* Reader) {
    if (!FAreButtonsLoaded) {
        Properties()->Buttons()->Clear();
        FAreButtonsLoaded = true;
    }
    TcxCustomButtonEdit::ReadState(Reader);
}

// ==== Unit life

void cxButtonEditInitialization() {
    if (!buttonEditUnitStarts.Start()) return;
    GetEditPropertiesRegistry()->Register(TcxButtonEditProperties::StaticClass(),
                                          LoadResString(&scxSEditRepositoryButtonItem));
    RegisterClass(TcxButtonEdit::StaticClass());
}

// The registration stays: editors created later may still look it up.
void cxButtonEditFinalization() {
    buttonEditUnitStarts.Finish();
}

// ---- Published properties

namespace {

using TButtonProperties = TcxButtonEditProperties;
using TMaskProperties = TcxCustomMaskEditProperties;
using TTextProperties = TcxCustomTextEditProperties;
using TEditProperties = TcxCustomEditProperties;

// The masked editor's list without AlwaysShowBlanksAndLiterals, with the button settings; the
// text settings come before the mask, and the mask before MaxLength, so that a stored length
// meets the mask that cancels it. HideCursor comes before ViewStyle, which sets it again.
[[maybe_unused]] const bool buttonEditPropertiesPublished = PublishProperties(
    TcxButtonEditProperties::StaticClass(),
    {cxEditPublished::AssignedValues(),
     cxEditPublished::CaseInsensitive(),
     cxEditPublished::CharCase(),
     cxEditPublished::EchoMode(),
     PublishedProperty(u"HideCursor", &TTextProperties::HideCursor, &TTextProperties::SetHideCursor).Default(false),
     cxEditPublished::HideSelection(),
     cxEditPublished::IgnoreMaskBlank(),
     PublishedProperty(u"Images", &TEditProperties::Images, &TEditProperties::SetImages),
     cxEditPublished::ImeMode(),
     cxEditPublished::ImeName(),
     cxEditPublished::IncrementalSearch(),
     cxEditPublished::LookupItems(),
     cxEditPublished::LookupItemsSorted(),
     cxEditPublished::MaskKind(),
     cxEditPublished::Nullstring(),
     cxEditPublished::EditMask<TButtonProperties>(),
     cxEditPublished::MaxLength<TButtonProperties>(),
     cxEditPublished::OEMConvert(),
     cxEditPublished::PasswordChar(),
     cxEditPublished::UseNullString(),
     PublishedProperty(u"ValidateOnEnter", &TEditProperties::ValidateOnEnter, &TEditProperties::SetValidateOnEnter)
         .Default(true),
     PublishedProperty(u"ViewStyle", &TTextProperties::ViewStyle, &TTextProperties::SetViewStyle).Default(vsNormal),
     cxEditPublished::OnNewLookupDisplayText()}) &&
    UnpublishInherited(TcxButtonEditProperties::StaticClass(), {u"ImmediatePost", u"OnClosePopup", u"UseMouseWheel"});

// The settings come before the text, so that a stored text meets its limit, mask and echo.
[[maybe_unused]] const bool buttonEditPublished = PublishProperties(
    TcxButtonEdit::StaticClass(),
    {PublishedPropertyOf<TcxButtonEdit>(u"BeepOnEnter", &TcxButtonEdit::BeepOnEnter, &TcxButtonEdit::SetBeepOnEnter)
         .Default(true),
     PublishedPropertyOf<TcxButtonEdit>(u"Properties", &TcxButtonEdit::Properties, &TcxButtonEdit::SetProperties),
     PublishedPropertyOf<TcxButtonEdit>(u"Style", &TcxButtonEdit::Style, &TcxButtonEdit::SetStyle),
     PublishedPropertyOf<TcxButtonEdit>(u"StyleDisabled", &TcxButtonEdit::StyleDisabled,
                                        &TcxButtonEdit::SetStyleDisabled),
     PublishedPropertyOf<TcxButtonEdit>(u"StyleFocused", &TcxButtonEdit::StyleFocused,
                                        &TcxButtonEdit::SetStyleFocused),
     PublishedPropertyOf<TcxButtonEdit>(u"StyleHot", &TcxButtonEdit::StyleHot, &TcxButtonEdit::SetStyleHot),
     PublishedPropertyOf<TcxButtonEdit>(u"Text", &TControl::Text, &TControl::SetText),
     PublishedPropertyOf<TcxButtonEdit>(u"TextHint", &TcxButtonEdit::TextHint, &TcxButtonEdit::SetTextHint)}) &&
    PublishInherited(TcxButtonEdit::StaticClass(), cxEditPublished::TextEditorControlProperties()) &&
    PublishInherited(TcxButtonEdit::StaticClass(), cxEditPublished::EditorEvents());

}  // namespace
