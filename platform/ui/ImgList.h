#pragma once
// Image lists as components: TCustomImageList over a common-controls image list (made when
// first needed), the change links that tell their owners of changes, and the drag-image list
// with its pointer-following drag image. TImageList is the one forms place.

#include "platform/ui/Controls.h"
#include "platform/ui/Graphics.h"
#include "platform/win/ImageList.h"

#include <vector>

class TCustomImageList;

enum TDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType { itImage, itMask };
enum TResType { rtBitmap, rtCursor, rtIcon };
enum TLoadResource { lrDefaultColor, lrDefaultSize, lrFromFile, lrMap3DColors, lrTransparent, lrMonoChrome };
using TLoadResources = TSet<TLoadResource>;
enum TColorDepth { cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };
using TOverlay = Integer;  // 0 .. 14

// Registered with an image list, it hears of every change to the list's images until it is
// unregistered or freed (which unregisters it).
class TChangeLink : public TObject {
    QV_CLASS(TChangeLink, TObject)
    TChangeLink() = default;
    ~TChangeLink() override;

    TCustomImageList* Sender() const { return sender_; }
    void SetSender(TCustomImageList* Value) { sender_ = Value; }
    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }
    // Fires OnChange with the list as sender.
    virtual void Change();

private:
    TCustomImageList* sender_ = nullptr;
    TNotifyEvent onChange_;
};

class TCustomImageList : public TComponent {
    QV_CLASS(TCustomImageList, TComponent)
    explicit TCustomImageList(TComponent* AOwner);
    TCustomImageList(TComponent* AOwner, Integer AWidth, Integer AHeight);  // CreateSize
    ~TCustomImageList() override;

    // From another image list: its settings and copies of its images; anything else goes to
    // the inherited assignment.
    void Assign(TPersistent* Source) override;

    // Each answers the index of the first image added. Images smaller than a cell raise
    // EInvalidOperation "Invalid image size"; a wider one adds one image per whole cell.
    Integer Add(TBitmap* Image, TBitmap* Mask);
    Integer AddMasked(TBitmap* Image, TColor MaskColor);
    Integer AddIcon(TIcon* Image);
    // Copies image Index of Value (-1 when there is none).
    Integer AddImage(TCustomImageList* Value, Integer Index);
    void AddImages(TCustomImageList* Value);
    // Out-of-range indexes raise EInvalidOperation "Invalid ImageList Index"; Index may be
    // Count for the inserts.
    void Insert(Integer Index, TBitmap* Image, TBitmap* Mask);
    void InsertMasked(Integer Index, TBitmap* Image, TColor MaskColor);
    void InsertIcon(Integer Index, TIcon* Image);
    void Replace(Integer Index, TBitmap* Image, TBitmap* Mask);
    void ReplaceMasked(Integer Index, TBitmap* NewImage, TColor MaskColor);
    void ReplaceIcon(Integer Index, TIcon* Image);
    // -1 deletes every image.
    void Delete(Integer Index);
    void Clear() { Delete(-1); }
    void Move(Integer CurIndex, Integer NewIndex);

    // Nothing is drawn without a handle; a disabled image is drawn embossed in the 3D colours.
    void Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, bool Enabled = true);
    void Draw(TCanvas* Canvas, Integer X, Integer Y, Integer Index, TDrawingStyle ADrawingStyle,
              TImageType AImageType, bool Enabled = true);
    void DrawOverlay(TCanvas* Canvas, Integer X, Integer Y, Integer ImageIndex, TOverlay Overlay, bool Enabled = true);
    bool Overlay(Integer ImageIndex, TOverlay Overlay);

    // The image drawn over the bitmap's own pixels at the list's size; false for a bad index.
    bool GetBitmap(Integer Index, TBitmap* Image);
    // The image as a 32-bit bitmap (with its alpha) and its mask as a bitmap white where set.
    void GetImages(Integer Index, TBitmap* Image, TBitmap* Mask);
    HBITMAP GetImageBitmap();
    HBITMAP GetMaskBitmap();
    virtual TPoint GetHotSpot() { return {0, 0}; }

    // Bitmap resources (or files with lrFromFile, or FileLoad) cut into cells of Width (0: the
    // bitmap's height). GetResource and GetInstRes replace the list; ResourceLoad,
    // ResInstLoad and FileLoad add the images to it. False when nothing could be loaded.
    bool GetResource(TResType ResType, const String& Name, Integer Width, TLoadResources LoadFlags, TColor MaskColor);
    bool GetInstRes(NativeUInt Instance, TResType ResType, const String& Name, Integer Width,
                    TLoadResources LoadFlags, TColor MaskColor);
    bool ResourceLoad(TResType ResType, const String& Name, TColor MaskColor);
    bool ResInstLoad(NativeUInt Instance, TResType ResType, const String& Name, TColor MaskColor);
    bool FileLoad(TResType ResType, const String& Name, TColor MaskColor);

    void RegisterChanges(TChangeLink* Value);
    void UnRegisterChanges(TChangeLink* Value);
    // Changes made between the two are told once, at the last EndUpdate.
    void BeginUpdate();
    void EndUpdate();

    // Made on first use with the list's size, depth and masking.
    HIMAGELIST Handle();
    // Takes the list (sharing it when ShareImages) and its size; the old one is freed.
    void SetHandle(HIMAGELIST Value);
    bool HandleAllocated() const { return handle_ != nullptr; }
    Integer Count();

    Integer Width() const { return width_; }
    void SetWidth(Integer Value) { SetSize(Value, height_); }
    Integer Height() const { return height_; }
    void SetHeight(Integer Value) { SetSize(width_, Value); }
    // Clears the images when the size changes.
    void SetSize(Integer AWidth, Integer AHeight);
    Integer AllocBy() const { return allocBy_; }
    void SetAllocBy(Integer Value) { allocBy_ = Value; }
    TColor BkColor() const { return bkColor_; }
    void SetBkColor(TColor Value);
    TColor BlendColor() const { return blendColor_; }
    void SetBlendColor(TColor Value);
    TDrawingStyle DrawingStyle() const { return drawingStyle_; }
    void SetDrawingStyle(TDrawingStyle Value);
    TImageType ImageType() const { return imageType_; }
    void SetImageType(TImageType Value);
    // Changing masking or depth of a list with a handle starts it afresh, empty.
    bool Masked() const { return masked_; }
    void SetMasked(bool Value);
    TColorDepth ColorDepth() const { return colorDepth_; }
    void SetColorDepth(TColorDepth Value);
    // A shared list's handle is not destroyed with the component.
    bool ShareImages() const { return shareImages_; }
    void SetShareImages(bool Value) { shareImages_ = Value; }
    const TNotifyEvent& OnChange() const { return onChange_; }
    void SetOnChange(TNotifyEvent Value) { onChange_ = std::move(Value); }

