// The image list that keeps 32-bit copies of its images beside the native list.

#include "controls/core/cxImageList.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/StreamAdapter.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/win/GdiBlt.h"

#include <algorithm>
#include <cstring>

// The host list's drawing settings, named as its forms store them.
QV_ENUM_NAMES(TColorDepth, u"cdDeviceDependent", u"cd4Bit", u"cd8Bit", u"cd16Bit", u"cd24Bit", u"cd32Bit")
QV_ENUM_NAMES(TDrawingStyle, u"dsFocus", u"dsSelected", u"dsNormal", u"dsTransparent")
QV_ENUM_NAMES(TImageType, u"itImage", u"itMask")

namespace {

// The two special colours have native codes of their own and must be caught before ColorToRGB,
// which would turn them into ordinary RGB values.
COLORREF NativeColor(TColor AColor) {
    if (AColor == clNone) return CLR_NONE;
    if (AColor == clDefault) return CLR_DEFAULT;
    return static_cast<COLORREF>(ColorToRGB(AColor));
}

bool IsEmptyBitmap(TBitmap* ABitmap) { return !ABitmap || ABitmap->Empty(); }

// The pixels of a rectangle of a bitmap handle, top-down, alpha included.
bool ReadHandleRect(HBITMAP ABitmap, const TRect& R, TRGBColors& AColors) {
    BITMAP info;
    if (!ABitmap || GetObject(ABitmap, sizeof info, &info) != int(sizeof info)) return false;
    // The copy loop below indexes straight from R, so a rectangle that is empty or reaches outside
    // the bitmap has to be refused here.
    if (R.Left < 0 || R.Top < 0 || R.Right > info.bmWidth || R.Bottom > info.bmHeight || R.Right <= R.Left ||
        R.Bottom <= R.Top)
        return false;
    BITMAPINFO layout;
    layout.bmiHeader.biWidth = info.bmWidth;
    // A negative height asks GetDIBits for top-down rows, and 32-bit rows carry no padding, so row
    // y starts at y * bmWidth.
    layout.bmiHeader.biHeight = -info.bmHeight;
    layout.bmiHeader.biBitCount = 32;
    TRGBColors all(std::size_t(info.bmWidth) * std::size_t(info.bmHeight));
    HDC dc = CreateCompatibleDC(nullptr);
    const int lines = GetDIBits(dc, ABitmap, 0, UINT(info.bmHeight), all.data(), &layout, DIB_RGB_COLORS);
    DeleteDC(dc);
    // A partial read counts as failure, and AColors is still untouched at this point.
    if (lines != info.bmHeight) return false;
    AColors.clear();
    AColors.reserve(std::size_t(R.Width()) * std::size_t(R.Height()));
    // With a bitmap 32 wide and R.Left at 16, the first pixel taken from row 2 is number 2 * 32 +
    // 16 = 80.
    for (Integer y = R.Top; y < R.Bottom; ++y)
        for (Integer x = R.Left; x < R.Right; ++x) AColors.push_back(all[std::size_t(y) * std::size_t(info.bmWidth) + std::size_t(x)]);
    return true;
}

void SetBitmapPixels(TBitmap* ABitmap, Integer AWidth, Integer AHeight, const TRGBColors& AColors) {
    ABitmap->SetPixelFormat(pf32bit);
    ABitmap->SetSize(AWidth, AHeight);
    WriteBitmapColors(ABitmap, AColors, true);
    ABitmap->SetModified(true);
}

// A mask that hides nothing.
std::unique_ptr<TcxBitmap> OpaqueMask(Integer AWidth, Integer AHeight) {
    auto mask = std::make_unique<TcxBitmap>(AWidth, AHeight, pf1bit);
    mask->Canvas()->Brush()->SetColor(clBlack);
    mask->Canvas()->FillRect(mask->ClientRect());
    return mask;
}

// The number of cells an added image fills: whole multiples of the cell are cut into cells.
Integer CellCount(TBitmap* AImage, Integer ACellWidth, Integer ACellHeight) {
    // With 16 by 16 cells, a 48 by 32 image gives 3 * 2 = 6 cells, while a 40 by 16 one is no
    // whole multiple and counts as 1. The test must agree with the one in AddToInternalCollection.
    if (!AImage || AImage->Width() % ACellWidth != 0 || AImage->Height() % ACellHeight != 0) return 1;
    return std::max(1, (AImage->Width() / ACellWidth) * (AImage->Height() / ACellHeight));
}

UINT NativeLoadFlags(TLoadResources AFlags) {
    UINT result = 0;
    if (AFlags.Contains(lrDefaultSize)) result |= LR_DEFAULTSIZE;
    if (AFlags.Contains(lrFromFile)) result |= LR_LOADFROMFILE;
    if (AFlags.Contains(lrMap3DColors)) result |= LR_LOADMAP3DCOLORS;
    if (AFlags.Contains(lrTransparent)) result |= LR_LOADTRANSPARENT;
    if (AFlags.Contains(lrMonoChrome)) result |= LR_MONOCHROME;
    return result;
}

// The list's own counter, so that the host's change notification stays quiet inside.
class TLock {
public:
    explicit TLock(TcxImageList* AList) : FList(AList) { FList->BeginUpdate(); }
    // CancelUpdate lowers the counter without notifying, so code that uses this lock calls Change
    // itself once the scope has closed.
    ~TLock() { FList->CancelUpdate(); }

private:
    TcxImageList* FList;
};

// The constant exists so that the registration runs during static initialisation. The names are
// the ones streamed with the items, so renaming one would stop stored forms from finding it.
const bool itemPublished = PublishProperties(TcxImageInfoItem::StaticClass(), {
    PublishedProperty(u"Image", &TcxImageInfoItem::Image, &TcxImageInfoItem::SetImage),
    PublishedProperty(u"Mask", &TcxImageInfoItem::Mask, &TcxImageInfoItem::SetMask),
    PublishedProperty(u"MaskColor", &TcxImageInfoItem::MaskColor, &TcxImageInfoItem::SetMaskColor).Default(clNone),
});

const bool listPublished = PublishProperties(TcxImageList::StaticClass(), {
    PublishedProperty(u"BkColor", &TCustomImageList::BkColor, &TCustomImageList::SetBkColor).Default(clNone),
    PublishedProperty(u"BlendColor", &TCustomImageList::BlendColor, &TCustomImageList::SetBlendColor).Default(clNone),
    // A library list starts at 32 bits, so that is what its forms leave out.
    PublishedPropertyOf<TcxImageList>(u"ColorDepth", &TCustomImageList::ColorDepth, &TcxImageList::SetColorDepth).Default(cd32Bit),
    PublishedProperty(u"CompressData", &TcxImageList::CompressData, &TcxImageList::SetCompressData).Default(false),
    PublishedProperty(u"DrawingStyle", &TCustomImageList::DrawingStyle, &TCustomImageList::SetDrawingStyle).Default(dsNormal),
    PublishedProperty(u"ImageType", &TCustomImageList::ImageType, &TCustomImageList::SetImageType).Default(itImage),
    PublishedProperty(u"ShareImages", &TCustomImageList::ShareImages, &TCustomImageList::SetShareImages).Default(false),
    PublishedProperty(u"Height", &TcxImageList::ListHeight, &TcxImageList::SetHeight).Default(16),
    PublishedProperty(u"Width", &TcxImageList::ListWidth, &TcxImageList::SetWidth).Default(16),
    PublishedProperty(u"OnChange", &TCustomImageList::OnChange, &TCustomImageList::SetOnChange),
});

}  // namespace

