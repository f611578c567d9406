#pragma once
// The library's image list: a host drag-image list that also keeps every image as a 32-bit
// bitmap with its mask, draws them with the alpha-aware glyph drawing (enabled or disabled,
// stretched or centred) and stores those bitmaps, not the native list, in form streams.

#include "controls/core/cxGraphics.h"
#include "platform/rtl/Collection.h"
#include "platform/ui/ImgList.h"

#include <memory>

class TcxImageList;

// One image with its mask (white where transparent) and the colour it was masked by.
class TcxImageInfo : public TPersistent {
    QV_CLASS(TcxImageInfo, TPersistent)
    TcxImageInfo();
    ~TcxImageInfo() override;

    void Assign(TPersistent* Source) override;
    // Lets the device contexts of a non-empty image and mask go until they are drawn again.
    void Dormant();

    TcxBitmap* Image() const { return FImage.get(); }
    virtual void SetImage(TBitmap* Value);
    TcxBitmap* Mask() const { return FMask.get(); }
    virtual void SetMask(TBitmap* Value);
    TColor MaskColor() const { return FMaskColor; }
    void SetMaskColor(TColor Value) { FMaskColor = Value; }
    // The mask read back from the native list for an item that has none.
    TcxBitmap* InternalMask() const { return FInternalMask.get(); }

private:
    std::unique_ptr<TcxBitmap> FImage, FMask, FInternalMask;
    TColor FMaskColor = clNone;
};

class TcxImageInfoItem : public TCollectionItem {
    QV_CLASS(TcxImageInfoItem, TCollectionItem)
    // Takes the collection's CompressData.
    explicit TcxImageInfoItem(TCollection* ACollection);
    TcxImageInfoItem(TCollection* ACollection, TBitmap* AImage, TBitmap* AMask, TColor AMaskColor);
    ~TcxImageInfoItem() override;

    void Assign(TPersistent* Source) override;

    TcxImageInfo* ImageInfo() const { return FImageInfo.get(); }
    TBitmap* Image() const { return FImageInfo->Image(); }
    void SetImage(TBitmap* Value) { FImageInfo->SetImage(Value); }
    TBitmap* Mask() const { return FImageInfo->Mask(); }
    void SetMask(TBitmap* Value) { FImageInfo->SetMask(Value); }
    TColor MaskColor() const { return FImageInfo->MaskColor(); }
    void SetMaskColor(TColor Value) { FImageInfo->SetMaskColor(Value); }
    bool CompressData() const;
    void SetCompressData(bool Value);

private:
    std::unique_ptr<TcxImageInfo> FImageInfo;
};

class TcxImageInfoCollection : public TCollection {
    QV_CLASS(TcxImageInfoCollection, TCollection)
    explicit TcxImageInfoCollection(TcxImageList* AImageList);

    TcxImageInfoItem* Items(Integer AIndex) const { return static_cast<TcxImageInfoItem*>(TCollection::Items(AIndex)); }
    using TCollection::Add;
    TcxImageInfoItem* Add(TBitmap* AImage, TBitmap* AMask, TColor AMaskColor);
    void Move(Integer ACurrentIndex, Integer ANewIndex);
    // -1 clears.
    void Delete(Integer AIndex);

    bool CompressData() const { return FCompressData; }
    void SetCompressData(bool Value);
    TPersistent* GetOwner() override;

private:
    TcxImageList* FImageList;
    bool FCompressData = false;
};

class TcxImageList : public TDragImageList {
    QV_CLASS(TcxImageList, TDragImageList)
    explicit TcxImageList(TComponent* AOwner);
    TcxImageList(TComponent* AOwner, Integer AWidth, Integer AHeight);
    ~TcxImageList() override;

    // From any host image list its images (as 32-bit images with their masks); anything
    // else is ignored.
    void Assign(TPersistent* Source) override;

    // Each answers the index of the first new image, -1 on failure.
    Integer Add(TBitmap* AImage, TBitmap* AMask);
    Integer AddMasked(TBitmap* AImage, TColor AMaskColor);
    Integer AddIcon(TIcon* AIcon);
    // An image or mask of another size is fitted to the cell first: stretched (smoothly when
    // asked and the image is 32-bit) or centred over the mask colour.
    Integer AddBitmap(TBitmap* AImage, TBitmap* AMask, TColor AMaskColor, bool AStretch, bool ASmooth);
    Integer AddImage(TCustomImageList* AValue, Integer AIndex);
    void AddImages(TCustomImageList* AImages);
    // A negative or too large end means the last image.
    void CopyImages(TCustomImageList* AImages, Integer AStartIndex = 0, Integer AEndIndex = -1);

