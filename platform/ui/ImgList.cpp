// TCustomImageList and TChangeLink over the common-controls image list.

#include "platform/ui/ImgList.h"

#include "platform/rtl/Filer.h"
#include "platform/rtl/StreamAdapter.h"
#include "platform/win/GdiObjects.h"
#include "platform/win/SysColors.h"

#include <algorithm>
#include <cstring>

namespace {

// Changes the body makes are told once, after it; a handler that raises while they are told
// reaches the caller, and the list is unlocked either way.
template <class B>
void WithUpdateLocked(TCustomImageList* List, B&& Body) {
    // Locks nest through updateCount_, so a body may call other methods that lock the same list;
    // only the outermost unlock reports.
    List->BeginUpdate();
    ThenClosing(std::forward<B>(Body), [List] { List->EndUpdate(); });
}

// clNone and clDefault are handled first because they are not colours: the image list has its own
// special values for "no colour" and "default colour", which ColorToRGB can't supply.
COLORREF ListColour(TColor c) {
    if (c == clNone) return CLR_NONE;
    if (c == clDefault) return CLR_DEFAULT;
    return static_cast<COLORREF>(ColorToRGB(c));
}

UINT DepthFlags(TColorDepth depth) {
    switch (depth) {
    case cd4Bit: return ILC_COLOR4;
    case cd8Bit: return ILC_COLOR8;
    case cd16Bit: return ILC_COLOR16;
    case cd24Bit: return ILC_COLOR24;
    case cd32Bit: return ILC_COLOR32;
    // A depth not listed above gets a device-dependent bitmap, matching the screen.
    default: return ILC_COLORDDB;
    }
}

UINT NativeLoadFlags(TLoadResources flags) {
    UINT out = 0;
    if (flags.Contains(lrDefaultSize)) out |= LR_DEFAULTSIZE;
    if (flags.Contains(lrFromFile)) out |= LR_LOADFROMFILE;
    if (flags.Contains(lrMap3DColors)) out |= LR_LOADMAP3DCOLORS;
    if (flags.Contains(lrTransparent)) out |= LR_LOADTRANSPARENT;
    if (flags.Contains(lrMonoChrome)) out |= LR_MONOCHROME;
    return out;
}

// Bitmap files and resources for ImageList_LoadImage, decoded by TBitmap.
HBITMAP LoadBitmapForImageList(LPCWSTR name, bool fromFile) {
    // The caller is the image-list loader, which expects a null handle on failure, so exceptions
    // stop here.
    try {
        TBitmap bitmap;
        if (fromFile) bitmap.LoadFromFile(name);
        else bitmap.LoadFromResourceName(0, name);
        // The local TBitmap is destroyed on return, so the handle is released from it first; the
        // loader would otherwise receive one that is already gone.
        return bitmap.ReleaseHandle();
    } catch (const Exception&) {
        return nullptr;
    }
}

// The constant exists only to run the installation during static initialisation, before
// ImageList_LoadImage is needed by the loading methods below.
const bool loaderInstalled = [] {
    SetImageListBitmapLoader(&LoadBitmapForImageList);
    return true;
}();

}  // namespace

// Takes the link off its list so that the list does not call a destroyed object. sender_ is null
// if the link was not registered or the list went first.
TChangeLink::~TChangeLink() {
    if (sender_) sender_->UnRegisterChanges(this);
}

void TChangeLink::Change() {
    if (onChange_) onChange_(sender_);
}

// No native list is created yet: the constructors only set fields, and Handle() creates the list
// from them when it is first needed.
TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner) { Initialize(); }

TCustomImageList::TCustomImageList(TComponent* AOwner, Integer AWidth, Integer AHeight) : TComponent(AOwner) {
    Initialize();
    // A size of zero or less becomes 1, since Handle() could not create a list from it.
    width_ = std::max(AWidth, 1);
    height_ = std::max(AHeight, 1);
}

TCustomImageList::~TCustomImageList() {
    // Links may outlive the list. Clearing their sender keeps their destructors from calling back
    // into it.
    for (auto* link : clients_) link->SetSender(nullptr);
    clients_.clear();
    FreeHandle();
}