// ---- TcxImageInfo

TcxImageInfo::TcxImageInfo()
    : FImage(std::make_unique<TcxBitmap>()), FMask(std::make_unique<TcxBitmap>()),
      FInternalMask(std::make_unique<TcxBitmap>()) {}

TcxImageInfo::~TcxImageInfo() = default;

// Goes through SetImage and SetMask, so the bitmaps' contents are assigned and the two objects do
// not share them. The internal mask is not carried over, since it can be rebuilt from the native
// list.
void TcxImageInfo::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxImageInfo*>(Source);
    if (!source) {
        inherited::Assign(Source);
        return;
    }
    SetImage(source->Image());
    SetMask(source->Mask());
    FMaskColor = source->FMaskColor;
}

// Empty bitmaps are skipped, as they hold nothing to let go of. The internal mask is not included.
void TcxImageInfo::Dormant() {
    for (TcxBitmap* bitmap : {FImage.get(), FMask.get()})
        if (!bitmap->Empty()) bitmap->Dormant();
}

// Assigns the contents and does not keep the pointer. Callers depend on this:
// AddToInternalCollection passes bitmaps that live on its own stack.
void TcxImageInfo::SetImage(TBitmap* Value) { FImage->Assign(Value); }

void TcxImageInfo::SetMask(TBitmap* Value) { FMask->Assign(Value); }

// ---- TcxImageInfoItem

TcxImageInfoItem::TcxImageInfoItem(TCollection* ACollection)
    : TCollectionItem(ACollection), FImageInfo(std::make_unique<TcxImageInfo>()) {
    // A new item takes over the collection's setting, so items created later, streamed ones
    // included, match those already there.
    if (auto* images = dynamic_cast<TcxImageInfoCollection*>(ACollection)) SetCompressData(images->CompressData());
}

TcxImageInfoItem::TcxImageInfoItem(TCollection* ACollection, TBitmap* AImage, TBitmap* AMask, TColor AMaskColor)
    : TcxImageInfoItem(ACollection) {
    SetImage(AImage);
    SetMask(AMask);
    SetMaskColor(AMaskColor);
}

TcxImageInfoItem::~TcxImageInfoItem() = default;

void TcxImageInfoItem::Assign(TPersistent* Source) {
    if (auto* source = dynamic_cast<TcxImageInfoItem*>(Source)) {
        FImageInfo->Assign(source->ImageInfo());
        return;
    }
    inherited::Assign(Source);
}

// True when both bitmaps compress, so a mixed state reads as false.
bool TcxImageInfoItem::CompressData() const {
    return FImageInfo->Image()->CompressData() && FImageInfo->Mask()->CompressData();
}

