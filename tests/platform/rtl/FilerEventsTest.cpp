// Events in form streams: a handler is written by the name of the root's published method
// and read back bound to the reading root's method of that name; what no stream can name is
// left out, and a stream naming a method the root lacks, or one of another kind, is refused.

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TValueEvent = std::function<void(TObject* Sender, Integer& Value)>;

// A name as the stream holds it (UTF-16, little-endian).
std::string Held(const char* AName) {
    std::string result;
    // Each character is followed by a zero high byte, so "OnFire" becomes 12 bytes. This holds for
    // ASCII names only.
    for (const char* p = AName; *p; ++p) result += {*p, '\0'};
    return result;
}

// Holds one event of each handler kind, so the tests can tell a missing method from one whose
// parameters do not fit.
class TEventSource : public TComponent {
    QV_CLASS(TEventSource, TComponent)
    explicit TEventSource(TComponent* AOwner) : TComponent(AOwner) {}

    const TNotifyEvent& OnFire() const { return onFire_; }
    void SetOnFire(TNotifyEvent Value) { onFire_ = std::move(Value); }
    const TValueEvent& OnValue() const { return onValue_; }
    void SetOnValue(TValueEvent Value) { onValue_ = std::move(Value); }

private:
    TNotifyEvent onFire_;
    TValueEvent onValue_;
};

// Plays the form: its published methods are what the child's events are bound to, and its log
// shows which of several roots a handler ran on.
class TEventRoot : public TComponent {
    QV_CLASS(TEventRoot, TComponent)
    explicit TEventRoot(TComponent* AOwner) : TComponent(AOwner) {}

    void FireHandled(TObject* Sender) { log.push_back(StringToUtf8(Name() + u" hears " + static_cast<TComponent*>(Sender)->Name())); }
    void ValueHandle(TObject*, Integer& Value) { Value *= 2; }

    std::vector<std::string> log;
};

// Runs as a static initialiser, since the tests store and look up by these names. The methods are
// published only if publishing the properties gave true.
const bool eventsPublished = PublishProperties(TEventSource::StaticClass(), {
    PublishedProperty(u"OnFire", &TEventSource::OnFire, &TEventSource::SetOnFire),
    PublishedProperty(u"OnValue", &TEventSource::OnValue, &TEventSource::SetOnValue),
}) && PublishMethods(TEventRoot::StaticClass(), {
    PublishedMethod<TNotifyEvent>(u"FireHandled", &TEventRoot::FireHandled),
    PublishedMethod<TValueEvent>(u"ValueHandle", &TEventRoot::ValueHandle),
});