void TCustomImageList::Initialize() {
    width_ = height_ = 16;
    allocBy_ = 4;
    masked_ = true;
    drawingStyle_ = dsNormal;
    imageType_ = itImage;
    bkColor_ = blendColor_ = clNone;
}

// A list marked shareImages_ only borrows its handle, so it forgets the handle without destroying
// it. The flag must therefore still describe the old handle when this is called.
void TCustomImageList::FreeHandle() {
    if (handle_ && !shareImages_) ImageList_Destroy(handle_);
    handle_ = nullptr;
}

// Creates the native list on demand from the current size, depth and mask setting, and then gives
// it the stored background colour. Code that must not create one tests handle_ or calls Count()
// instead.
HIMAGELIST TCustomImageList::Handle() {
    if (!handle_) {
        handle_ = ImageList_Create(width_, height_, DepthFlags(colorDepth_) | (masked_ ? ILC_MASK : 0), allocBy_, allocBy_);
        if (!handle_) throw EInvalidOperation(u"Invalid image size");
        ImageList_SetBkColor(handle_, ListColour(bkColor_));
    }
    return handle_;
}

// The fields follow the new handle: cell size and background colour are read back from it, so they
// agree with what Handle() returns. Passing null drops the list and keeps the old size for the
// next creation.
void TCustomImageList::SetHandle(HIMAGELIST Value) {
    if (Value == handle_) return;
    FreeHandle();
    handle_ = Value;
    if (handle_) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(handle_, &cx, &cy);
        width_ = cx;
        height_ = cy;
        bkColor_ = ImageList_GetBkColor(handle_) == CLR_NONE ? clNone : static_cast<TColor>(ImageList_GetBkColor(handle_));
    }
    Change();
}

// Asking for the count does not create the native list; without one the answer is 0.
Integer TCustomImageList::Count() { return handle_ ? ImageList_GetImageCount(handle_) : 0; }

// Mask and depth are fixed when a native list is created, so changing them means a new list, and
// its images are lost. With no handle there is nothing to rebuild: the new setting simply waits
// for Handle().
void TCustomImageList::Recreate() {
    if (!handle_) return;
    FreeHandle();
    Handle();
    Change();
}

void TCustomImageList::SetSize(Integer AWidth, Integer AHeight) {
    AWidth = std::max(AWidth, 1);
    AHeight = std::max(AHeight, 1);
    if (AWidth == width_ && AHeight == height_) return;
    width_ = AWidth;
    height_ = AHeight;
    if (handle_) {
        // ImageList_SetIconSize also removes all images, as cells of the old size would no longer
        // fit.
        ImageList_SetIconSize(handle_, width_, height_);
        Change();
    }
}

void TCustomImageList::SetBkColor(TColor Value) {
    if (Value == bkColor_) return;
    bkColor_ = Value;
    if (handle_) ImageList_SetBkColor(handle_, ListColour(Value));
    Change();
}

void TCustomImageList::SetBlendColor(TColor Value) {
    if (Value == blendColor_) return;
    blendColor_ = Value;
    Change();
}

void TCustomImageList::SetDrawingStyle(TDrawingStyle Value) {
    if (Value == drawingStyle_) return;
    drawingStyle_ = Value;
    Change();
}

void TCustomImageList::SetImageType(TImageType Value) {
    if (Value == imageType_) return;
    imageType_ = Value;
    Change();
}

void TCustomImageList::SetMasked(bool Value) {
    if (Value == masked_) return;
    masked_ = Value;
    Recreate();
}

void TCustomImageList::SetColorDepth(TColorDepth Value) {
    if (Value == colorDepth_) return;
    colorDepth_ = Value;
    Recreate();
}

void TCustomImageList::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TCustomImageList*>(Source);
    if (!source) {
        inherited::Assign(Source);
        return;
    }
    WithUpdateLocked(this, [&] {
        // Comes before shareImages_ is cleared, so a borrowed handle is let go and not destroyed.
        FreeHandle();
        masked_ = source->masked_;
        colorDepth_ = source->colorDepth_;
        imageType_ = source->imageType_;
        drawingStyle_ = source->drawingStyle_;
        shareImages_ = false;
        width_ = source->width_;
        height_ = source->height_;
        allocBy_ = source->allocBy_;
        bkColor_ = source->bkColor_;
        blendColor_ = source->blendColor_;
        // Must follow the field assignments, because the native list is created from them. It also
        // gives an empty source a matching empty list here.
        Handle();
        AddImages(source);
        Change();
    });
}