void TcxImageInfoItem::SetCompressData(bool Value) {
    FImageInfo->Image()->SetCompressData(Value);
    FImageInfo->Mask()->SetCompressData(Value);
}

// ---- TcxImageInfoCollection

TcxImageInfoCollection::TcxImageInfoCollection(TcxImageList* AImageList)
    : TCollection(TcxImageInfoItem::StaticClass()), FImageList(AImageList) {}

// AMask may be null for an image without a mask of its own. The bitmaps are made dormant straight
// after being filled, so a long list does not hold a live handle for each image.
TcxImageInfoItem* TcxImageInfoCollection::Add(TBitmap* AImage, TBitmap* AMask, TColor AMaskColor) {
    auto* item = static_cast<TcxImageInfoItem*>(TCollection::Add());
    item->SetImage(AImage);
    item->SetMask(AMask);
    item->SetMaskColor(AMaskColor);
    item->ImageInfo()->Dormant();
    return item;
}

void TcxImageInfoCollection::Move(Integer ACurrentIndex, Integer ANewIndex) { Items(ACurrentIndex)->SetIndex(ANewIndex); }

void TcxImageInfoCollection::Delete(Integer AIndex) {
    // Follows the native convention in which index -1 means the whole list.
    if (AIndex == -1)
        Clear();
    else
        TCollection::Delete(AIndex);
}

// The value is kept for items added later as well as applied to the present ones.
void TcxImageInfoCollection::SetCompressData(bool Value) {
    FCompressData = Value;
    for (Integer i = 0; i < Count(); ++i) Items(i)->SetCompressData(Value);
}

TPersistent* TcxImageInfoCollection::GetOwner() { return FImageList; }

// ---- TcxImageList

TcxImageList::TcxImageList(TComponent* AOwner) : TDragImageList(AOwner) { InitializeList(); }

TcxImageList::TcxImageList(TComponent* AOwner, Integer AWidth, Integer AHeight)
    : TDragImageList(AOwner, AWidth, AHeight) {
    InitializeList();
}

TcxImageList::~TcxImageList() {
    // Change links may still ask while the host part goes; the images go first.
    ++FLockCount;
    FImages.reset();
}

// The lock keeps SetColorDepth from announcing a list that is still being built, and CancelUpdate
// then opens it without a notification. The collection must exist before SetColorDepth runs,
// because that method reads its count.
void TcxImageList::InitializeList() {
    BeginUpdate();
    FImages = std::make_unique<TcxImageInfoCollection>(this);
    FAlphaBlending = true;
    SetColorDepth(cd32Bit);
    CancelUpdate();
}

void TcxImageList::SetColorDepth(TColorDepth Value) {
    if (Value == ColorDepth()) return;
    {
        // The host remakes its native list empty; the images come back from the collection.
        TLock lock(this);
        TDragImageList::SetColorDepth(Value);
    }
    // With images present, SynchronizeHandle fills the emptied native list and notifies through
    // its EndUpdate. Without any, only the notification is left to do.
    if (FImages->Count() > 0)
        SynchronizeHandle();
    else
        Change();
}

void TcxImageList::BeginUpdate() { ++FLockCount; }

// Unlike EndUpdate, this closes the bracket silently. Both must pair with a BeginUpdate, since the
// counter is not checked for going below zero.
void TcxImageList::CancelUpdate() { --FLockCount; }

// Brackets nest: with two BeginUpdate calls open, the first EndUpdate brings the counter to 1 and
// stays quiet, and the second reaches 0 and calls Change.
void TcxImageList::EndUpdate() {
    if (--FLockCount == 0) Change();
}

// Decides between telling listeners and repairing the collection. While the list is locked,
// loading, reading or being destroyed it does nothing, because the two sides may then differ for
// good reason.
void TcxImageList::Change() {
    if (FLockCount > 0 || !FImages) return;
    const TComponentState state = ComponentState();
    if (state.Contains(csLoading) || state.Contains(csReading) || state.Contains(csDestroying)) return;
    // A differing count means the native list was changed without the collection, which is then
    // rebuilt from it. Equal counts are taken as in step and contents are not compared, so code
    // that alters images without changing their number must update the collection itself.
    if (Count() == FImages->Count())
        TDragImageList::Change();
    else
        SynchronizeImageInfo();
}

void TcxImageList::Loaded() {
    // The inherited call has to come first: it ends the loading state, during which Change returns
    // early. The Change after it then builds the collection for a form that brought only native
    // data.
    TDragImageList::Loaded();
    Change();
}

// ---- Keeping the collection

