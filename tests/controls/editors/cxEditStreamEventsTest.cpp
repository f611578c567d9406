// A form's editors in a form stream with their events: the handlers of the editor and of its
// properties are written by the names of the form's methods and read back into another form
// of the class, bound to that form.

#include "controls/editors/cxCheckBox.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"
#include "tests/controls/editors/FormStreamBytes.h"
#include "tests/controls/lookandfeel/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that event handlers pass through a form stream as method names and come back bound to the
// form that was read. The form class logs each handler call under its own name, and its handlers
// are published by name before the test body runs. The test wires a check box and its properties
// on one form, writes that form, reads the bytes into a second one and compares the handlers pair
// by pair. A final toggle on the read editor shows whose log the calls land in.
class TPaymentsForm : public TForm {
    QV_CLASS(TPaymentsForm, TForm)
    explicit TPaymentsForm(TComponent* AOwner) : TForm(AOwner) {}

    void ReceivedClick(TObject*) { log.push_back(StringToUtf8(Name()) + " click"); }
    void ReceivedEditing(TObject*, bool& CanEdit) {
        CanEdit = allowEditing;
        log.push_back(StringToUtf8(Name()) + " editing");
    }
    void ReceivedChange(TObject*) { log.push_back(StringToUtf8(Name()) + " change"); }
    void ReceivedValueChanged(TObject*) { log.push_back(StringToUtf8(Name()) + " value"); }
    void ReceivedValidate(TObject*, Variant&, String&, bool&) { log.push_back(StringToUtf8(Name()) + " validate"); }

    std::vector<std::string> log;
    // True lets the toggle in the test go on past OnEditing to the click and change events.
    bool allowEditing = true;
};

// A namespace-scope constant is what lets this call run outside a function, during static
// initialisation. Each name goes with the event type whose signature the method has, and MethodOf
// asks for it by the same pair.
const bool paymentsMethods = PublishMethods(TPaymentsForm::StaticClass(), {
    PublishedMethod<TNotifyEvent>(u"ReceivedClick", &TPaymentsForm::ReceivedClick),
    PublishedMethod<TcxEditEditingEvent>(u"ReceivedEditing", &TPaymentsForm::ReceivedEditing),
    PublishedMethod<TNotifyEvent>(u"ReceivedChange", &TPaymentsForm::ReceivedChange),
    PublishedMethod<TNotifyEvent>(u"ReceivedValueChanged", &TPaymentsForm::ReceivedValueChanged),
    PublishedMethod<TcxEditValidateEvent>(u"ReceivedValidate", &TPaymentsForm::ReceivedValidate),
});

TEST(cxEditStreamEvents, AnEditorsAndItsPropertiesEventsRoundTripWithTheForm) {
    TPaymentsForm written(nullptr);
    written.SetName(u"Payments");
    auto* box = new TcxCheckBox(&written);
    box->SetName(u"Received");
    box->SetParent(&written);
    box->SetOnClick(MethodOf<TNotifyEvent>(&written, u"ReceivedClick"));
    box->SetOnEditing(MethodOf<TcxEditEditingEvent>(&written, u"ReceivedEditing"));
    box->Properties()->SetOnChange(MethodOf<TNotifyEvent>(&written, u"ReceivedChange"));
    box->Properties()->SetOnEditValueChanged(MethodOf<TNotifyEvent>(&written, u"ReceivedValueChanged"));
    box->Properties()->SetOnValidate(MethodOf<TcxEditValidateEvent>(&written, u"ReceivedValidate"));
    TMemoryStream stream;
    WriteComponentToStream(stream, &written);
    // The bytes are searched before anything is read, so an event missing from the stream is told
    // apart from one that is read wrongly. Properties is an object inside the editor, hence the
    // dotted paths.
    for (const char* name : {"OnClick", "OnEditing", "Properties.OnChange", "Properties.OnEditValueChanged",
                             "Properties.OnValidate"})
        EXPECT_NE(FormStreamBytes(stream).find(FormStreamName(name)), std::string::npos) << name;

    TPaymentsForm read(nullptr);
    // Writing leaves the position at the end of the data, and reading starts from the current
    // position.
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    // The second form starts without children, so the check box can only come from the stream.
    auto* readBox = dynamic_cast<TcxCheckBox*>(read.FindComponent(u"Received"));
    ASSERT_NE(readBox, nullptr);
    struct TCase {
        const char* event;
        TMethod written, read;
    } cases[] = {
        {"OnClick", MethodOfEvent(box->OnClick()), MethodOfEvent(readBox->OnClick())},
        {"OnEditing", MethodOfEvent(box->OnEditing()), MethodOfEvent(readBox->OnEditing())},
        {"OnChange", MethodOfEvent(box->Properties()->OnChange()), MethodOfEvent(readBox->Properties()->OnChange())},
        {"OnEditValueChanged", MethodOfEvent(box->Properties()->OnEditValueChanged()),
         MethodOfEvent(readBox->Properties()->OnEditValueChanged())},
        {"OnValidate", MethodOfEvent(box->Properties()->OnValidate()),
         MethodOfEvent(readBox->Properties()->OnValidate())},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(c.written.Data, &written);
        // Same method name, other object: {&written, ReceivedClick} has to come back as {&read,
        // ReceivedClick}.
        EXPECT_EQ(c.read, (TMethod{&read, c.written.Name}));
    }

    // The read handlers are the reading form's: a user's toggle reaches them.
    readBox->Toggle();
    // Both forms are called Payments once the stream is read, so the text alone would not tell
    // them apart; the empty log of the written form does.
    EXPECT_EQ(read.log, (std::vector<std::string>{"Payments editing", "Payments click", "Payments change", "Payments value"}));
    EXPECT_TRUE(written.log.empty());
}

}  // namespace