// EqualAllowed admits the position just past the end, which is valid for inserting only. With 3
// images, 3 is accepted for an insert and refused for a delete. Without a native list the count is
// 0, so a plain check refuses every index.
void TCustomImageList::CheckIndex(Integer Index, bool EqualAllowed) {
    Integer count = Count();
    if (Index < 0 || Index > count || (Index == count && !EqualAllowed))
        throw EInvalidOperation(u"Invalid ImageList Index");
}

// Only images that are too small are refused. Larger ones pass because a wide bitmap can hold
// several images side by side. A null image also passes and is left to the caller.
void TCustomImageList::CheckImage(TBitmap* Image) {
    if (!Image) return;
    if (Image->Width() < width_ || Image->Height() < height_) throw EInvalidOperation(u"Invalid image size");
}

// A bitmap may add more than one image: with 16-pixel cells, one 64 pixels wide adds 4. The result
// is the index of the first, or -1 when there is no bitmap or the native call fails.
Integer TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
    if (!Image) return -1;
    CheckImage(Image);
    Integer result = ImageList_Add(Handle(), Image->Handle(), Mask ? Mask->Handle() : nullptr);
    Change();
    return result;
}

Integer TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
    if (!Image) return -1;
    CheckImage(Image);
    Integer result = ImageList_AddMasked(Handle(), Image->Handle(), ListColour(MaskColor));
    Change();
    return result;
}

Integer TCustomImageList::AddIcon(TIcon* Image) {
    if (!Image || Image->Empty()) return -1;
    // The icon becomes a 32-bit image with its alpha and a mask where the AND mask is set.
    TBitmap image, mask;
    image.SetPixelFormat(pf32bit);
    mask.SetPixelFormat(pf32bit);
    // The bitmaps are at least one cell in size, so a small icon still meets the native list's
    // size. A 16x16 icon in a 32x32 list lies at the top left, and the pixels around it are masked
    // out below.
    Integer w = std::max(Image->Width(), width_), h = std::max(Image->Height(), height_);
    image.SetSize(w, h);
    mask.SetSize(w, h);
    auto pixels = GdiFind<TGdiBitmap>(image.Handle());
    auto bits = GdiFind<TGdiBitmap>(mask.Handle());
    for (Integer y = 0; y < h; ++y)
        for (Integer x = 0; x < w; ++x) {
            bool inside = x < Image->Width() && y < Image->Height();
            pixels->SetPixel(x, y, inside ? Image->ImagePixel(x, y) : 0);
            // White in the mask means transparent and black means part of the image. Pixels
            // outside the icon count as transparent.
            bits->SetPixel(x, y, !inside || Image->MaskBit(x, y) ? 0x00FFFFFF : 0);
        }
    Integer result = ImageList_Add(Handle(), image.Handle(), mask.Handle());
    Change();
    return result;
}

void TCustomImageList::GetImages(Integer Index, TBitmap* Image, TBitmap* Mask) {
    IMAGEINFO info;
    // Without a list or a valid index the targets keep their old content.
    if (!handle_ || !ImageList_GetImageInfo(handle_, Index, &info)) return;
    auto source = GdiFind<TGdiBitmap>(info.hbmImage);
    auto sourceMask = info.hbmMask ? GdiFind<TGdiBitmap>(info.hbmMask) : nullptr;
    for (TBitmap* target : {Image, Mask}) {
        if (!target) continue;
        target->SetPixelFormat(pf32bit);
        target->SetSize(width_, height_);
        auto pixels = GdiFind<TGdiBitmap>(target->Handle());
        for (Integer y = 0; y < height_; ++y)
            for (Integer x = 0; x < width_; ++x) {
                // The native bitmap holds many images, so x is counted from the left edge of this
                // one: if that edge is at 32, x = 3 reads column 35.
                LONG sx = info.rcImage.Left + x;
                // Without a mask bitmap the mask pixels are 0, which marks the whole image as
                // opaque.
                DWORD p = target == Image ? source->Pixel(sx, y) : (sourceMask ? sourceMask->Pixel(sx, y) : 0);
                pixels->SetPixel(x, y, p);
            }
    }
}