protected:
    // Tells the change links, then OnChange.
    virtual void Change();
    virtual void DoDraw(Integer Index, TCanvas* Canvas, Integer X, Integer Y, UINT Style, bool Enabled);
    // The defaults; runs from this class's constructors.
    virtual void Initialize();
    // "Bitmap": the native list in our stream format, written when there are images.
    void DefineProperties(TFiler* Filer) override;
    // EReadError "Failed to read ImageList data from stream" for data that is not a list.
    void ReadData(TStream* Stream);
    // EWriteError "Failed to write ImageList data to stream".
    void WriteData(TStream* Stream);
    void HandleNeeded() { Handle(); }

private:
    void FreeHandle();
    void Recreate();
    void CheckIndex(Integer Index, bool EqualAllowed = false);
    void CheckImage(TBitmap* Image);
    // Moves the last `added` images to Index onwards.
    void MoveAddedTo(Integer Index, Integer first, Integer added);
    void DrawDisabled(Integer Index, TCanvas* Canvas, Integer X, Integer Y);
    bool LoadInto(HIMAGELIST loaded, bool replace);

    HIMAGELIST handle_ = nullptr;
    Integer width_ = 16, height_ = 16, allocBy_ = 4;
    TColor bkColor_ = clNone, blendColor_ = clNone;
    TDrawingStyle drawingStyle_ = dsNormal;
    TImageType imageType_ = itImage;
    bool masked_ = true, shareImages_ = false;
    TColorDepth colorDepth_ = cdDeviceDependent;
    std::vector<TChangeLink*> clients_;
    Integer updateCount_ = 0;
    bool changed_ = false;
    TNotifyEvent onChange_;
};

// Drags one of its images: the drag image follows the pointer over the screen while a window
// is locked for it.
class TDragImageList : public TCustomImageList {
    QV_CLASS(TDragImageList, TCustomImageList)
    using TCustomImageList::TCustomImageList;
    ~TDragImageList() override;

    // Starts dragging the drag image at (X, Y) relative to the window; false without images.
    bool BeginDrag(HWND Window, Integer X, Integer Y);
    // Moves the drag image into another window's coordinates.
    bool DragLock(HWND Window, Integer XPos, Integer YPos);
    bool DragMove(Integer X, Integer Y);
    void DragUnlock();
    bool EndDrag();
    void HideDragImage();
    void ShowDragImage();
    // Chooses the image and the point of it that sits under the pointer.
    bool SetDragImage(Integer Index, Integer HotSpotX, Integer HotSpotY);
    TPoint GetHotSpot() override { return dragHotspot_; }

    bool Dragging() const { return dragging_; }
    TCursor DragCursor() const { return dragCursor_; }
    void SetDragCursor(TCursor Value) { dragCursor_ = Value; }
    TPoint DragHotspot() const { return dragHotspot_; }
    void SetDragHotspot(TPoint Value) { dragHotspot_ = Value; }

private:
    TCursor dragCursor_ = crNone;
    Integer dragIndex_ = 0;
    TPoint dragHotspot_{0, 0};
    HWND dragHandle_ = nullptr;
    bool dragging_ = false;
};

class TImageList : public TDragImageList {
    QV_CLASS(TImageList, TDragImageList)
    using TDragImageList::TDragImageList;
};
