/*
 * Writes component trees to binary form streams, reads them back and checks both the values and
 * the failures. TFilerComp publishes properties of many kinds and MakeForm builds a tree with them
 * set; Store turns a tree into bytes, whole or as the difference from an ancestor. The reader then
 * either creates the root from the class name in the stream or fills a root it is given. Other
 * tests cut, change or hand-build the bytes and expect one of the stream's errors. Static
 * initialisers publish the classes before the tests run.
 */
#include "platform/rtl/Filer.h"
#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

enum TFilerKind { fkPlain, fkBold, fkFancy };
enum TFilerOption { foOne, foTwo, foThree };
}  // namespace
// The names stand in the order of the enum's values, counted from 0, so fkFancy is 2 and a stored
// 3 has no name.
QV_ENUM_NAMES(TFilerKind, u"fkPlain", u"fkBold", u"fkFancy")
QV_ENUM_NAMES(TFilerOption, u"foOne", u"foTwo", u"foThree")

namespace {
using TFilerOptions = TSet<TFilerOption, 8>;

// A persistent object inside a component: it has no owner or children of its own and reaches the
// stream only as the Font property of a TFilerComp.
class TFilerFont : public TPersistent {
    QV_CLASS(TFilerFont, TPersistent)
    String Name() const { return name_; }
    void SetName(const String& v) { name_ = v; }
    Integer Size() const { return size_; }
    void SetSize(Integer v) { size_ = v; }

private:
    String name_;
    // Must equal the Default(8) published below. A value equal to the default is not written, so
    // the reading side keeps whatever its constructor set. The same holds for width_, kind_ and
    // visible_ in TFilerComp.
    Integer size_ = 8;
};

// An item of the Items collection. Value is a Word, narrower than the integers a stream can hold,
// so reading has to check its range.
class TFilerItem : public TCollectionItem {
    QV_CLASS(TFilerItem, TCollectionItem)
    using TCollectionItem::TCollectionItem;
    String Caption() const { return caption_; }
    void SetCaption(const String& v) { caption_ = v; }
    Word Value() const { return value_; }
    void SetValue(Word v) { value_ = v; }
    String LongerThanAValueType() const { return longer_; }
    void SetLongerThanAValueType(const String& v) { longer_ = v; }

private:
    String caption_;
    Word value_ = 0;
    String longer_;
};

// The component the tests store and read. Simple properties have a getter and a setter; Font,
// Lines and Items are objects it owns and hands out by pointer, so the reader fills them in place.
// blob and extra are not published and travel through DefineProperties, and the two loaded fields
// record how the reader finished.
class TFilerComp : public TComponent {
    QV_CLASS(TFilerComp, TComponent)
    explicit TFilerComp(TComponent* owner)
        : TComponent(owner), items_(this, TFilerItem::StaticClass()) {}