Integer TCustomImageList::AddImage(TCustomImageList* Value, Integer Index) {
    // A bad index gives -1 here and does not raise, unlike the methods that use CheckIndex.
    if (!Value || Index < 0 || Index >= Value->Count()) return -1;
    TBitmap image, mask;
    Value->GetImages(Index, &image, &mask);
    // The pixels travel through temporary bitmaps, so the two lists may differ in colour depth.
    // The mask is passed on only if the source list uses one.
    return Add(&image, Value->masked_ ? &mask : nullptr);
}

void TCustomImageList::AddImages(TCustomImageList* Value) {
    // Adding a list to itself does nothing. For others the count is taken once, and the lock turns
    // the single additions into one notification.
    if (!Value || Value == this) return;
    WithUpdateLocked(this, [&] {
        for (Integer i = 0, n = Value->Count(); i < n; ++i) AddImage(Value, i);
    });
}

// Brings images just appended at first to Index by swapping neighbours, which keeps the order of
// both groups. For A B C X Y with Index 1, first 3 and added 2, X moves down to give A X B C Y,
// then Y gives A X Y B C. A negative first means the addition failed, so nothing moves.
void TCustomImageList::MoveAddedTo(Integer Index, Integer first, Integer added) {
    if (first < 0) return;
    for (Integer k = 0; k < added; ++k) {
        Integer from = first + k, to = Index + k;
        for (Integer i = from; i > to; --i) ImageList_Copy(handle_, i, handle_, i - 1, ILCF_SWAP);
    }
}

void TCustomImageList::Insert(Integer Index, TBitmap* Image, TBitmap* Mask) {
    CheckIndex(Index, true);
    WithUpdateLocked(this, [&] {
        // The native list can only append, so the insert is an Add followed by a move. The
        // difference in count shows how many images a wide bitmap added.
        Integer before = Count();
        Integer first = Add(Image, Mask);
        MoveAddedTo(Index, first, Count() - before);
    });
}

void TCustomImageList::InsertMasked(Integer Index, TBitmap* Image, TColor MaskColor) {
    CheckIndex(Index, true);
    WithUpdateLocked(this, [&] {
        Integer before = Count();
        Integer first = AddMasked(Image, MaskColor);
        MoveAddedTo(Index, first, Count() - before);
    });
}

void TCustomImageList::InsertIcon(Integer Index, TIcon* Image) {
    CheckIndex(Index, true);
    WithUpdateLocked(this, [&] {
        Integer before = Count();
        Integer first = AddIcon(Image);
        MoveAddedTo(Index, first, Count() - before);
    });
}

void TCustomImageList::Replace(Integer Index, TBitmap* Image, TBitmap* Mask) {
    // Also ensures that handle_ exists, since no index is valid without a list; the native call
    // can then use it directly.
    CheckIndex(Index);
    CheckImage(Image);
    if (!Image || !ImageList_Replace(handle_, Index, Image->Handle(), Mask ? Mask->Handle() : nullptr))
        throw EInvalidOperation(u"Failed to replace image");
    Change();
}

void TCustomImageList::ReplaceMasked(Integer Index, TBitmap* NewImage, TColor MaskColor) {
    CheckIndex(Index);
    WithUpdateLocked(this, [&] {
        // Deleting the last image leaves Index equal to the count, which the insert accepts: with
        // 3 images and Index 2, two remain and the new one goes in at 2.
        Delete(Index);
        InsertMasked(Index, NewImage, MaskColor);
    });
}

void TCustomImageList::ReplaceIcon(Integer Index, TIcon* Image) {
    CheckIndex(Index);
    WithUpdateLocked(this, [&] {
        Delete(Index);
        InsertIcon(Index, Image);
    });
}

void TCustomImageList::Delete(Integer Index) {
    // -1 skips the check because ImageList_Remove takes it to mean all images.
    if (Index != -1) CheckIndex(Index);
    if (handle_ && !ImageList_Remove(handle_, Index)) throw EInvalidOperation(u"Failed to remove image");
    Change();
}