void TcxImageList::AddToInternalCollection(TBitmap* AImage, TBitmap* AMask, TColor AMaskColor) {
    // During SynchronizeHandle the images come from the collection itself, and adding them again
    // would double it.
    if (FSynchronization || !AImage) return;
    const Integer w = Width(), h = Height();
    const Integer columns = AImage->Width() / w, rows = AImage->Height() / h;
    // The native list cuts a strip into cells, so the collection must hold one item per cell. With
    // 16 by 16 cells a 48 by 16 image becomes three items; one of 16 by 16, or of 40 by 16, is
    // kept whole as a single item.
    const bool cut = AImage->Width() % w == 0 && AImage->Height() % h == 0 && columns * rows > 1;
    if (!cut) {
        FImages->Add(AImage, AMask, AMaskColor);
        return;
    }
    const bool hasMask = !IsEmptyBitmap(AMask);
    for (Integer row = 0; row < rows; ++row)
        for (Integer column = 0; column < columns; ++column) {
            // Cells are taken row by row from the left, and the mask is cut at the same origin so
            // that each piece stays with its image.
            const TPoint origin{column * w, row * h};
            TcxBitmap image(w, h, AImage->PixelFormat());
            image.CopyBitmap(AImage, image.ClientRect(), origin);
            std::unique_ptr<TcxBitmap> mask;
            if (hasMask) {
                mask = std::make_unique<TcxBitmap>(w, h, AMask->PixelFormat());
                mask->CopyBitmap(AMask, mask->ClientRect(), origin);
            }
            FImages->Add(&image, mask.get(), AMaskColor);
        }
}

// The update brackets below end however their step ends: a list left locked or still
// synchronising would keep no further image and tell no one of its changes.
void TcxImageList::SynchronizeImageInfo() {
    FImages->BeginUpdate();
    ThenClosing(
        [this] {
            // The native list is the source here and the collection is refilled from it. Items are
            // added directly rather than through Add, which would write to the native list again.
            FImages->Clear();
            for (Integer i = 0, n = Count(); i < n; ++i) {
                TcxBitmap image, mask;
                GetImageInfo(Handle(), i, &image, &mask);
                mask.SetPixelFormat(pf1bit);
                FImages->Add(&image, &mask, clNone);
            }
        },
        [this] { FImages->EndUpdate(); });
}

// The reverse of SynchronizeImageInfo: the native list is emptied and refilled from the
// collection. The flag keeps Add and AddMasked from feeding the collection, and the lock keeps
// their Change calls from seeing half-filled counts.
void TcxImageList::SynchronizeHandle() {
    BeginUpdate();
    FSynchronization = true;
    ThenClosing(
        [this] {
            // Calls the host's version, because this class's Delete is the one that also looks
            // after the collection.
            TDragImageList::Delete(-1);
            for (Integer i = 0; i < FImages->Count();) {
                TcxImageInfoItem* item = FImages->Items(i);
                // An item with its own mask goes in with it; one without is masked by its colour,
                // or added opaque when that colour is clNone.
                const Integer added = IsEmptyBitmap(item->Mask()) ? AddMasked(item->Image(), item->MaskColor())
                                                                  : Add(item->Image(), item->Mask());
                if (added == -1) {
                    // An image the native list refuses leaves the collection too, so indexes and
                    // counts still match. The index stays put, because the next item has moved
                    // into this place.
                    FImages->Delete(i);
                } else {
                    item->ImageInfo()->Dormant();
                    ++i;
                }
            }
        },
        [this] {
            // Lowered before EndUpdate, so that images a listener adds during the notification are
            // kept in the collection again.
            FSynchronization = false;
            EndUpdate();
        });
}

// ---- Adding

Integer TcxImageList::Add(TBitmap* AImage, TBitmap* AMask) {
    if (IsEmptyBitmap(AImage)) return -1;
    std::unique_ptr<TcxBitmap> opaque;
    TBitmap* mask = AMask;
    // The native list gets a mask that hides nothing, but the collection below receives the
    // original AMask. The item therefore still shows that the image came without one.
    if (IsEmptyBitmap(mask)) {
        opaque = OpaqueMask(Width(), Height());
        mask = opaque.get();
    }
    const Integer result = ImageList_Add(Handle(), AImage->Handle(), mask->Handle());
    if (result != -1) AddToInternalCollection(AImage, AMask, clNone);
    Change();
    return result;
}

Integer TcxImageList::AddMasked(TBitmap* AImage, TColor AMaskColor) {
    if (AMaskColor == clNone) return Add(AImage, nullptr);
    if (IsEmptyBitmap(AImage)) return -1;
    // The native call works on a copy, so the collection receives the caller's pixels unaltered
    // whatever happens to the bitmap in masking.
    TcxBitmap copy;
    copy.Assign(AImage);
    Integer result = ImageList_AddMasked(Handle(), copy.Handle(), NativeColor(AMaskColor));
    // An index past the end of the list is treated as a failed add, so the collection does not
    // gain an item without a native image.
    if (result >= Count()) result = -1;
    if (result != -1) AddToInternalCollection(AImage, nullptr, AMaskColor);
    Change();
    return result;
}

Integer TcxImageList::AddIcon(TIcon* AIcon) {
    Integer result;
    {
        // The lock keeps a notification from the host out until the collection has its item.
        // Otherwise Change would find the counts apart and rebuild the whole collection.
        TLock lock(this);
        result = TDragImageList::AddIcon(AIcon);
    }
    if (result != -1 && !FSynchronization) {
        TcxBitmap image, mask;
        // The icon's image and mask are read back from the last native cell, since there are no
        // source bitmaps to store.
        GetImageInfo(Handle(), Count() - 1, &image, &mask);
        mask.SetPixelFormat(pf1bit);
        FImages->Add(&image, &mask, clNone);
    }
    Change();
    return result;
}