    String Caption() const { return caption_; }
    void SetCaption(const String& v) { caption_ = v; }
    Integer Width() const { return width_; }
    void SetWidth(Integer v) { width_ = v; }
    TFilerKind Kind() const { return kind_; }
    void SetKind(TFilerKind v) { kind_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    TFilerOptions Options() const { return options_; }
    void SetOptions(TFilerOptions v) { options_ = v; }
    Double Ratio() const { return ratio_; }
    void SetRatio(Double v) { ratio_ = v; }
    Int64 Big() const { return big_; }
    void SetBig(Int64 v) { big_ = v; }
    TFilerFont* Font() const { return &font_; }
    TStringList* Lines() const { return &lines_; }
    TOwnedCollection* Items() const { return &items_; }
    TComponent* Peer() const { return peer_; }
    // The old target is released before the new one is asked for notice, so this component stays
    // listed only with its current peer. Notification relies on that notice to clear peer_ when
    // the target is destroyed.
    void SetPeer(TComponent* v) {
        if (peer_) peer_->RemoveFreeNotification(this);
        peer_ = v;
        if (peer_) peer_->FreeNotification(this);
    }

    TBytes blob;
    String extra;
    int loadedCalls = 0;
    bool loadingSeenInLoaded = false;

    // Serves writing and reading alike: the filer uses the lambda of each pair that fits. The last
    // argument tells a writer whether there is anything to store, so an empty blob or extra adds
    // nothing to the stream.
    void DefineProperties(TFiler* Filer) override {
        TComponent::DefineProperties(Filer);
        Filer->DefineBinaryProperty(
            u"Blob",
            [this](TStream* s) {
                blob.resize(static_cast<std::size_t>(s->Size()));
                if (!blob.empty()) s->ReadBuffer(blob.data(), static_cast<Integer>(blob.size()));
            },
            [this](TStream* s) { s->WriteBuffer(blob.data(), static_cast<Integer>(blob.size())); }, !blob.empty());
        Filer->DefineProperty(
            u"Extra", [this](TReader* r) { extra = r->ReadString(); }, [this](TWriter* w) { w->WriteString(extra); },
            !extra.empty());
    }
    void Loaded() override {
        // The flag is taken before the inherited call, so it shows the state in which the reader
        // calls; the round-trip test expects csLoading set here and clear once the read is over.
        loadingSeenInLoaded = ComponentState().Contains(csLoading);
        ++loadedCalls;
        TComponent::Loaded();
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        // Without this, peer_ would dangle once its target is destroyed, and the next SetPeer
        // would call into a freed object.
        if (Operation == opRemove && AComponent == peer_) peer_ = nullptr;
    }

private:
    String caption_;
    Integer width_ = 75;
    TFilerKind kind_ = fkPlain;
    bool visible_ = true;
    TFilerOptions options_;
    Double ratio_ = 0;
    Int64 big_ = 0;
    mutable TFilerFont font_;
    mutable TStringList lines_;
    mutable TOwnedCollection items_;
    TComponent* peer_ = nullptr;
};

const bool published = [] {
    PublishProperties(TFilerFont::StaticClass(), {
                                                     PublishedProperty(u"Name", &TFilerFont::Name, &TFilerFont::SetName),
                                                     PublishedProperty(u"Size", &TFilerFont::Size, &TFilerFont::SetSize).Default(8),
                                                 });
    PublishProperties(TFilerItem::StaticClass(), {
                                                     PublishedProperty(u"Caption", &TFilerItem::Caption, &TFilerItem::SetCaption),
                                                     PublishedProperty(u"Value", &TFilerItem::Value, &TFilerItem::SetValue).Default(0),
                                                     PublishedProperty(u"LongerThanAValueType", &TFilerItem::LongerThanAValueType,
                                                                       &TFilerItem::SetLongerThanAValueType),
                                                 });
    PublishProperties(TFilerComp::StaticClass(),
                      {
                          PublishedProperty(u"Caption", &TFilerComp::Caption, &TFilerComp::SetCaption),
                          PublishedProperty(u"Width", &TFilerComp::Width, &TFilerComp::SetWidth).Default(75),
                          PublishedProperty(u"Kind", &TFilerComp::Kind, &TFilerComp::SetKind).Default(fkPlain),
                          PublishedProperty(u"Visible", &TFilerComp::Visible, &TFilerComp::SetVisible).Default(true),
                          PublishedProperty(u"Options", &TFilerComp::Options, &TFilerComp::SetOptions).Default(0),
                          PublishedProperty(u"Ratio", &TFilerComp::Ratio, &TFilerComp::SetRatio),
                          PublishedProperty(u"Big", &TFilerComp::Big, &TFilerComp::SetBig).Default(0),
                          PublishedProperty(u"Font", &TFilerComp::Font),
                          PublishedProperty(u"Lines", &TFilerComp::Lines),
                          PublishedProperty(u"Items", &TFilerComp::Items),
                          PublishedProperty(u"Peer", &TFilerComp::Peer, &TFilerComp::SetPeer),
                      });
    // Only TFilerComp is registered, as the reader must create it by name; the font is part of its
    // owner, and the items are made by the collection from the class given to its constructor.
    RegisterClasses({TFilerComp::StaticClass()});
    return true;
}();

// Builds a root with two children, everything away from its defaults.
std::unique_ptr<TFilerComp> MakeForm() {
    // The values reach past the small cases: -40000 does not fit 16 bits, 1 << 40 does not fit 32,
    // 65535 is the highest Word, and there are accented texts, an empty line, an item left blank
    // and a blob holding both 0 and 255.
    auto root = std::make_unique<TFilerComp>(nullptr);
    root->SetName(u"Form1");
    root->SetCaption(u"Declaración 347");
    root->SetWidth(-40000);
    root->SetKind(fkFancy);
    root->SetVisible(false);
    root->SetOptions({foOne, foThree});
    root->SetRatio(2.5);
    root->SetBig(Int64(1) << 40);
    root->Font()->SetName(u"Liberation Sans");
    root->Font()->SetSize(11);
    root->Lines()->Add(u"uno");
    root->Lines()->Add(u"");
    root->Lines()->Add(u"tres");
    auto* item = static_cast<TFilerItem*>(root->Items()->Add());
    item->SetCaption(u"A");
    item->SetValue(65535);
    root->Items()->Add();
    root->blob = {0, 1, 2, 255};
    root->extra = u"más";
    auto* child = new TFilerComp(root.get());
    child->SetName(u"Child1");
    child->SetCaption(u"hijo");
    auto* other = new TFilerComp(root.get());
    other->SetName(u"Child2");
    child->SetPeer(other);  // a reference written before its target
    other->SetPeer(root.get());
    return root;
}

// With an ancestor only the differences from it are written; without one, everything that is not
// at its default. The result is cut to the stream's size, so comparing two results compares just
// the bytes written.
TBytes Store(TComponent* root, TComponent* ancestor = nullptr) {
    TBytesStream s;
    TWriter w(&s);
    w.WriteDescendent(root, ancestor);
    TBytes b = s.Bytes();
    b.resize(static_cast<std::size_t>(s.Size()));
    return b;
}

TEST(FilerTest, ComponentRoundTripsThroughTheFormStream) {
    auto form = MakeForm();
    TBytes bytes = Store(form.get());

    TBytesStream in(bytes);
    std::unique_ptr<TComponent> readBack(ReadComponentFromStream(in, nullptr));
    auto* r = dynamic_cast<TFilerComp*>(readBack.get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name(), u"Form1");
    EXPECT_EQ(r->Caption(), u"Declaración 347");
    EXPECT_EQ(r->Width(), -40000);
    EXPECT_EQ(r->Kind(), fkFancy);
    EXPECT_FALSE(r->Visible());
    EXPECT_EQ(r->Options(), (TFilerOptions{foOne, foThree}));
    EXPECT_EQ(r->Ratio(), 2.5);
    EXPECT_EQ(r->Big(), Int64(1) << 40);
    EXPECT_EQ(r->Font()->Name(), u"Liberation Sans");
    EXPECT_EQ(r->Font()->Size(), 11);
    ASSERT_EQ(r->Lines()->Count(), 3);
    EXPECT_EQ(r->Lines()->Strings(1), u"");
    EXPECT_EQ(r->Lines()->Strings(2), u"tres");
    ASSERT_EQ(r->Items()->Count(), 2);
    EXPECT_EQ(static_cast<TFilerItem*>(r->Items()->Items(0))->Caption(), u"A");
    EXPECT_EQ(static_cast<TFilerItem*>(r->Items()->Items(0))->Value(), 65535);
    EXPECT_EQ(r->blob, (TBytes{0, 1, 2, 255}));
    EXPECT_EQ(r->extra, u"más");

    ASSERT_EQ(r->ComponentCount(), 2);
    auto* child = dynamic_cast<TFilerComp*>(r->FindComponent(u"Child1"));
    auto* other = dynamic_cast<TFilerComp*>(r->FindComponent(u"Child2"));
    ASSERT_TRUE(child && other);
    EXPECT_EQ(child->Caption(), u"hijo");
    // The reader meets this name before Child2 has been created, so it can bind the reference only
    // later.
    EXPECT_EQ(child->Peer(), other);
    EXPECT_EQ(other->Peer(), r);
    EXPECT_EQ(child->Width(), 75);  // defaults were not stored and stay
    for (auto* c : {r, child, other}) {
        EXPECT_EQ(c->loadedCalls, 1);
        EXPECT_TRUE(c->loadingSeenInLoaded);
        EXPECT_FALSE(c->ComponentState().Contains(csLoading));
        EXPECT_FALSE(c->ComponentState().Contains(csReading));
    }
    EXPECT_EQ(r->Items()->Items(1)->GetNamePath(), u"Form1.Items[1]");
    // Written again, the copy gives the same bytes.
    EXPECT_EQ(Store(r), bytes);

    // References read from the stream still clear when their target goes.
    delete other;
    EXPECT_EQ(child->Peer(), nullptr);
}

// A list read whole tells its listener once; a listener that raises then reaches the reader's
// caller, with the list filled and out of its update.
TEST(FilerTest, AReadListWhoseListenerRaisesReachesTheCallerFilled) {
    struct Refused {};
    auto form = MakeForm();
    TBytes bytes = Store(form.get());
    TFilerComp target(nullptr);
    int told = 0;
    bool refuse = true;
    target.Lines()->SetOnChange([&](TObject*) {
        ++told;
        if (refuse) throw Refused{};
    });
    TBytesStream in(bytes);
    EXPECT_THROW(ReadComponentFromStream(in, &target), Refused);
    // Three lines came in but the listener heard once. The update count of 0 matters because an
    // update left open would hold back later notices; the Add below is heard and makes told 2.
    EXPECT_EQ(told, 1);
    EXPECT_EQ(target.Lines()->UpdateCount(), 0);
    EXPECT_EQ(target.Lines()->Count(), 3);
    refuse = false;
    target.Lines()->Add(u"z");
    EXPECT_EQ(told, 2);
}

// A name's length byte is where the reader looks for the end of a property list;
// names longer than the highest value type must not read as a corrupt stream.
TEST(FilerTest, LongPropertyNamesInsideAListReadBack) {
    // LongerThanAValueType has 20 characters, so its stored name begins with the byte 20 at the
    // place where a list's end mark could stand.
    TFilerComp source(nullptr);
    source.SetName(u"Form1");
    auto* item = static_cast<TFilerItem*>(source.Items()->Add());
    item->SetLongerThanAValueType(u"first");
    item->SetCaption(u"after it");
    static_cast<TFilerItem*>(source.Items()->Add())->SetLongerThanAValueType(u"second");
    TBytesStream s(Store(&source));
    TFilerComp target(nullptr);
    TReader(&s).ReadRootComponent(&target);
    ASSERT_EQ(target.Items()->Count(), 2);
    EXPECT_EQ(static_cast<TFilerItem*>(target.Items()->Items(0))->LongerThanAValueType(), u"first");
    EXPECT_EQ(static_cast<TFilerItem*>(target.Items()->Items(0))->Caption(), u"after it");
    EXPECT_EQ(static_cast<TFilerItem*>(target.Items()->Items(1))->LongerThanAValueType(), u"second");
}

TEST(FilerTest, ReadsIntoExistingComponentsByName) {
    auto form = MakeForm();
    TBytes bytes = Store(form.get());

    TFilerComp target(nullptr);
    // Child1 exists under the stored name, so the reader must fill this object and create only
    // Child2; the count of 2 shows that no second Child1 is made.
    auto* existing = new TFilerComp(&target);
    existing->SetName(u"Child1");
    TBytesStream in(bytes);
    TReader reader(&in);
    reader.ReadRootComponent(&target);
    EXPECT_EQ(target.Name(), u"Form1");
    EXPECT_EQ(target.ComponentCount(), 2);
    EXPECT_EQ(target.FindComponent(u"Child1"), existing);
    EXPECT_EQ(existing->Caption(), u"hijo");
}

TEST(FilerTest, DefaultsAndAncestorValuesAreNotStored) {
    TFilerComp plain(nullptr);
    plain.SetName(u"P");
    TFilerComp blank(nullptr);
    blank.SetName(u"Q");
    EXPECT_EQ(Store(&plain).size(), Store(&blank).size());  // nothing but the names

    auto form = MakeForm();
    auto ancestor = MakeForm();
    // Both trees hold equal values, so this is the smallest difference. With one caption changed,
    // the size has to lie between it and that of the full form.
    TBytes same = Store(form.get(), ancestor.get());
    form->SetCaption(u"otro");
    TBytes changed = Store(form.get(), ancestor.get());
    EXPECT_GT(changed.size(), same.size());
    EXPECT_LT(changed.size(), Store(form.get()).size());

    // Only the difference is read back over a copy of the ancestor.
    auto copy = MakeForm();
    // The copy starts with another caption, so "otro" must come from the stream, while the
    // unchanged width is not in the stream and stays as MakeForm set it.
    copy->SetCaption(u"antes");
    TBytesStream in(changed);
    ReadComponentFromStream(in, copy.get());
    EXPECT_EQ(copy->Caption(), u"otro");
    EXPECT_EQ(copy->Width(), -40000);
}

TEST(FilerTest, EveryTruncationFailsCleanly) {
    auto form = MakeForm();
    TBytes bytes = Store(form.get());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        TBytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        TBytesStream in(cut);
        EXPECT_THROW(ReadComponentFromStream(in, nullptr), EReadError);
    }
}

TEST(FilerTest, CorruptedStreamsFailCleanly) {
    auto form = MakeForm();
    const TBytes bytes = Store(form.get());
    // Every single-byte change either reads or raises one of the stream's errors; under
    // the sanitizers this also proves no read leaves the data.
    int refused = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A byte that already has the value v leaves the data unchanged and reads normally, so not
        // each round has to fail. An exception of some other type passes all the handlers and
        // fails the test, which keeps the list of permitted errors closed. A root that does read
        // is freed by its unique_ptr.
        for (Byte v : {Byte(0x00), Byte(0x7F), Byte(0xFF)}) {
            TBytes bad = bytes;
            bad[i] = v;
            TBytesStream in(bad);
            try {
                std::unique_ptr<TComponent> c(ReadComponentFromStream(in, nullptr));
            } catch (const EFilerError&) {
                ++refused;
            } catch (const EPropertyError&) {
                ++refused;
            } catch (const EComponentError&) {
                ++refused;
            } catch (const EListError&) {
                ++refused;
            }
        }
    }
    // The signature and record tags alone guarantee that damage is noticed somewhere.
    EXPECT_GT(refused, 0);
}