void TCustomImageList::Move(Integer CurIndex, Integer NewIndex) {
    if (CurIndex == NewIndex) return;
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    Integer step = NewIndex > CurIndex ? 1 : -1;
    // Swaps neighbours so that the images in between shift by one and keep their order: moving 0
    // to 2 in A B C D gives B A C D, then B C A D.
    for (Integer i = CurIndex; i != NewIndex; i += step) ImageList_Copy(handle_, i + step, handle_, i, ILCF_SWAP);
    Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled) {
    Draw(Canvas, X, Y, Index, drawingStyle_, imageType_, Enabled);
}

void TCustomImageList::Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, TDrawingStyle ADrawingStyle,
                            TImageType AImageType, bool Enabled) {
    // Indexed by the value of the drawing style, so the entries must stay in the order of
    // TDrawingStyle.
    static const UINT styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
    if (!handle_ || !Canvas) return;
    DoDraw(Index, Canvas, X, Y, styles[ADrawingStyle] | (AImageType == itMask ? ILD_MASK : ILD_NORMAL), Enabled);
}

void TCustomImageList::DrawOverlay(TCanvas* Canvas, Integer X, Integer Y, Integer ImageIndex, TOverlay Overlay,
                                   bool Enabled) {
    static const UINT styles[] = {ILD_FOCUS, ILD_SELECTED, ILD_NORMAL, ILD_TRANSPARENT};
    if (!handle_ || !Canvas || Overlay < 0 || Overlay > 14) return;
    UINT style = styles[drawingStyle_] | (imageType_ == itMask ? ILD_MASK : ILD_NORMAL);
    // Overlays count from 0 here but from 1 in the native list, where 0 means no overlay. The
    // allowed 0 to 14 thus becomes 1 to 15, the same shift that Overlay() makes when it assigns
    // the image.
    DoDraw(ImageIndex, Canvas, X, Y, style | INDEXTOOVERLAYMASK(static_cast<UINT>(Overlay) + 1), Enabled);
}

bool TCustomImageList::Overlay(Integer ImageIndex, TOverlay Overlay) {
    if (!handle_ || Overlay < 0 || Overlay > 14) return false;
    return ImageList_SetOverlayImage(handle_, ImageIndex, Overlay + 1) != FALSE;
}

void TCustomImageList::DoDraw(Integer Index, TCanvas* Canvas, Integer X, Integer Y, UINT Style, bool Enabled) {
    // The disabled look is made from the mask alone, so Style, including any overlay, has no part
    // in it.
    if (!Enabled) {
        DrawDisabled(Index, Canvas, X, Y);
        return;
    }
    // The two zeros after the position ask for the image's full width and height.
    ImageList_DrawEx(handle_, Index, Canvas->Handle(), X, Y, 0, 0, ListColour(bkColor_), ListColour(blendColor_), Style);
}

// Embossed: the image's shape in the highlight colour one pixel down and right, then in the
// shadow colour in place.
void TCustomImageList::DrawDisabled(Integer Index, TCanvas* Canvas, Integer X, Integer Y) {
    TBitmap shape;
    shape.SetPixelFormat(pf32bit);
    shape.SetSize(width_, height_);
    shape.Canvas()->Brush()->SetColor(clWhite);
    shape.Canvas()->FillRect(Rect(0, 0, width_, height_));
    // Draws only the mask onto the white bitmap, so black pixels are now the image's shape. The
    // comparison below drops the top byte, which is not part of the colour.
    if (!ImageList_DrawEx(handle_, Index, shape.Canvas()->Handle(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_MASK)) return;
    auto pixels = GdiFind<TGdiBitmap>(shape.Handle());
    HDC dc = Canvas->Handle();
    COLORREF colours[2] = {GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW)};
    for (int pass = 0; pass < 2; ++pass)
        for (Integer y = 0; y < height_; ++y)
            for (Integer x = 0; x < width_; ++x)
                if ((pixels->Pixel(x, y) & 0x00FFFFFF) == 0) ::SetPixel(dc, X + x + 1 - pass, Y + y + 1 - pass, colours[pass]);
}

bool TCustomImageList::GetBitmap(Integer Index, TBitmap* Image) {
    // Checks the index itself so that a bad one gives false and leaves Image unresized.
    if (!Image || !handle_ || Index < 0 || Index >= Count()) return false;
    Image->SetSize(width_, height_);
    return ImageList_Draw(handle_, Index, Image->Canvas()->Handle(), 0, 0, ILD_NORMAL) != FALSE;
}