    // Nothing unless 0 <= AIndex <= Count.
    void Insert(Integer AIndex, TBitmap* AImage, TBitmap* AMask);
    void InsertMasked(Integer AIndex, TBitmap* AImage, TColor AMaskColor);
    void InsertIcon(Integer AIndex, TIcon* AIcon);
    void Replace(Integer AIndex, TBitmap* AImage, TBitmap* AMask);
    void ReplaceMasked(Integer AIndex, TBitmap* AImage, TColor AMaskColor);
    void ReplaceIcon(Integer AIndex, TIcon* AIcon);
    void Move(Integer ACurIndex, Integer ANewIndex);
    // -1 deletes all.
    void Delete(Integer AIndex);
    void Clear() { Delete(-1); }

    // Nothing for an index outside the list.
    void GetImageInfo(Integer AIndex, TBitmap* AImage, TBitmap* AMask);
    void GetImage(Integer AIndex, TBitmap* AImage) { GetImageInfo(AIndex, AImage, nullptr); }
    void GetMask(Integer AIndex, TBitmap* AMask) { GetImageInfo(AIndex, nullptr, AMask); }
    static void GetImageInfo(TCustomImageList* AImages, Integer AIndex, TBitmap* AImage, TBitmap* AMask);
    // The native image (and mask, black without one) of AIndex; -1 copies the whole strip.
    static void GetImageInfo(HIMAGELIST AHandle, Integer AIndex, TBitmap* AImage, TBitmap* AMask);
    // Bits per pixel of the native list's image bitmap, 0 when it cannot be read.
    static Integer GetPixelFormat(HIMAGELIST AHandle);

    // A rectangle of exactly the cell size is never stretched.
    void Draw(TCanvas* ACanvas, const TRect& ARect, Integer AIndex, bool AStretch = true, bool ASmoothResize = false,
              bool AEnabled = true);
    using TCustomImageList::Draw;

    // A side below 2 becomes 1; a change clears the list.
    void SetSize(Integer AWidth, Integer AHeight);
    Integer ListWidth() const { return Width(); }
    Integer ListHeight() const { return Height(); }
    void SetWidth(Integer Value) { SetSize(Value, Height()); }
    void SetHeight(Integer Value) { SetSize(Width(), Value); }
    // The list keeps copies of the images; the handle is destroyed.
    void SetHandle(HIMAGELIST Value);
    // The native list is made again at the new depth with the images the list keeps.
    void SetColorDepth(TColorDepth Value);

    bool LoadImage(const String& AResourceName, TColor AMaskColor, Integer AWidth = 0,
                   TLoadResources AFlags = TLoadResources{});
    bool GetResource(TResType AResType, const String& AName, Integer AWidth, TLoadResources ALoadFlags,
                     TColor AMaskColor);
    bool ResourceLoad(TResType AResType, const String& AName, TColor AMaskColor);
    bool FileLoad(TResType AResType, const String& AName, TColor AMaskColor);

    void BeginUpdate();
    void CancelUpdate();
    void EndUpdate();

    bool AlphaBlending() const { return FAlphaBlending; }
    void SetAlphaBlending(bool Value) { FAlphaBlending = Value; }
    bool CompressData() const { return FImages->CompressData(); }
    void SetCompressData(bool Value) { FImages->SetCompressData(Value); }
    Integer FormatVersion() const { return FFormatVersion; }
    Integer DesignInfo() const { return FDesignInfo; }
    void SetDesignInfo(Integer Value) { FDesignInfo = Value; }
    TcxImageInfoCollection* Images() const { return FImages.get(); }

protected:
    void Change() override;
    // A list read from the plain host format brings its collection up to date here.
    void Loaded() override;
    void DoDraw(Integer Index, TCanvas* Canvas, Integer X, Integer Y, UINT Style, bool Enabled) override;
    void DefineProperties(TFiler* Filer) override;

private:
    void InitializeList();
    void AddToInternalCollection(TBitmap* AImage, TBitmap* AMask, TColor AMaskColor);
    void MoveAddedImages(Integer AIndex, Integer AFirst, TBitmap* AImage);
    void SynchronizeImageInfo();
    void SynchronizeHandle();
    bool IsImageInfoStored(TFiler* Filer);
    void DrawImage(TCanvas* ACanvas, const TRect& ARect, Integer AIndex, bool AStretch, bool ASmoothResize,
                   bool AEnabled, UINT AStyle);
    void ReadImageInfo(TReader* AReader);
    void WriteImageInfo(TWriter* AWriter);
    template <typename TLoad>
    bool LoadAndSynchronize(TLoad ALoad);

    bool FAlphaBlending = false;
    Integer FFormatVersion = 0;
    Integer FDesignInfo = 0;
    std::unique_ptr<TcxImageInfoCollection> FImages;
    Integer FLockCount = 0;
    bool FSynchronization = false;
};