TEST(FilerTest, StreamErrorsCarryTheHostTexts) {
    // Each case must fail with an EFilerError and exactly this text; another type of exception
    // escapes the handler and fails the test.
    auto expectError = [](TBytes bytes, const String& message) {
        SCOPED_TRACE(std::string(message.begin(), message.end()));
        TBytesStream in(bytes);
        try {
            std::unique_ptr<TComponent> c(ReadComponentFromStream(in, nullptr));
            ADD_FAILURE() << "read";
        } catch (const EFilerError& e) {
            EXPECT_EQ(e.Message(), message);
        }
    };
    // Builds a stream by hand: signature, class, name, one property, ends.
    auto name = [](TBytes& b, std::u16string_view s) {
        // The length takes two bytes, low byte first, then come the UTF-16 characters: "X" becomes
        // 01 00 58 00. The high length byte is fixed at 0, so names given here must stay under 256
        // characters.
        b.push_back(Byte(s.size()));
        b.push_back(0);
        for (Char c : s) {
            b.push_back(Byte(c));
            b.push_back(Byte(c >> 8));
        }
    };
    // An empty prop leaves the property out. The two vaNull marks end the list of properties and
    // then the list of child components.
    auto stream = [&](std::u16string_view cls, std::u16string_view prop, TBytes value) {
        TBytes b{'Q', 'V', 'F', '1'};
        name(b, cls);
        name(b, u"X");
        if (!prop.empty()) {
            name(b, prop);
            b.insert(b.end(), value.begin(), value.end());
        }
        b.push_back(vaNull);
        b.push_back(vaNull);
        return b;
    };
    expectError({'Q', 'V', 'F', '2'}, u"Invalid stream format");
    expectError(stream(u"TFilerNothing", u"", {}), u"Class TFilerNothing not found");
    expectError(stream(u"TFilerComp", u"Nada", {vaInt8, 1}), u"Property Nada does not exist");
    expectError(stream(u"TFilerComp", u"Font.Nada", {vaInt8, 1}), u"Property Font.Nada does not exist");
    expectError(stream(u"TFilerComp", u"Width", {vaString, 0, 0, 0, 0}), u"Invalid property value");
    // The eight bytes, low byte first, make 4294967296 (1 << 32), which must be refused and not
    // cut to its low 32 bits, a valid 0.
    expectError(stream(u"TFilerComp", u"Width", {vaInt64, 0, 0, 0, 0, 1, 0, 0, 0}), u"Invalid property value");
    // The identifier zz names no TFilerKind, and the 3 in the next case is one past fkFancy.
    expectError(stream(u"TFilerComp", u"Kind", {vaIdent, 2, 0, 'z', 0, 'z', 0}), u"Invalid property value");
    expectError(stream(u"TFilerComp", u"Kind", {vaInt8, 3}), u"Invalid property value");
    // The length claims 2147483647 with only the two end marks behind it, so the read has to fail
    // on the missing data.
    expectError(stream(u"TFilerComp", u"Caption", {vaString, 0xFF, 0xFF, 0xFF, 0x7F}), u"Stream read error");
    expectError(stream(u"TFilerComp", u"Blob", {vaBinary, 0xFF, 0xFF, 0xFF, 0xFF}), u"Stream read error");
    // An item value outside its type's range (a Word given 70000).
    TBytes item{vaCollection, vaList};
    name(item, u"Value");
    // 70000 is 0x00011170, stored low byte first as 70 11 01 00; cut to 16 bits it would pass as
    // 4464. The first vaNull ends the item's properties, the second the collection.
    item.insert(item.end(), {vaInt32, 0x70, 0x11, 0x01, 0x00, vaNull, vaNull});
    expectError(stream(u"TFilerComp", u"Items", item), u"Invalid property value");
    // Deeply nested components stop at the nesting limit instead of exhausting the stack.
    TBytes deep{'Q', 'V', 'F', '1'};
    // No level closes its list of children, so each component is the child of the one before, 1000
    // deep. The expected text is the format error and not the read error, so the reader has to
    // stop before the data runs out.
    for (int i = 0; i < 1000; ++i) {
        name(deep, u"TFilerComp");
        name(deep, u"");
        deep.push_back(vaNull);
    }
    expectError(deep, u"Invalid stream format");
}

