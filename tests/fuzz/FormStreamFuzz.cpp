// Form streams (ReadComponentFromStream): a component class with every kind of property a
// form stores - text, integers, floats, enumerations, sets, nested objects, string lists,
// collections, references to other components and defined binary data. A component read
// must write a stream that reads and writes back to the same bytes.
#include "tests/fuzz/FuzzSupport.h"

#include "platform/rtl/Collection.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/StringList.h"

#include <memory>

namespace {
// The seed uses fkFancy, not the first enumerator, because fkPlain is both the initial value and
// the published default.
enum TFuzzKind { fkPlain, fkBold, fkFancy };
enum TFuzzOption { foOne, foTwo, foThree };
}  // namespace
// The names stand in the order of the enumerators, so a change to the enum above has to be made
// here as well.
QV_ENUM_NAMES(TFuzzKind, u"fkPlain", u"fkBold", u"fkFancy")
QV_ENUM_NAMES(TFuzzOption, u"foOne", u"foTwo", u"foThree")

namespace {
using TFuzzOptions = TSet<TFuzzOption, 8>;

class TFuzzFont : public TPersistent {
    QV_CLASS(TFuzzFont, TPersistent)
    String Name() const { return name_; }
    void SetName(const String& v) { name_ = v; }
    Integer Size() const { return size_; }
    void SetSize(Integer v) { size_ = v; }

private:
    String name_;
    // Must stay equal to the Default(8) published below: a font whose stream leaves out Size keeps
    // this value.
    Integer size_ = 8;
};

class TFuzzItem : public TCollectionItem {
    QV_CLASS(TFuzzItem, TCollectionItem)
    using TCollectionItem::TCollectionItem;
    String Caption() const { return caption_; }
    void SetCaption(const String& v) { caption_ = v; }
    Word Value() const { return value_; }
    void SetValue(Word v) { value_ = v; }

private:
    String caption_;
    Word value_ = 0;
};

// Serves as both root and child in the seed. The collection is built with this component as owner
// and TFuzzItem as its item class, so Items()->Add() makes TFuzzItem objects.
class TFuzzComp : public TComponent {
    QV_CLASS(TFuzzComp, TComponent)
    explicit TFuzzComp(TComponent* owner) : TComponent(owner), items_(this, TFuzzItem::StaticClass()) {}