Integer TcxImageList::AddBitmap(TBitmap* AImage, TBitmap* AMask, TColor AMaskColor, bool AStretch, bool ASmooth) {
    if (IsEmptyBitmap(AImage)) return -1;
    const Integer w = Width(), h = Height();
    // Returns null when the bitmap already has the cell's size, and the caller then uses the
    // original. Otherwise it returns a 32-bit bitmap of exactly one cell, either stretched or
    // centred.
    auto fitted = [&](TBitmap* ASource, TColor AFill, bool ASmoothAllowed) -> std::unique_ptr<TcxBitmap> {
        if (ASource->Width() == w && ASource->Height() == h) return nullptr;
        auto result = std::make_unique<TcxBitmap32>(w, h, true);
        if (AStretch) {
            TcxBitmap32 source(ASource->Width(), ASource->Height(), true);
            source.CopyBitmap(ASource);
            // A source below 32 bits carries no alpha of its own, so it is made opaque before
            // blending; otherwise its pixels could vanish.
            if (GetBitmapBitsPerPixel(ASource) != 32) source.MakeOpaque();
            source.AlphaBlend(result.get(), result->ClientRect(), ASmoothAllowed && ASmooth && GetBitmapBitsPerPixel(ASource) == 32);
        } else {
            if (AFill != clNone) {
                // The border around a smaller image takes the mask colour, so AddMasked makes it
                // transparent along with the rest of that colour.
                result->Canvas()->Brush()->SetColor(AFill);
                result->Canvas()->FillRect(result->ClientRect());
            }
            // In a 16-pixel cell, a source 10 wide starts at (16 - 10) / 2 = 3. One 20 wide starts
            // at -2 and loses two pixels on either side.
            const TRect target = Bounds((w - ASource->Width()) / 2, (h - ASource->Height()) / 2, ASource->Width(),
                                        ASource->Height());
            result->CopyBitmap(ASource, target, TPoint{0, 0});
        }
        return result;
    };
    std::unique_ptr<TcxBitmap> image = fitted(AImage, AMaskColor, true);
    // The mask is fitted without smoothing, since blended edge values have no meaning in a mask.
    std::unique_ptr<TcxBitmap> mask = IsEmptyBitmap(AMask) ? nullptr : fitted(AMask, clNone, false);
    TBitmap* imageToAdd = image ? image.get() : AImage;
    TBitmap* maskToAdd = mask ? mask.get() : AMask;
    if (!IsEmptyBitmap(maskToAdd)) return Add(imageToAdd, maskToAdd);
    return AddMasked(imageToAdd, AMaskColor);
}

Integer TcxImageList::AddImage(TCustomImageList* AValue, Integer AIndex) {
    if (!AValue || AIndex < 0 || AIndex >= AValue->Count()) return -1;
    // The new image is appended, so its index is the count before copying.
    const Integer result = Count();
    CopyImages(AValue, AIndex, AIndex);
    return result;
}

void TcxImageList::AddImages(TCustomImageList* AImages) { CopyImages(AImages, 0, -1); }

// The range is inclusive, a negative end means up to the last image, and a start below 0 is raised
// to 0. AddImages passes 0 and -1 for everything, while AddImage passes the same index twice.
void TcxImageList::CopyImages(TCustomImageList* AImages, Integer AStartIndex, Integer AEndIndex) {
    if (!AImages) return;
    auto* source = dynamic_cast<TcxImageList*>(AImages);
    std::unique_ptr<TcxImageList> copy;
    // A plain host list has no collection to read, so it is first assigned to a temporary list of
    // this class. That Assign reads native handles itself and does not come back here.
    if (!source) {
        copy = std::make_unique<TcxImageList>(nullptr);
        copy->Assign(AImages);
        source = copy.get();
    }
    // Adding to the list being copied would change the collection while the loop walks through it.
    if (source == this) return;
    const Integer last = source->FImages->Count() - 1;
    if (AEndIndex < 0 || AEndIndex > last) AEndIndex = last;
    for (Integer i = std::max(AStartIndex, 0); i <= AEndIndex; ++i) {
        TcxImageInfoItem* item = source->FImages->Items(i);
        if (!IsEmptyBitmap(item->Mask()))
            Add(item->Image(), item->Mask());
        else
            AddMasked(item->Image(), item->MaskColor());
    }
}

// ---- Inserting, replacing, moving and deleting

void TcxImageList::MoveAddedImages(Integer AIndex, Integer AFirst, TBitmap* AImage) {
    if (AFirst < 0) return;
    const Integer added = CellCount(AImage, Width(), Height());
    // Inserting a strip of two cells at 1 into a list of three appends them at 3 and 4, then moves
    // 3 to 1 and 4 to 2. The first move leaves index 4 alone, so the cells keep their order.
    for (Integer k = 0; k < added; ++k) Move(AFirst + k, AIndex + k);
}

void TcxImageList::Insert(Integer AIndex, TBitmap* AImage, TBitmap* AMask) {
    // An index equal to the count is allowed and appends; the move afterwards then has nothing to
    // do.
    if (AIndex < 0 || AIndex > Count()) return;
    MoveAddedImages(AIndex, Add(AImage, AMask), AImage);
}