// Returns the native list's own bitmap, holding all images, not a copy. The list still owns it, so
// the caller must not delete it. An empty list gives null.
HBITMAP TCustomImageList::GetImageBitmap() {
    IMAGEINFO info;
    return handle_ && ImageList_GetImageInfo(handle_, 0, &info) ? info.hbmImage : nullptr;
}

HBITMAP TCustomImageList::GetMaskBitmap() {
    IMAGEINFO info;
    return handle_ && ImageList_GetImageInfo(handle_, 0, &info) ? info.hbmMask : nullptr;
}

// Shared end of the loading methods. A null handle means the load failed: the result is false and
// this list is unchanged. With replace the loaded list becomes this one's native list; otherwise
// its images are added after those already here.
bool TCustomImageList::LoadInto(HIMAGELIST loaded, bool replace) {
    if (!loaded) return false;
    if (replace) {
        bool share = shareImages_;
        shareImages_ = false;
        SetHandle(loaded);
        shareImages_ = share;
        return true;
    }
    TCustomImageList source(nullptr);
    // Gives the temporary list the loaded cell size, which GetImages relies on when it copies each
    // image out.
    source.SetHandle(loaded);
    AddImages(&source);
    return true;
}

// Replaces the list's content, while ResInstLoad and FileLoad append. The instance argument is not
// used, and resource types other than bitmaps give false.
bool TCustomImageList::GetInstRes(NativeUInt, TResType ResType, const String& Name, Integer Width,
                                  TLoadResources LoadFlags, TColor MaskColor) {
    if (ResType != rtBitmap) return false;
    return LoadInto(ImageList_LoadImage(nullptr, Name.c_str(), Width, allocBy_, ListColour(MaskColor), IMAGE_BITMAP,
                                        NativeLoadFlags(LoadFlags)),
                    true);
}

bool TCustomImageList::GetResource(TResType ResType, const String& Name, Integer Width, TLoadResources LoadFlags,
                                   TColor MaskColor) {
    return GetInstRes(0, ResType, Name, Width, LoadFlags, MaskColor);
}

bool TCustomImageList::ResInstLoad(NativeUInt, TResType ResType, const String& Name, TColor MaskColor) {
    if (ResType != rtBitmap) return false;
    // The bitmap is cut into cells of this list's own width, since the images join those already
    // in it.
    return LoadInto(ImageList_LoadImage(nullptr, Name.c_str(), width_, allocBy_, ListColour(MaskColor), IMAGE_BITMAP, 0),
                    false);
}

bool TCustomImageList::ResourceLoad(TResType ResType, const String& Name, TColor MaskColor) {
    return ResInstLoad(0, ResType, Name, MaskColor);
}

bool TCustomImageList::FileLoad(TResType ResType, const String& Name, TColor MaskColor) {
    if (ResType != rtBitmap) return false;
    return LoadInto(ImageList_LoadImage(nullptr, Name.c_str(), width_, allocBy_, ListColour(MaskColor), IMAGE_BITMAP,
                                        LR_LOADFROMFILE),
                    false);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
    if (!Value) return;
    Value->SetSender(this);
    // A link is kept once however often it is registered, so it hears of each change once.
    if (std::find(clients_.begin(), clients_.end(), Value) == clients_.end()) clients_.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
    auto it = std::find(clients_.begin(), clients_.end(), Value);
    // An unknown link is left alone, because its sender may be another list.
    if (it == clients_.end()) return;
    clients_.erase(it);
    Value->SetSender(nullptr);
}

void TCustomImageList::BeginUpdate() { ++updateCount_; }

void TCustomImageList::EndUpdate() {
    // Only the call that brings the count to 0 reports, and only if something changed meanwhile.
    // An EndUpdate without a BeginUpdate is ignored.
    if (updateCount_ > 0 && --updateCount_ == 0 && changed_) Change();
}

void TCustomImageList::Change() {
    if (updateCount_ > 0) {
        changed_ = true;
        return;
    }
    // Cleared before the handlers run, so a change that a handler makes under its own lock is
    // recorded anew and not wiped afterwards.
    changed_ = false;
    // A handler may unregister links; the copy keeps the walk valid.
    auto links = clients_;
    for (auto* link : links)
        if (std::find(clients_.begin(), clients_.end(), link) != clients_.end()) link->Change();
    if (onChange_) onChange_(this);
}

