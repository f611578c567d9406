// What the core library's streamable classes publish, against lists written by hand from
// their descriptions, and a check that every class of the library a stream may name has a row.
#include "controls/core/cxGeometry.h"
#include "controls/core/cxGraphics.h"
#include "controls/core/cxImageList.h"
#include "controls/core/dxGDIPlusClasses.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/RegisteredClasses.h"
#include "platform/rtl/Streams.h"
#include "tests/support/PublishedProperties.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace PublishedCheck;

// Objects a row makes for its fresh instance, freed after the check.
using TKept = std::vector<std::unique_ptr<TObject>>;

struct TCoreRow {
    TClassList List;
    std::function<TObject*(TKept&)> MakeFresh;
};

template <typename T, typename... Args>
T* Keep(TKept& AKept, Args&&... AArgs) {
    AKept.push_back(std::make_unique<T>(std::forward<Args>(AArgs)...));
    return static_cast<T*>(AKept.back().get());
}

// clNone, as a stream default.
#define QV_CL_NONE u"536870911"

const std::vector<TCoreRow>& Rows() {
    static const std::vector<TCoreRow> rows = {
        {{TcxRect::StaticClass(), {u"Left=0", u"Top=0", u"Right=0", u"Bottom=0", u"OnChange"}},
         [](TKept& k) -> TObject* { return Keep<TcxRect>(k, nullptr); }},
        // The bitmaps and encoded images keep their pixels as binary data and publish nothing.
        {{TcxBitmap::StaticClass(), {}}, [](TKept& k) -> TObject* { return Keep<TcxBitmap>(k); }},
        {{TcxBitmap32::StaticClass(), {}}, [](TKept& k) -> TObject* { return Keep<TcxBitmap32>(k); }},
        {{TdxSmartImage::StaticClass(), {}}, [](TKept& k) -> TObject* { return Keep<TdxSmartImage>(k); }},
        {{TdxPNGImage::StaticClass(), {}}, [](TKept& k) -> TObject* { return Keep<TdxPNGImage>(k); }},
        {{TcxImageList::StaticClass(),
          {u"BkColor=" QV_CL_NONE, u"BlendColor=" QV_CL_NONE, u"ColorDepth=cd32Bit", u"CompressData=False",
           u"DrawingStyle=dsNormal", u"Height=16", u"ImageType=itImage", u"ShareImages=False", u"Width=16",
           u"OnChange"}},
         [](TKept& k) -> TObject* { return Keep<TcxImageList>(k, nullptr); }},
        {{TcxImageInfoItem::StaticClass(), {u"Image", u"Mask", u"MaskColor=" QV_CL_NONE}}, [](TKept& k) -> TObject* {
             // An item lives in its list's collection.
             return Keep<TcxImageList>(k, nullptr)->Images()->TCollection::Add();
         }},
    };
    return rows;
}

TEST(cxCorePublished, EachClassPublishesExactlyItsList) {
    for (const TCoreRow& row : Rows()) {
        SCOPED_TRACE(Utf8(row.List.Class->ClassName()));
        TKept kept;
        ExpectPublishes(row.List, row.MakeFresh(kept));
    }
}

// Every class of the core library that streams may name has a row: one registered without
// one fails, naming it.
TEST(cxCorePublished, EveryRegisteredLibraryClassHasARow) {
    Integer checked = 0;
    for (TClass cls : RegisteredClasses()) {
        const String name = cls->ClassName();
        if (!(name.starts_with(u"Tcx") || name.starts_with(u"Tdx"))) continue;
        ++checked;
        bool found = false;
        for (const TCoreRow& row : Rows()) found = found || row.List.Class == cls;
        EXPECT_TRUE(found) << Utf8(name) << " is registered without a row";
    }
    EXPECT_GE(checked, 3) << "the rectangle and the two bitmaps";
}