void TcxImageList::InsertMasked(Integer AIndex, TBitmap* AImage, TColor AMaskColor) {
    if (AIndex < 0 || AIndex > Count()) return;
    MoveAddedImages(AIndex, AddMasked(AImage, AMaskColor), AImage);
}

void TcxImageList::InsertIcon(Integer AIndex, TIcon* AIcon) {
    if (AIndex < 0 || AIndex > Count()) return;
    const Integer first = AddIcon(AIcon);
    if (first >= 0) Move(first, AIndex);
}

void TcxImageList::Replace(Integer AIndex, TBitmap* AImage, TBitmap* AMask) {
    // Deleting first makes replacing the last image work: with three images, deleting index 2
    // leaves a count of 2, and inserting at 2 appends.
    Delete(AIndex);
    Insert(AIndex, AImage, AMask);
}

void TcxImageList::ReplaceMasked(Integer AIndex, TBitmap* AImage, TColor AMaskColor) {
    Delete(AIndex);
    InsertMasked(AIndex, AImage, AMaskColor);
}

void TcxImageList::ReplaceIcon(Integer AIndex, TIcon* AIcon) {
    Delete(AIndex);
    InsertIcon(AIndex, AIcon);
}

void TcxImageList::Move(Integer ACurIndex, Integer ANewIndex) {
    const Integer count = Count();
    if (ACurIndex == ANewIndex || ACurIndex < 0 || ANewIndex < 0 || ACurIndex >= count || ANewIndex >= count) return;
    const Integer step = ANewIndex > ACurIndex ? 1 : -1;
    // Swaps neighbours until the image arrives, so those in between shift by one and keep their
    // order. Moving 1 to 3 in A B C D gives A C B D, then A C D B, the same order the collection's
    // Move produces.
    for (Integer i = ACurIndex; i != ANewIndex; i += step) ImageList_Copy(Handle(), i + step, Handle(), i, ILCF_SWAP);
    if (!FSynchronization && ACurIndex < FImages->Count() && ANewIndex < FImages->Count())
        FImages->Move(ACurIndex, ANewIndex);
    Change();
}

void TcxImageList::Delete(Integer AIndex) {
    {
        // Holds back Change while the native list is already shorter than the collection; without
        // the lock the mismatch would trigger a full rebuild.
        TLock lock(this);
        TDragImageList::Delete(AIndex);
        if (!FSynchronization && (AIndex == -1 || AIndex < FImages->Count())) FImages->Delete(AIndex);
    }
    Change();
}

// ---- Reading images back

void TcxImageList::GetImageInfo(Integer AIndex, TBitmap* AImage, TBitmap* AMask) {
    if (AIndex < 0 || AIndex >= Count() || AIndex >= FImages->Count()) return;
    TcxImageInfo* info = FImages->Items(AIndex)->ImageInfo();
    // Stored 32-bit pixels are handed out as they are, alpha included. Images of other depths are
    // read from the native list instead.
    if (GetBitmapBitsPerPixel(info->Image()) != 32) {
        GetImageInfo(Handle(), AIndex, AImage, AMask);
    } else {
        if (AImage) AImage->Assign(info->Image());
        if (AMask) {
            if (!IsEmptyBitmap(info->Mask())) {
                AMask->Assign(info->Mask());
            } else {
                // An image without its own mask gets the one the native list made for it, read
                // once and kept in the internal mask for later calls.
                if (IsEmptyBitmap(info->InternalMask())) GetImageInfo(Handle(), AIndex, nullptr, info->InternalMask());
                AMask->Assign(info->InternalMask());
            }
        }
    }
    info->Dormant();
}

void TcxImageList::GetImageInfo(TCustomImageList* AImages, Integer AIndex, TBitmap* AImage, TBitmap* AMask) {
    if (!AImages) return;
    if (auto* images = dynamic_cast<TcxImageList*>(AImages))
        images->GetImageInfo(AIndex, AImage, AMask);
    else
        GetImageInfo(AImages->Handle(), AIndex, AImage, AMask);
}

// Reads straight from the native bitmaps. Index -1 asks for the whole strip instead of one cell:
// cell 0 is queried just to get the bitmap handles, so an empty list returns with both outputs
// untouched. The handles belong to the image list and are not deleted here.
void TcxImageList::GetImageInfo(HIMAGELIST AHandle, Integer AIndex, TBitmap* AImage, TBitmap* AMask) {
    IMAGEINFO info;
    if (!ImageList_GetImageInfo(AHandle, AIndex == -1 ? 0 : AIndex, &info)) return;
    TRect cell = info.rcImage;
    if (AIndex == -1) {
        BITMAP strip;
        if (GetObject(info.hbmImage, sizeof strip, &strip) != int(sizeof strip)) return;
        cell = Rect(0, 0, strip.bmWidth, strip.bmHeight);
    }
    TRGBColors colors;
    if (AImage && ReadHandleRect(info.hbmImage, cell, colors)) SetBitmapPixels(AImage, cell.Width(), cell.Height(), colors);
    if (!AMask) return;
    // With no readable mask the pixels become zero, which is black and hides nothing, as in
    // OpaqueMask. The assignment also replaces the image colours still in the buffer.
    if (!info.hbmMask || !ReadHandleRect(info.hbmMask, cell, colors))
        colors.assign(std::size_t(cell.Width()) * std::size_t(cell.Height()), TRGBQuad{});
    SetBitmapPixels(AMask, cell.Width(), cell.Height(), colors);
}

