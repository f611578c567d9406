// What the standard controls store in a form stream, as the host's own do: the control
// settings each shows (its hint switch and the parent's among them) and the few of its own a
// form description sets. The custom bases publish nothing of this, so the library controls
// built on them keep the lists their descriptions give.

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/StdCtrls.h"

#include <vector>

namespace {

// The settings every windowed standard control shows. A control made a tab stop keeps that as
// its stream default, so that one taken out of the tab order says so.
std::vector<TInheritedProperty> WindowedSettings(bool ATabStop = true) {
    return {u"Align",      u"Anchors",    u"BiDiMode",   u"Color",          u"Constraints",    u"DoubleBuffered",
            u"DragCursor", u"DragKind",   u"DragMode",   u"Enabled",        u"Font",           u"ImeMode",
            u"ImeName",    u"ParentBiDiMode", u"ParentColor", u"ParentFont", u"ParentShowHint", u"PopupMenu",
            u"ShowHint",   u"TabOrder",   TInheritedProperty(u"TabStop").Default(ATabStop), u"Touch", u"Visible",
            u"OnDragDrop", u"OnDragOver", u"OnEndDock",  u"OnEndDrag",  u"OnGesture",      u"OnMouseActivate",
            u"OnStartDock", u"OnStartDrag"};
}

// Those of a control drawn on its parent, which takes no focus and no typed text.
std::vector<TInheritedProperty> GraphicSettings() {
    return {u"Align",      u"Anchors",   u"BiDiMode",       u"Constraints", u"DragCursor",     u"DragKind",
            u"DragMode",   u"Enabled",   u"Font",           u"ParentBiDiMode", u"ParentFont",   u"ParentShowHint",
            u"PopupMenu",  u"ShowHint",  u"Touch",          u"Visible",     u"OnDragDrop",     u"OnDragOver",
            u"OnEndDock",  u"OnEndDrag", u"OnGesture",      u"OnStartDock", u"OnStartDrag"};
}

std::vector<TInheritedProperty> With(std::vector<TInheritedProperty> ASettings,
                                     std::initializer_list<TInheritedProperty> AMore) {
    ASettings.insert(ASettings.end(), AMore.begin(), AMore.end());
    return ASettings;
}

// A panel and a label publish their own colour already.
std::vector<TInheritedProperty> Without(std::vector<TInheritedProperty> ASettings, const Char* AName) {
    std::erase_if(ASettings, [&](const TInheritedProperty& p) { return p.Name == AName; });
    return ASettings;
}

const bool standardControlsPublished = [] {
    PublishInherited(TButton::StaticClass(), With(WindowedSettings(), {u"Caption"}));
    PublishProperties(TButton::StaticClass(), {
        PublishedPropertyOf<TButton>(u"Cancel", &TCustomButton::Cancel, &TCustomButton::SetCancel).Default(false),
        PublishedPropertyOf<TButton>(u"Default", &TCustomButton::Default, &TCustomButton::SetDefault)
            .Default(false),
        PublishedPropertyOf<TButton>(u"ModalResult", &TCustomButton::ModalResult, &TCustomButton::SetModalResult)
            .Default(mrNone),
    });
    PublishInherited(TCheckBox::StaticClass(), With(WindowedSettings(), {u"Caption"}));
    PublishProperties(TCheckBox::StaticClass(), {
        PublishedPropertyOf<TCheckBox>(u"AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed)
            .Default(false),
        PublishedPropertyOf<TCheckBox>(u"State", &TCustomCheckBox::State, &TCustomCheckBox::SetState)
            .Default(cbUnchecked),
    });
    PublishInherited(TRadioButton::StaticClass(), With(WindowedSettings(), {u"Caption"}));
    PublishProperties(TRadioButton::StaticClass(), {
        PublishedPropertyOf<TRadioButton>(u"Checked", &TButtonControl::Checked, &TButtonControl::SetChecked)
            .Default(false),
    });
    PublishInherited(TGroupBox::StaticClass(), With(WindowedSettings(false), {u"Caption"}));
    for (TClass cls : {TEdit::StaticClass(), TMemo::StaticClass(), TListBox::StaticClass(), TComboBox::StaticClass(),
                       TRichEdit::StaticClass(), TTreeView::StaticClass(), TListView::StaticClass(),
                       TScrollBar::StaticClass()})
        PublishInherited(cls, WindowedSettings());
    PublishInherited(TPanel::StaticClass(), Without(WindowedSettings(false), u"Color"));
    PublishInherited(TLabel::StaticClass(), GraphicSettings());
    PublishInherited(TShape::StaticClass(), GraphicSettings());
    return true;
}();

}  // namespace