class FilerEventsTest : public ::testing::Test {
protected:
    // Both classes must be registered because Load has the reader create them from the class names
    // in the stream. The root owns source, so the raw pointer needs no delete.
    void SetUp() override {
        RegisterClasses({TEventSource::StaticClass(), TEventRoot::StaticClass()});
        root = std::make_unique<TEventRoot>(nullptr);
        root->SetName(u"Form1");
        source = new TEventSource(root.get());
        source->SetName(u"Button1");
    }
    std::string Store() {
        TMemoryStream stream;
        WriteComponentToStream(stream, root.get());
        return std::string(static_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    }
    static std::unique_ptr<TComponent> Load(const std::string& bytes) {
        TMemoryStream stream;
        stream.WriteBuffer(bytes.data(), Integer(bytes.size()));
        // Writing leaves the position at the end; without this step the reader would find no data.
        stream.SetPosition(0);
        return std::unique_ptr<TComponent>(ReadComponentFromStream(stream, nullptr));
    }

    std::unique_ptr<TEventRoot> root;
    TEventSource* source = nullptr;
};

TEST_F(FilerEventsTest, HandlersRoundTripByNameBoundToTheReadingRoot) {
    // The lookup ignores case, yet the stream must hold the published spelling, as the search for
    // "FireHandled" below shows.
    source->SetOnFire(MethodOf<TNotifyEvent>(root.get(), u"firehandled"));
    source->SetOnValue(MethodOf<TValueEvent>(root.get(), u"ValueHandle"));
    const std::string bytes = Store();
    EXPECT_NE(bytes.find(Held("FireHandled")), std::string::npos) << "the method's published spelling";

    std::unique_ptr<TComponent> read = Load(bytes);
    auto* readRoot = dynamic_cast<TEventRoot*>(read.get());
    ASSERT_NE(readRoot, nullptr);
    auto* readSource = dynamic_cast<TEventSource*>(readRoot->FindComponent(u"Button1"));
    ASSERT_NE(readSource, nullptr);
    EXPECT_EQ(MethodOfEvent(readSource->OnFire()), (TMethod{readRoot, u"FireHandled"}));
    EXPECT_EQ(MethodOfEvent(readSource->OnValue()), (TMethod{readRoot, u"ValueHandle"}));
    // Both roots are called Form1, because the name travels in the stream, so the logged text
    // alone cannot show whose handler ran; the empty log of the writing root settles it.
    readSource->OnFire()(readSource);
    EXPECT_EQ(readRoot->log, std::vector<std::string>{"Form1 hears Button1"});
    EXPECT_TRUE(root->log.empty()) << "the handler is the reading root's, not the writer's";
    Integer value = 21;
    readSource->OnValue()(readSource, value);
    EXPECT_EQ(value, 42);
}

TEST_F(FilerEventsTest, HandlersNoStreamCanNameAreLeftOut) {
    TEventRoot other(nullptr);
    // In each case the property is missing from the stream altogether, rather than stored as nil.
    // The third handler has a published name, but it is bound to other and not to the root being
    // written, so on reading the name would lead to the wrong object.
    struct TCase {
        const char* name;
        TNotifyEvent handler;
    } cases[] = {
        {"unassigned", TNotifyEvent()},
        {"a function that is no published method", [](TObject*) {}},
        {"a method of an object other than the root", MethodOf<TNotifyEvent>(&other, u"FireHandled")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        source->SetOnFire(c.handler);
        EXPECT_EQ(Store().find(Held("OnFire")), std::string::npos);
    }
    // Here MethodOf itself throws, before there is an event to store.
    EXPECT_THROW(MethodOf<TNotifyEvent>(root.get(), u"Missing"), EPropertyError);
    EXPECT_THROW(MethodOf<TNotifyEvent>(root.get(), u"ValueHandle"), EPropertyError) << "a method of another kind";
}

TEST_F(FilerEventsTest, AnAncestorsHandlerIsNotWrittenAgainAndAClearedOneIsWrittenAsNil) {
    TEventRoot ancestor(nullptr);
    ancestor.SetName(u"Form1");
    auto* ancestorSource = new TEventSource(&ancestor);
    ancestorSource->SetName(u"Button1");
    // The two handlers are bound to different objects, each to its own root. They count as equal
    // because they name the same method, so nothing is written for the event.
    ancestorSource->SetOnFire(MethodOf<TNotifyEvent>(&ancestor, u"FireHandled"));
    auto descendent = [&] {
        TMemoryStream stream;
        TWriter writer(&stream);
        writer.WriteDescendent(root.get(), &ancestor);
        return std::string(static_cast<const char*>(stream.Memory()), std::size_t(stream.Size()));
    };
    source->SetOnFire(MethodOf<TNotifyEvent>(root.get(), u"FireHandled"));
    EXPECT_EQ(descendent().find(Held("OnFire")), std::string::npos) << "the same handler as the ancestor's";

    // A cleared event has to be written, since a reader that finds nothing keeps what the ancestor
    // set. The target below starts with a handler, so its empty event at the end must come from
    // the stream.
    source->SetOnFire(nullptr);
    const std::string bytes = descendent();
    ASSERT_NE(bytes.find(Held("OnFire")), std::string::npos) << "the ancestor's handler is cleared";
    TEventRoot target(nullptr);
    auto* targetSource = new TEventSource(&target);
    targetSource->SetName(u"Button1");
    targetSource->SetOnFire(MethodOf<TNotifyEvent>(&target, u"FireHandled"));
    TMemoryStream in;
    in.WriteBuffer(bytes.data(), Integer(bytes.size()));
    in.SetPosition(0);
    TReader(&in).ReadRootComponent(&target);
    EXPECT_FALSE(targetSource->OnFire());
}

TEST_F(FilerEventsTest, AStreamNamingAMethodTheRootCannotGiveIsRefused) {
    source->SetOnFire(MethodOf<TNotifyEvent>(root.get(), u"FireHandled"));
    const std::string good = Store();
    struct TCase {
        const char* name;
        const char* replacement;
        const char16_t* message;
    } cases[] = {
        {"a method the root lacks", "FireMissing", u"Method 'FireMissing' not found"},
        {"a method of another kind", "ValueHandle", u"Invalid property value"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        const std::size_t at = bytes.find(Held("FireHandled"));
        ASSERT_NE(at, std::string::npos);
        // All three names have 11 characters, 22 bytes in UTF-16, so the length stored before the
        // name stays right and only the name itself is wrong.
        bytes.replace(at, 22, Held(c.replacement));
        try {
            Load(bytes);
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

}  // namespace