// A component with one published variant.
class TFilerVariantComp : public TComponent {
    // The class is not registered, so the tests read into an existing target instead of having the
    // reader create one.
    QV_CLASS(TFilerVariantComp, TComponent)
    using TComponent::TComponent;
    Variant Value() const { return value_; }
    void SetValue(const Variant& v) { value_ = v; }

private:
    Variant value_;
};

const bool variantPublished = PublishProperties(TFilerVariantComp::StaticClass(), {
    PublishedProperty(u"Value", &TFilerVariantComp::Value, &TFilerVariantComp::SetValue),
});

TEST(FilerTest, VariantsKeepTheirKindAndValue) {
    struct Case {
        const char* what;
        Variant value;
        TVarType type;
    };
    const Case cases[] = {
        {"Null", Null(), varNull},
        {"Boolean", Variant(true), varBoolean},
        {"integer", Variant(-70000), varInteger},
        {"64-bit integer", Variant(Int64(1) << 40), varInt64},
        {"float", Variant(2.5), varDouble},
        {"text", Variant(String(u"año")), varUString},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFilerVariantComp source(nullptr);
        source.SetName(u"V");
        source.SetValue(c.value);
        TBytes bytes = Store(&source);
        TFilerVariantComp target(nullptr);
        // None of the cases holds 99, so a variant that was not read would show. Null has to be
        // written too, and replace it.
        target.SetValue(Variant(99));
        TBytesStream in(bytes);
        ReadComponentFromStream(in, &target);
        EXPECT_EQ(VarType(target.Value()), c.type);
        EXPECT_EQ(VarToStr(target.Value()), VarToStr(c.value));
    }
    // Unassigned is the default: not written, the target keeps its value.
    TFilerVariantComp empty(nullptr);
    empty.SetName(u"V");
    TBytes bytes = Store(&empty);
    TFilerVariantComp target(nullptr);
    target.SetValue(Variant(99));
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &target);
    EXPECT_EQ(target.Value().AsInt64(), 99);
}

