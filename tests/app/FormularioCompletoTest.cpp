// A form holding one of each library control, with settings of its own on each, written as a
// form stream and read into a fresh form: every control comes back made from its registered
// class, with every published value equal.
#include "FormularioEditores.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/RegisteredClasses.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/PublishedTables.h"

#include <gtest/gtest.h>

namespace {

class TFormularioCompleto : public TForm {
    QV_CLASS(TFormularioCompleto, TForm)
    explicit TFormularioCompleto(TComponent* AOwner) : TForm(AOwner) {
        SetName(u"FormularioCompleto");
        SetBounds(0, 0, 640, 480);
    }
};

// Settings every control of the form gets where it publishes them, away from their defaults;
// the hint switch only when the control is to have its own.
void ApartaDeLosValoresPorDefecto(TComponent* AControl, Integer AOrder, bool AAyudaPropia) {
    if (IsPublishedProp(AControl, u"Hint")) SetStrProp(AControl, u"Hint", u"Ayuda de " + AControl->Name());
    if (AAyudaPropia && IsPublishedProp(AControl, u"ShowHint")) SetOrdProp(AControl, u"ShowHint", 1);
    if (IsPublishedProp(AControl, u"Enabled")) SetOrdProp(AControl, u"Enabled", 0);
    if (IsPublishedProp(AControl, u"Tag")) SetOrdProp(AControl, u"Tag", 100 + AOrder);
}

// Each control with a hint switch of its own, and every control following the form's switch
// down through the panels that hold it (read, a panel takes the form's switch only after its
// own controls were read).
TEST(FormularioCompletoTest, AFormOfEveryLibraryControlReadsBackEqual) {
    for (const bool ayudaPropia : {true, false}) {
        SCOPED_TRACE(ayudaPropia ? "own hint switches" : "the form's hint switch");
        TFormularioCompleto written(nullptr);
        written.SetShowHint(!ayudaPropia);
        PonEditoresYVistas(&written);
        PonRejilla(&written);
        PonPaneles(&written);
        ASSERT_GE(written.ComponentCount(), 20);
        for (Integer i = 0; i < written.ComponentCount(); ++i)
            ApartaDeLosValoresPorDefecto(written.Components(i), i, ayudaPropia);
        TMemoryStream stream;
        WriteComponentToStream(stream, &written);

        TFormularioCompleto read(nullptr);
        stream.SetPosition(0);
        ReadComponentFromStream(stream, &read);
        EXPECT_EQ(read.ShowHint(), !ayudaPropia);
        ASSERT_EQ(read.ComponentCount(), written.ComponentCount());
        for (Integer i = 0; i < written.ComponentCount(); ++i) {
            TComponent* expected = written.Components(i);
            SCOPED_TRACE(QvAsText(expected->Name()));
            TComponent* back = read.FindComponent(expected->Name());
            ASSERT_NE(back, nullptr);
            ASSERT_EQ(back->ClassType(), expected->ClassType());
            if (IsPublishedProp(expected, u"ShowHint")) EXPECT_EQ(GetOrdProp(back, u"ShowHint"), 1);
            QvExpectSameProperties(expected, back);
        }
    }
}

// The data-aware edit keeps the hint switch it was given inside every registered control that
// holds controls and the host's panel and group box, whatever the form's and the holder's own switches are.
TEST(FormularioCompletoTest, ADataAwareEditKeepsItsHintSwitchInEveryHolder) {
    RegisterClasses({TPanel::StaticClass(), TGroupBox::StaticClass()});
    const TClass editClass = FindClass(u"TDBEditEh");
    for (const bool ayudaFormulario : {false, true})
        for (const bool ayudaContenedor : {false, true})
            for (const bool ayudaCampo : {false, true}) {
                SCOPED_TRACE(testing::Message() << "form " << ayudaFormulario << ", holder " << ayudaContenedor
                                                << ", edit " << ayudaCampo);
                TFormularioCompleto written(nullptr);
                written.SetShowHint(ayudaFormulario);
                Integer campos = 0;
                std::vector<TClass> holders = RegisteredClasses();
                holders.insert(holders.end(), {TPanel::StaticClass(), TGroupBox::StaticClass()});
                for (TClass holderClass : holders) {
                    if (!holderClass->InheritsFrom(TWinControl::StaticClass()) ||
                        holderClass->InheritsFrom(TCustomForm::StaticClass()))
                        continue;
                    auto* holder = static_cast<TWinControl*>(holderClass->Create(&written));
                    holder->SetName(u"Contenedor" + IntToStr(campos));
                    holder->SetParent(&written);
                    holder->SetShowHint(ayudaContenedor);
                    if (!holder->ControlStyle().Contains(csAcceptsControls)) {
                        delete holder;
                        continue;
                    }
                    auto* edit = static_cast<TControl*>(editClass->Create(&written));
                    edit->SetName(u"Campo" + IntToStr(campos++));
                    edit->SetParent(holder);
                    SetOrdProp(edit, u"ShowHint", ayudaCampo);
                }
                ASSERT_GE(campos, 5);
                TMemoryStream stream;
                WriteComponentToStream(stream, &written);
                TFormularioCompleto read(nullptr);
                stream.SetPosition(0);
                ReadComponentFromStream(stream, &read);
                for (Integer i = 0; i < campos; ++i) {
                    TComponent* back = read.FindComponent(u"Campo" + IntToStr(i));
                    ASSERT_NE(back, nullptr);
                    EXPECT_EQ(GetOrdProp(back, u"ShowHint"), ayudaCampo)
                        << QvAsText(read.FindComponent(u"Contenedor" + IntToStr(i))->ClassType()->Name);
                }
            }
}

}  // namespace
