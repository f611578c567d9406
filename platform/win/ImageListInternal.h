#pragma once
// The inside of image lists, shared by their units (storage, drawing, streams, drag images).

#include "platform/win/ImageList.h"

#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace ImageListInternal {

// One image: its pixels as 0xAARRGGBB, rows top-down, and its mask, 1 where the background
// shows through.
struct TImage {
    std::vector<DWORD> pixels;
    std::vector<Byte> mask;
    bool hasAlpha = false;
};

struct TImageList {
    int cx = 0, cy = 0;
    UINT flags = 0;
    int grow = 4;
    COLORREF bkColor = CLR_NONE;
    std::vector<TImage> images;
    std::array<int, 16> overlays{};  // overlay n names this image, -1 when unset
    // The strip GetImageInfo hands out, made on demand and dropped on every change.
    HBITMAP stripImage = nullptr, stripMask = nullptr;
    // Shared lists (the shell's) gain images on other threads while they are drawn.
    std::recursive_mutex lock;

    TImageList() { overlays.fill(-1); }
    ~TImageList() { DropStrip(); }
    bool Masked() const { return (flags & ILC_MASK) != 0; }
    bool KeepsAlpha() const { return (flags & 0xFE) == ILC_COLOR32; }
    TImage Blank() const;
    void DropStrip();
    bool ValidIndex(int i) const { return i >= 0 && i < static_cast<int>(images.size()); }
};

// Largest side of a cell and largest number of pixels a list may hold, so that sizes read from
// streams cannot ask for unbounded memory.
constexpr int MaxCellSide = 4096;
constexpr long long MaxListPixels = 64LL * 1024 * 1024;

// A list found by its handle, locked for as long as this is held.
class TListRef {
public:
    TListRef() = default;
    explicit TListRef(std::shared_ptr<TImageList> list) : list_(std::move(list)) {
        if (list_) guard_ = std::unique_lock(list_->lock);
    }
    TImageList* operator->() const { return list_.get(); }
    TImageList& operator*() const { return *list_; }
    TImageList* get() const { return list_.get(); }
    explicit operator bool() const { return list_ != nullptr; }

private:
    std::shared_ptr<TImageList> list_;
    std::unique_lock<std::recursive_mutex> guard_;  // released before the list
};

TListRef Find(HIMAGELIST himl);
HIMAGELIST Add(std::shared_ptr<TImageList> list);
// A second handle for a list (the address of its IImageList object, which callers may use as
// the list's handle); it cannot destroy the list.
void AddAlias(HIMAGELIST alias, HIMAGELIST target);
void RemoveAlias(HIMAGELIST alias);

}  // namespace ImageListInternal