// A component class the reading program does not know.
class TFilerStranger : public TFilerComp {
    // The class publishes nothing of its own and is not registered: the writer can store it with
    // the inherited properties, but the reader cannot find it by name.
    QV_CLASS(TFilerStranger, TFilerComp)
    using TFilerComp::TFilerComp;
};

TEST(FilerTest, UnknownClassOrPropertyLeavesTheFormAsItWas) {
    auto makeForm = [](bool strangerChild) {
        auto root = std::make_unique<TFilerComp>(nullptr);
        root->SetName(u"Form1");
        auto* first = new TFilerComp(root.get());
        first->SetName(u"First");
        first->SetCaption(u"primero");
        TFilerComp* last = strangerChild ? new TFilerStranger(root.get()) : new TFilerComp(root.get());
        last->SetName(u"Last");
        // 5 differs from the default 75, so a Width is stored, and as the last one in the stream
        // it belongs to Last.
        last->SetWidth(5);
        return root;
    };
    // Renames the last stored "Width" to a name no class publishes.
    auto renameLastWidth = [](TBytes bytes) {
        const TBytes width{'W', 0, 'i', 0, 'd', 0, 't', 0, 'h', 0};
        auto at = std::find_end(bytes.begin(), bytes.end(), width.begin(), width.end());
        EXPECT_NE(at, bytes.end());
        // Index 8 is the low byte of the fifth character, h, so the name becomes Widtx with its
        // length unchanged.
        at[8] = 'x';
        return bytes;
    };
    struct Case {
        TBytes bytes;
        String message;
    };
    const Case cases[] = {
        {Store(makeForm(true).get()), u"Class TFilerStranger not found"},
        {renameLastWidth(Store(makeForm(false).get())), u"Property Widtx does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message.begin(), c.message.end()));
        TFilerComp target(nullptr);
        target.SetName(u"Form1");
        TBytesStream in(c.bytes);
        try {
            ReadComponentFromStream(in, &target);
            ADD_FAILURE() << "read";
        } catch (const EFilerError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // First was read whole before the failure in Last, so a count of 0 shows that it was
        // removed as well.
        EXPECT_EQ(target.ComponentCount(), 0);
        EXPECT_FALSE(target.ComponentState().Contains(csLoading));
    }
}

TEST(FilerTest, FailedReadFreesWhatItCreatedAndClearsLoading) {
    auto form = MakeForm();
    TBytes bytes = Store(form.get());
    // Each list ends in a one-byte mark, so the three bytes are those that close Child2's
    // properties, its children and the root's children.
    bytes.resize(bytes.size() - 3);  // cut inside the last child
    TFilerComp target(nullptr);
    TBytesStream in(bytes);
    EXPECT_THROW(ReadComponentFromStream(in, &target), EReadError);
    EXPECT_FALSE(target.ComponentState().Contains(csLoading));
    EXPECT_FALSE(target.ComponentState().Contains(csReading));
    // The form is left as it was: not even the child read completely before the failure
    // stays behind.
    EXPECT_EQ(target.FindComponent(u"Child2"), nullptr);
    EXPECT_EQ(target.FindComponent(u"Child1"), nullptr);
    EXPECT_EQ(target.ComponentCount(), 0);
}

}  // namespace

namespace {

// A name as long as 256 or 512 characters has a length whose low byte is that of a list's end:
// the components after it must still be read, or the stream refused, never cut short.
TEST(FilerTest, NamesWhoseLengthEndsInAZeroByteReadBack) {
    // 256 is stored as 00 01 and 512 as 00 02, low byte first, so both lengths begin with a zero
    // byte; 255 (FF 00) and 1000 (E8 03) do not.
    for (std::size_t length : {255u, 256u, 512u, 1000u}) {
        SCOPED_TRACE(length);
        TFilerComp source(nullptr);
        source.SetName(u"Form1");
        auto* child = new TFilerComp(&source);
        child->SetName(String(length, u'n'));
        child->SetCaption(u"first");
        // This child follows the long name in the stream, so it would go missing if the reader
        // took the zero byte for an end.
        auto* after = new TFilerComp(&source);
        after->SetName(u"After");
        after->SetCaption(u"second");
        TBytesStream s(Store(&source));
        TFilerComp target(nullptr);
        TReader(&s).ReadRootComponent(&target);
        ASSERT_EQ(target.ComponentCount(), 2);
        auto* first = dynamic_cast<TFilerComp*>(target.FindComponent(String(length, u'n')));
        auto* second = dynamic_cast<TFilerComp*>(target.FindComponent(u"After"));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->Caption(), u"first");
        EXPECT_EQ(second->Caption(), u"second");
    }
}

}  // namespace