Integer TcxImageList::GetPixelFormat(HIMAGELIST AHandle) {
    IMAGEINFO info;
    BITMAP bitmap;
    // An empty list has no image 0 to ask about, so its result is 0.
    if (!ImageList_GetImageInfo(AHandle, 0, &info) || GetObject(info.hbmImage, sizeof bitmap, &bitmap) != int(sizeof bitmap))
        return 0;
    return bitmap.bmBitsPixel;
}

// ---- Settings and whole-list operations

void TcxImageList::SetSize(Integer AWidth, Integer AHeight) {
    // Sizes are kept at 1 or more because the cell width and height are used as divisors when
    // images are cut into cells.
    AWidth = std::max(AWidth, 1);
    AHeight = std::max(AHeight, 1);
    if (AWidth == Width() && AHeight == Height()) return;
    BeginUpdate();
    ThenClosing(
        [&] {
            // A new cell size drops the present images; they are not rescaled.
            Clear();
            TDragImageList::SetSize(AWidth, AHeight);
        },
        [this] { EndUpdate(); });
}

void TcxImageList::SetHandle(HIMAGELIST Value) {
    // A temporary host list carries the handle, so that Assign can pass its images through Add and
    // the collection gets them too.
    TCustomImageList wrapper(nullptr);
    wrapper.SetHandle(Value);
    Assign(&wrapper);
}

void TcxImageList::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TCustomImageList*>(Source);
    if (!source) return;
    BeginUpdate();
    ThenClosing(
        [&] {
            // The host's Assign brings over the settings. The images it may bring are cleared
            // again and added one at a time, because only that route fills the collection as well.
            TDragImageList::Assign(source);
            Clear();
            if (auto* images = dynamic_cast<TcxImageList*>(source)) {
                CopyImages(images);
            } else {
                for (Integer i = 0, n = source->Count(); i < n; ++i) {
                    TcxBitmap image, mask;
                    GetImageInfo(source->Handle(), i, &image, &mask);
                    mask.SetPixelFormat(pf1bit);
                    Add(&image, &mask);
                }
            }
        },
        [this] { EndUpdate(); });
}

// Runs a host loader that fills just the native list, then rebuilds the collection from it, even
// when the loader reports failure. The rebuild is called directly because Change is muted inside
// the bracket; the counts then match, and EndUpdate can notify once.
template <typename TLoad>
bool TcxImageList::LoadAndSynchronize(TLoad ALoad) {
    bool result = false;
    BeginUpdate();
    ThenClosing(
        [&] {
            result = ALoad();
            SynchronizeImageInfo();
        },
        [this] { EndUpdate(); });
    return result;
}

bool TcxImageList::GetResource(TResType AResType, const String& AName, Integer AWidth, TLoadResources ALoadFlags,
                               TColor AMaskColor) {
    return LoadAndSynchronize(
        [&] { return TDragImageList::GetResource(AResType, AName, AWidth, ALoadFlags, AMaskColor); });
}

bool TcxImageList::ResourceLoad(TResType AResType, const String& AName, TColor AMaskColor) {
    return LoadAndSynchronize([&] { return TDragImageList::ResourceLoad(AResType, AName, AMaskColor); });
}

bool TcxImageList::FileLoad(TResType AResType, const String& AName, TColor AMaskColor) {
    return LoadAndSynchronize([&] { return TDragImageList::FileLoad(AResType, AName, AMaskColor); });
}

bool TcxImageList::LoadImage(const String& AResourceName, TColor AMaskColor, Integer AWidth, TLoadResources AFlags) {
    // LR_CREATEDIBSECTION keeps the bitmap's own colour format instead of converting it to the
    // display's. The loaded list is a temporary source, and its images are appended to those
    // already here.
    HIMAGELIST loaded = ImageList_LoadImage(nullptr, AResourceName.c_str(), AWidth, AllocBy(), NativeColor(AMaskColor),
                                            IMAGE_BITMAP, LR_CREATEDIBSECTION | NativeLoadFlags(AFlags));
    if (!loaded) return false;
    TCustomImageList source(nullptr);
    source.SetHandle(loaded);
    CopyImages(&source);
    return true;
}

// ---- Drawing

namespace {

UINT DrawingStyleFlags(TDrawingStyle AStyle, TImageType AType) {
    // Indexed by TDrawingStyle, so the order must stay focus, selected, normal, transparent.
    // ILD_NORMAL is 0 and adds nothing to the combination.
    static const UINT styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
    return styles[AStyle] | (AType == itMask ? ILD_MASK : ILD_NORMAL);
}

}  // namespace

