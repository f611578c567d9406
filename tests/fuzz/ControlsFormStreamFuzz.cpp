// A form stream holding the control library's editors, check list boxes, shell views and the
// folder dialog (ReadComponentFromStream into a form): their published properties, the check
// list items and their count limit, collections, references and the handlers the form
// publishes, and whatever other registered class the stream names, in any nesting. Bytes
// either read or end in the project's errors; a failed read frees each component it made once
// and never ends the program.
#include "tests/fuzz/FuzzSupport.h"

#include "controls/core/cxCoreStartUp.h"
#include "controls/editors/cxButtonEdit.h"
#include "controls/editors/cxButtons.h"
#include "controls/editors/cxCheckBox.h"
#include "controls/editors/cxCheckListBox.h"
#include "controls/editors/cxCurrencyEdit.h"
#include "controls/editors/cxDropDownEdit.h"
#include "controls/editors/cxEditorsStartUp.h"
#include "controls/editors/cxLabel.h"
#include "controls/editors/cxMaskEdit.h"
#include "controls/editors/cxSpinEdit.h"
#include "controls/editors/cxTextEdit.h"
#include "controls/shell/cxShellBrowserDialog.h"
#include "controls/shell/cxShellCommon.h"
#include "controls/shell/cxShellListView.h"
#include "controls/shell/cxShellTreeView.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/ActnList.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// The declaration's forms in small: handlers for the check list box's conversion events, so
// a stream may keep seventy items in the integer format through them.
class TControlsFuzzForm : public TForm {
    QV_CLASS(TControlsFuzzForm, TForm)
    explicit TControlsFuzzForm(TComponent* AOwner) : TForm(AOwner) {}
    void StatesToValue(TObject*, const TcxCheckStates& AStates, Variant& AValue) {
        AValue = static_cast<Integer>(AStates.size());
    }
    void ValueToStates(TObject*, const Variant&, TcxCheckStates&) {}
    void Clicked(TObject*) {}
};

const bool controlsFuzzFormReady = [] {
    PublishMethods(TControlsFuzzForm::StaticClass(),
                   {PublishedMethod<TcxCheckStatesToEditValueEvent>(u"StatesToValue", &TControlsFuzzForm::StatesToValue),
                    PublishedMethod<TcxEditValueToCheckStatesEvent>(u"ValueToStates", &TControlsFuzzForm::ValueToStates),
                    PublishedMethod<TNotifyEvent>(u"Clicked", &TControlsFuzzForm::Clicked)});
    RegisterClasses({TControlsFuzzForm::StaticClass(), TcxTextEdit::StaticClass(), TcxMaskEdit::StaticClass(),
                     TcxButtonEdit::StaticClass(), TcxComboBox::StaticClass(), TcxCheckBox::StaticClass(),
                     TcxCheckListBox::StaticClass(), TcxCurrencyEdit::StaticClass(), TcxSpinEdit::StaticClass(),
                     TcxLabel::StaticClass(), TcxButton::StaticClass(), TAction::StaticClass(),
                     TPanel::StaticClass(), TListBox::StaticClass()});
    return true;
}();

// The units the controls stand on, started once as the program starts them, and stopped
// before the static objects they use go.
void StartControlsUnitsOnce() {
    static const bool started = [] {
        cxCoreStartUp();
        cxEditorsStartUp();
        LoadShellEntryPoints();
        BuildSpecialFolderTable();
        std::atexit([] {
            FreeSpecialFolderTable();
            UnloadShellEntryPoints();
            cxEditorsShutDown();
            cxCoreShutDown();
        });
        return true;
    }();
    (void)started;
}

TBytes WrittenControlsForm(TComponent* ARoot) {
    TBytesStream out;
    WriteComponentToStream(out, ARoot);
    return TBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
}

template <typename C>
C* AddFuzzControl(TWinControl* AParent, TComponent* AOwner, const String& AName) {
    auto* control = new C(AOwner);
    control->SetName(AName);
    control->SetParent(AParent);
    return control;
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    StartControlsUnitsOnce();
    auto form = std::make_unique<TControlsFuzzForm>(nullptr);
    TBytesStream in(TBytes(data, data + size));
    try {
        ReadComponentFromStream(in, form.get());
    } catch (const Exception&) {
    }
}