    String Caption() const { return caption_; }
    void SetCaption(const String& v) { caption_ = v; }
    Integer Width() const { return width_; }
    void SetWidth(Integer v) { width_ = v; }
    TFuzzKind Kind() const { return kind_; }
    void SetKind(TFuzzKind v) { kind_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    TFuzzOptions Options() const { return options_; }
    void SetOptions(TFuzzOptions v) { options_ = v; }
    Double Ratio() const { return ratio_; }
    void SetRatio(Double v) { ratio_ = v; }
    Int64 Big() const { return big_; }
    void SetBig(Int64 v) { big_ = v; }
    // Font, Lines and Items hand out pointers to members the component itself holds, so a caller
    // must not free them. They are published without setters: reading a stream fills the existing
    // objects instead of replacing them.
    TFuzzFont* Font() const { return &font_; }
    TStringList* Lines() const { return &lines_; }
    TOwnedCollection* Items() const { return &items_; }
    TComponent* Peer() const { return peer_; }
    // Withdraws the notification asked of the old peer before asking the new one, so only the
    // current peer reports its removal to this component. Null is accepted and clears the link.
    void SetPeer(TComponent* v) {
        if (peer_) peer_->RemoveFreeNotification(this);
        peer_ = v;
        if (peer_) peer_->FreeNotification(this);
    }

    TBytes blob;

    // The last argument tells the filer whether there is data to write, so an empty blob leaves no
    // Blob entry in the stream.
    void DefineProperties(TFiler* Filer) override {
        TComponent::DefineProperties(Filer);
        Filer->DefineBinaryProperty(
            u"Blob",
            [this](TStream* s) {
                // The blob takes its length from the stream handed in, replacing any earlier
                // content; a length of zero leaves it empty and skips the read.
                blob.resize(static_cast<std::size_t>(s->Size()));
                if (!blob.empty()) s->ReadBuffer(blob.data(), static_cast<Integer>(blob.size()));
            },
            [this](TStream* s) { s->WriteBuffer(blob.data(), static_cast<Integer>(blob.size())); }, !blob.empty());
    }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        // Without this, peer_ would dangle once the peer is destroyed, and the next SetPeer would
        // call into it. Removals of other components leave the link alone.
        if (Operation == opRemove && AComponent == peer_) peer_ = nullptr;
    }

private:
    String caption_;
    // The initial values here match the published defaults (75, fkPlain, true, 0), so a property
    // missing from a stream reads as its default.
    Integer width_ = 75;
    TFuzzKind kind_ = fkPlain;
    bool visible_ = true;
    TFuzzOptions options_;
    Double ratio_ = 0;
    Int64 big_ = 0;
    mutable TFuzzFont font_;
    mutable TStringList lines_;
    mutable TOwnedCollection items_;
    // Not owned; it is kept valid by the free notification.
    TComponent* peer_ = nullptr;
};

// Runs during static initialization, so the property tables and the class registration are in
// place before an input is read.
const bool published = [] {
    PublishProperties(TFuzzFont::StaticClass(), {
        PublishedProperty(u"Name", &TFuzzFont::Name, &TFuzzFont::SetName),
        PublishedProperty(u"Size", &TFuzzFont::Size, &TFuzzFont::SetSize).Default(8),
    });
    PublishProperties(TFuzzItem::StaticClass(), {
        PublishedProperty(u"Caption", &TFuzzItem::Caption, &TFuzzItem::SetCaption),
        PublishedProperty(u"Value", &TFuzzItem::Value, &TFuzzItem::SetValue).Default(0),
    });
    PublishProperties(TFuzzComp::StaticClass(), {
        PublishedProperty(u"Caption", &TFuzzComp::Caption, &TFuzzComp::SetCaption),
        PublishedProperty(u"Width", &TFuzzComp::Width, &TFuzzComp::SetWidth).Default(75),
        PublishedProperty(u"Kind", &TFuzzComp::Kind, &TFuzzComp::SetKind).Default(fkPlain),
        PublishedProperty(u"Visible", &TFuzzComp::Visible, &TFuzzComp::SetVisible).Default(true),
        PublishedProperty(u"Options", &TFuzzComp::Options, &TFuzzComp::SetOptions).Default(0),
        PublishedProperty(u"Ratio", &TFuzzComp::Ratio, &TFuzzComp::SetRatio),
        PublishedProperty(u"Big", &TFuzzComp::Big, &TFuzzComp::SetBig).Default(0),
        PublishedProperty(u"Font", &TFuzzComp::Font),
        PublishedProperty(u"Lines", &TFuzzComp::Lines),
        PublishedProperty(u"Items", &TFuzzComp::Items),
        PublishedProperty(u"Peer", &TFuzzComp::Peer, &TFuzzComp::SetPeer),
    });
    // Only the component class is registered, since the reader has to find it by the name in the
    // stream. The font is a member and the items come from their collection.
    RegisterClasses({TFuzzComp::StaticClass()});
    return true;
}();

TBytes Written(TComponent* root) {
    TBytesStream out;
    WriteComponentToStream(out, root);
    // Copies Size() bytes, because the stream's buffer can be longer than what was written.
    return TBytes(out.Bytes().begin(), out.Bytes().begin() + out.Size());
}

TBytes ReadAndWrite(const TBytes& bytes) {
    TBytesStream in(bytes);
    // With no instance passed in, the reader creates the root from the class named in the stream,
    // and the unique_ptr frees it.
    std::unique_ptr<TComponent> root(ReadComponentFromStream(in, nullptr));
    return Written(root.get());
}

}  // namespace

void FuzzOne(const std::uint8_t* data, std::size_t size) {
    TBytes written = ReadAndWrite(TBytes(data, data + size));
    // Compares the second writing with the first, not with the input, which may spell the same
    // component in other bytes.
    FuzzCheck(ReadAndWrite(written) == written, "a written form stream does not read back the same");
}

std::vector<FuzzInput> FuzzSeeds() {
    TFuzzComp root(nullptr);
    root.SetName(u"Form1");
    root.SetCaption(u"Declaraci\u00f3n 347");
    // Too large for a 16-bit integer, as 1 << 40 below is for a 32-bit one, so the wider integer
    // forms are covered.
    root.SetWidth(-40000);
    root.SetKind(fkFancy);
    root.SetVisible(false);
    root.SetOptions({foOne, foThree});
    root.SetRatio(2.5);
    root.SetBig(Int64(1) << 40);
    root.Font()->SetName(u"Liberation Sans");
    root.Font()->SetSize(11);
    root.Lines()->Add(u"uno");
    root.Lines()->Add(u"");
    auto* item = static_cast<TFuzzItem*>(root.Items()->Add());
    item->SetCaption(u"A");
    // The largest value a Word holds.
    item->SetValue(65535);
    root.blob = {0, 1, 2, 255};
    // Owned by root, which frees it; the same goes for the second child.
    auto* child = new TFuzzComp(&root);
    child->SetName(u"Child1");
    child->SetCaption(u"hijo");
    auto* other = new TFuzzComp(&root);
    other->SetName(u"Child2");
    // Links a child to a sibling created after it, while the next line links a child back to its
    // root.
    child->SetPeer(other);
    other->SetPeer(&root);
    return {FuzzBytes(Written(&root))};
}