void TcxImageList::Draw(TCanvas* ACanvas, const TRect& ARect, Integer AIndex, bool AStretch, bool ASmoothResize,
                        bool AEnabled) {
    DrawImage(ACanvas, ARect, AIndex, AStretch, ASmoothResize, AEnabled, DrawingStyleFlags(DrawingStyle(), ImageType()));
}

void TcxImageList::DoDraw(Integer Index, TCanvas* Canvas, Integer X, Integer Y, UINT Style, bool Enabled) {
    DrawImage(Canvas, Bounds(X, Y, Width(), Height()), Index, false, false, Enabled, Style);
}

void TcxImageList::DrawImage(TCanvas* ACanvas, const TRect& ARect, Integer AIndex, bool AStretch, bool ASmoothResize,
                             bool AEnabled, UINT AStyle) {
    if (!ACanvas) return;
    // Stretching to the cell's own size is treated as no stretching. The image is then centred: a
    // 16-pixel cell in a rectangle 24 wide starts 4 pixels in.
    const bool stretch = AStretch && !(ARect.Width() == Width() && ARect.Height() == Height());
    const TRect imageRect = stretch ? ARect : CenterRectOfSize(ARect, Width(), Height());
    const Integer mode = AEnabled ? idmNormal : idmDisabled;
    if (FAlphaBlending) {
        DrawGlyphOrImage(ACanvas->Handle(), imageRect, ARect, nullptr, this, AIndex, mode, ASmoothResize);
    } else if (stretch) {
        // The native list draws the cell at its natural size into a 32-bit bitmap, which
        // DrawGlyphOrImage then scales. The zero width and height passed to ImageList_DrawEx mean
        // the full image.
        TcxBitmap cell(Width(), Height(), pf32bit);
        ImageList_DrawEx(Handle(), AIndex, cell.Canvas()->Handle(), 0, 0, 0, 0, NativeColor(BkColor()),
                         NativeColor(BlendColor()), AStyle);
        DrawGlyphOrImage(ACanvas->Handle(), imageRect, ARect, &cell, nullptr, -1, mode, ASmoothResize);
    } else {
        // Names the host's version explicitly, because this class's DoDraw leads back to DrawImage
        // and would recurse without end.
        TDragImageList::DoDraw(AIndex, ACanvas, imageRect.Left, imageRect.Top, AStyle, AEnabled);
    }
}

// ---- Streaming

bool TcxImageList::IsImageInfoStored(TFiler* Filer) {
    auto* ancestor = dynamic_cast<TcxImageList*>(Filer->Ancestor());
    // Without an ancestor form there is nothing to compare with, so the images are stored whenever
    // there are some.
    if (!ancestor) return Count() > 0;
    if (Count() == 0 && ancestor->Count() == 0) return false;
    TMemoryStream mine, theirs;
    TInterfacePtr<IStream> mineAdapter(new TStreamAdapter(&mine)), theirsAdapter(new TStreamAdapter(&theirs));
    ImageList_Write(Handle(), mineAdapter.Get());
    ImageList_Write(ancestor->Handle(), theirsAdapter.Get());
    // The two native streams are compared byte for byte. Sizes are checked first, so memcmp does
    // not read past the shorter one.
    return mine.Size() != theirs.Size() ||
           std::memcmp(mine.Memory(), theirs.Memory(), static_cast<std::size_t>(mine.Size())) != 0;
}

// The stored collection is the source when loading, and the native list is rebuilt from it
// afterwards. Items the native list refuses are dropped on the way.
void TcxImageList::ReadImageInfo(TReader* AReader) {
    FImages->Clear();
    AReader->ReadCollection(FImages.get());
    SynchronizeHandle();
}

void TcxImageList::WriteImageInfo(TWriter* AWriter) { AWriter->WriteCollection(FImages.get()); }

void TcxImageList::DefineProperties(TFiler* Filer) {
    // Goes past the host list to TComponent, so the host's own stored properties are not defined
    // as well; the ones needed here are defined below.
    TComponent::DefineProperties(Filer);
    Filer->DefineProperty(
        u"FormatVersion", [this](TReader* reader) { FFormatVersion = reader->ReadInteger(); },
        [this](TWriter* writer) {
            FFormatVersion = 1;
            writer->WriteInteger(FFormatVersion);
        },
        true);
    auto* ancestor = dynamic_cast<TcxImageList*>(Filer->Ancestor());
    // Written when there is no ancestor or its value differs, so an inherited form stores just its
    // own changes.
    Filer->DefineProperty(
        u"DesignInfo", [this](TReader* reader) { FDesignInfo = reader->ReadInteger(); },
        [this](TWriter* writer) { writer->WriteInteger(FDesignInfo); },
        !ancestor || ancestor->FDesignInfo != FDesignInfo);
    Filer->DefineProperty(
        u"ImageInfo", [this](TReader* reader) { ReadImageInfo(reader); },
        [this](TWriter* writer) { WriteImageInfo(writer); }, IsImageInfoStored(Filer));
    // Forms written by the plain host list still load: the collection then follows the native
    // list through the change notification.
    if (dynamic_cast<TReader*>(Filer))
        Filer->DefineBinaryProperty(u"Bitmap", [this](TStream* s) { ReadData(s); }, nullptr, false);
}