std::vector<FuzzInput> FuzzSeeds() {
    StartControlsUnitsOnce();
    std::vector<FuzzInput> seeds;
    {
        // The VAT types: seventy items kept through the conversion events, beside an action.
        TControlsFuzzForm form(nullptr);
        form.SetName(u"Tipos");
        form.SetShowHint(true);
        auto* action = new TAction(&form);
        action->SetName(u"Consultar");
        action->SetCaption(u"Consultar");
        auto* list = AddFuzzControl<TcxCheckListBox>(&form, &form, u"Lista");
        list->SetOnCheckStatesToEditValue(MethodOf<TcxCheckStatesToEditValueEvent>(&form, u"StatesToValue"));
        list->SetOnEditValueToCheckStates(MethodOf<TcxEditValueToCheckStatesEvent>(&form, u"ValueToStates"));
        for (Integer i = 0; i < 70; ++i) list->AddItem(u"IVA " + IntToStr(i));
        list->Items()->Items(3)->SetEnabled(false);
        auto* states = AddFuzzControl<TcxCheckListBox>(&form, &form, u"Estados");
        states->SetAllowGrayed(true);
        states->SetEditValueFormat(cvfStatesString);
        for (const Char* text : {u"Soportadas", u"Repercutidas"}) states->AddItem(text);
        states->Items()->Items(1)->SetState(cbsGrayed);
        seeds.push_back(FuzzBytes(WrittenControlsForm(&form)));
    }
    {
        // The connection and file forms: editors, a check box inside a panel of its own, buttons.
        TControlsFuzzForm form(nullptr);
        form.SetName(u"Conexion");
        auto* server = AddFuzzControl<TcxTextEdit>(&form, &form, u"Servidor");
        server->SetText(u"localhost:1521:ORCL");
        server->Properties()->SetMaxLength(60);
        auto* phone = AddFuzzControl<TcxMaskEdit>(&form, &form, u"Telefono");
        phone->Properties()->SetEditMask(u"000 000 000;0;_");
        auto* folder = AddFuzzControl<TcxButtonEdit>(&form, &form, u"Carpeta");
        folder->SetText(u"/tmp");
        auto* companies = AddFuzzControl<TcxComboBox>(&form, &form, u"Empresas");
        companies->Properties()->Items()->Add(u"0001");
        auto* direct = AddFuzzControl<TcxCheckBox>(&form, &form, u"Directa");
        direct->SetChecked(true);
        AddFuzzControl<TcxTextEdit>(direct, &form, u"Dentro");
        auto* amount = AddFuzzControl<TcxCurrencyEdit>(&form, &form, u"Importe");
        amount->SetValue(3005.06);
        auto* months = AddFuzzControl<TcxSpinEdit>(&form, &form, u"Meses");
        months->SetValue(12);
        AddFuzzControl<TcxLabel>(&form, &form, u"Etiqueta")->SetCaption(u"Mayores de");
        auto* ok = AddFuzzControl<TcxButton>(&form, &form, u"Aceptar");
        ok->SetDefault(true);
        ok->SetOnClick(MethodOf<TNotifyEvent>(&form, u"Clicked"));
        seeds.push_back(FuzzBytes(WrittenControlsForm(&form)));
    }
    {
        // The folder dialog's controls: a tree driving a list, and the dialog component.
        TControlsFuzzForm form(nullptr);
        form.SetName(u"Carpetas");
        auto* list = AddFuzzControl<TcxShellListView>(&form, &form, u"Ficheros");
        auto* tree = AddFuzzControl<TcxShellTreeView>(&form, &form, u"Arbol");
        tree->SetShellListView(list);
        tree->SetShowLines(false);
        auto* dialog = new TcxShellBrowserDialog(&form);
        dialog->SetName(u"Dialogo");
        dialog->SetTitle(u"Carpeta del fichero");
        dialog->Options()->SetShowNonFolders(true);
        seeds.push_back(FuzzBytes(WrittenControlsForm(&form)));
    }
    {
        // A damaged form: a panel at a bound, a border width, and a check list box and a list
        // box with a column count and a tab width near the ends of an Integer, which control
        // geometry must keep in range.
        struct TDamage {
            std::int32_t Marker, Value;
        };
        const TDamage damages[] = {{0x5A5A01, INT_MAX - 7}, {0x5A5A02, INT_MAX}, {0x5A5A03, INT_MAX},
                                   {0x5A5A04, INT_MAX - 1}, {0x5A5A05, INT_MIN}, {0x5A5A06, INT_MAX}};
        TControlsFuzzForm form(nullptr);
        form.SetName(u"Danado");
        auto* panel = AddFuzzControl<TPanel>(&form, &form, u"Panel");
        panel->SetLeft(damages[0].Marker);
        panel->SetBorderWidth(damages[1].Marker);
        auto* edit = AddFuzzControl<TcxTextEdit>(panel, &form, u"Dentro");
        edit->SetWidth(damages[4].Marker);
        auto* checks = AddFuzzControl<TcxCheckListBox>(&form, &form, u"Marcas");
        checks->AddItem(u"uno\tdos");
        checks->SetColumns(damages[2].Marker);
        checks->SetTabWidth(damages[3].Marker);
        auto* list = AddFuzzControl<TListBox>(&form, &form, u"Lista");
        list->Items()->Add(u"tres\tcuatro");
        list->SetColumns(damages[5].Marker);
        FuzzInput bytes = FuzzBytes(WrittenControlsForm(&form));
        for (const TDamage& damage : damages) bytes = FuzzReplaceInt32(std::move(bytes), damage.Marker, damage.Value);
        seeds.push_back(std::move(bytes));
    }
    return seeds;
}