// A component that keeps an encoded image and a 32-bit bitmap of its own, as controls keep
// glyphs and pictures.
class TCoreImagesHolder : public TComponent {
    QV_CLASS(TCoreImagesHolder, TComponent)
    explicit TCoreImagesHolder(TComponent* AOwner) : TComponent(AOwner) {}
    TdxPNGImage* Picture() const { return &picture_; }
    void SetPicture(TdxPNGImage* Value) { picture_.Assign(Value); }
    TcxBitmap32* Bitmap() const { return &bitmap_; }
    void SetBitmap(TcxBitmap32* Value) { bitmap_.Assign(Value); }
    TcxRect* Bounds() const { return &bounds_; }

private:
    mutable TdxPNGImage picture_;
    mutable TcxBitmap32 bitmap_;
    mutable TcxRect bounds_{nullptr};
};

const bool coreImagesHolderReady =
    PublishProperties(TCoreImagesHolder::StaticClass(),
                      {PublishedProperty(u"Picture", &TCoreImagesHolder::Picture, &TCoreImagesHolder::SetPicture),
                       PublishedProperty(u"Bitmap", &TCoreImagesHolder::Bitmap, &TCoreImagesHolder::SetBitmap),
                       PublishedProperty(u"Bounds", &TCoreImagesHolder::Bounds)}) &&
    PublishMethods(TCoreImagesHolder::StaticClass(), {AnyHandler<TNotifyEvent>(u"BoundsChanged")}) &&
    (RegisterClass(TCoreImagesHolder::StaticClass()), true);

// The pixels of an encoded image and of a 32-bit bitmap, and a rectangle's sides and change
// handler, come back from a form.
TEST(cxCorePublished, ImagesAndARectangleComeBackFromAForm) {
    TCoreImagesHolder written(nullptr);
    written.SetName(u"Holder");
    TdxGPImage source(3, 2, 0x80102030);
    written.Picture()->Assign(&source);
    written.Bitmap()->SetSize(2, 2);
    TRGBColors colours(4, TRGBQuad{10, 20, 30, 255});
    colours[3] = TRGBQuad{40, 50, 60, 128};
    written.Bitmap()->SetBitmapColors(colours);
    written.Bounds()->SetRect(TRect{1, 2, 30, 40});
    const TPropInfo* onChange = GetPropInfo(written.Bounds(), u"OnChange");
    ASSERT_NE(onChange, nullptr);
    onChange->SetMethod(written.Bounds(), {&written, u"BoundsChanged"});
    TBytes bytes = StoreForm(&written);

    TCoreImagesHolder read(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    EXPECT_EQ(read.Picture()->Width(), 3);
    EXPECT_TRUE(read.Picture()->Compare(&source));
    ASSERT_EQ(read.Bitmap()->Width(), 2);
    TRGBColors back;
    read.Bitmap()->GetBitmapColors(back);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].rgbRed, 30);
    EXPECT_EQ(back[3].rgbBlue, 40);
    EXPECT_EQ(back[3].rgbReserved, 128);
    EXPECT_EQ(read.Bounds()->Rect(), (TRect{1, 2, 30, 40}));
    EXPECT_EQ(onChange->GetMethod(read.Bounds()).Name, u"BoundsChanged");
    EXPECT_EQ(onChange->GetMethod(read.Bounds()).Data, &read);
}

// The rows' lists alone, as the round trip reads them.
const std::vector<TClassList>& Lists() {
    static const std::vector<TClassList> lists = [] {
        std::vector<TClassList> result;
        for (const TCoreRow& row : Rows()) result.push_back(row.List);
        return result;
    }();
    return lists;
}

const bool imageListStreamable = (RegisterClass(TcxImageList::StaticClass()), true);

// An image list with every published value away from its listed default, written and read
// into a fresh form: every published value equal.
TEST(cxCorePublished, AnImageListAwayFromItsDefaultsReadsBackEqual) {
    ASSERT_TRUE(imageListStreamable);
    TCoreImagesHolder written(nullptr);
    written.SetName(u"Holder");
    auto* list = new TcxImageList(&written);
    list->SetName(u"Images");
    TContext ctx;
    ctx.Root = &written;
    ctx.Lists = &Lists();
    SetAwayFromDefaults(list, ctx, u"Images.");
    TBytes bytes = StoreForm(&written);

    TCoreImagesHolder read(nullptr);
    TBytesStream in(bytes);
    ReadComponentFromStream(in, &read);
    ExpectControlReadBackEqual(Lists(), &written, &read, u"Images", ctx.Skip);
}

}  // namespace