void TCustomImageList::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    // Without an ancestor the images are stored whenever there are any. With one, both lists are
    // written to memory and stored only if the bytes differ; an empty list whose ancestor has
    // images is therefore stored too, to override them.
    bool hasData = Count() > 0;
    if (auto* ancestor = dynamic_cast<TCustomImageList*>(Filer->Ancestor())) {
        TMemoryStream mine, theirs;
        if (hasData) WriteData(&mine);
        if (ancestor->Count() > 0) ancestor->WriteData(&theirs);
        hasData = mine.Size() != theirs.Size() ||
                  (mine.Size() > 0 && std::memcmp(mine.Memory(), theirs.Memory(), static_cast<size_t>(mine.Size())) != 0);
    }
    Filer->DefineBinaryProperty(u"Bitmap", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); },
                                hasData);
}

void TCustomImageList::ReadData(TStream* Stream) {
    TInterfacePtr<IStream> adapter(new TStreamAdapter(Stream));
    HIMAGELIST loaded = ImageList_Read(adapter.Get());
    // Raised before the current list is touched, so a failed read leaves it as it was.
    if (!loaded) throw EReadError(u"Failed to read ImageList data from stream");
    bool share = shareImages_;
    shareImages_ = false;
    SetHandle(loaded);
    shareImages_ = share;
}

void TCustomImageList::WriteData(TStream* Stream) {
    TInterfacePtr<IStream> adapter(new TStreamAdapter(Stream));
    // Handle() creates the native list if need be, so an empty list can be written too.
    if (!ImageList_Write(Handle(), adapter.Get())) throw EWriteError(u"Failed to write ImageList data to stream");
}

TDragImageList::~TDragImageList() {
    // Runs before the base destructor frees the native list, so the drag ends while its images
    // still exist.
    if (dragging_) EndDrag();
}

bool TDragImageList::SetDragImage(Integer Index, Integer HotSpotX, Integer HotSpotY) {
    if (!HandleAllocated() || Index < 0 || Index >= Count()) return false;
    dragIndex_ = Index;
    dragHotspot_ = {HotSpotX, HotSpotY};
    if (dragging_) {
        // Saved first because DragUnlock clears dragHandle_.
        HWND window = dragHandle_;
        DragUnlock();
        ImageList_BeginDrag(Handle(), dragIndex_, HotSpotX, HotSpotY);
        if (window) ImageList_DragEnter(window, 0, 0);
        dragHandle_ = window;
    }
    return true;
}

bool TDragImageList::BeginDrag(HWND Window, Integer X, Integer Y) {
    if (!HandleAllocated() || dragIndex_ >= Count()) return false;
    // One drag at a time: a running one is closed before the next begins.
    if (dragging_) EndDrag();
    if (!ImageList_BeginDrag(Handle(), dragIndex_, dragHotspot_.X, dragHotspot_.Y)) return false;
    // Must be set before DragLock, which refuses to work when no drag is running.
    dragging_ = true;
    return DragLock(Window, X, Y);
}

bool TDragImageList::DragLock(HWND Window, Integer XPos, Integer YPos) {
    if (!dragging_) return false;
    // Moving to another window leaves the old one first, so the drag image does not stay behind
    // there.
    if (Window != dragHandle_) DragUnlock();
    dragHandle_ = Window;
    return ImageList_DragEnter(Window, XPos, YPos) != FALSE;
}

bool TDragImageList::DragMove(Integer X, Integer Y) { return dragging_ && ImageList_DragMove(X, Y) != FALSE; }

void TDragImageList::DragUnlock() {
    if (!dragging_) return;
    ImageList_DragLeave(dragHandle_);
    dragHandle_ = nullptr;
}

bool TDragImageList::EndDrag() {
    if (!dragging_) return false;
    // The image leaves its window before the drag ends, and dragging_ is cleared last because
    // DragUnlock does nothing once it is false.
    DragUnlock();
    ImageList_EndDrag();
    dragging_ = false;
    return true;
}

void TDragImageList::HideDragImage() {
    if (dragging_) ImageList_DragShowNolock(FALSE);
}

void TDragImageList::ShowDragImage() {
    if (dragging_) ImageList_DragShowNolock(TRUE);
}
