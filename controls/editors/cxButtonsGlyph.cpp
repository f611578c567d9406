// The button's colours, glyph and the process-wide glyph lists, its image and speed-button
// options and its action link.

#include "controls/editors/cxButtons.h"

#include "controls/core/dxThemeManager.h"

#include <algorithm>

// ---- TcxButtonColors

TcxButtonColors::TcxButtonColors(TcxCustomButton* AOwner) : TcxButtonCustomPersistent(AOwner) {
    // clDefault in a slot means no colour of its own. SetColors and SetAssignedColors keep the
    // colour array and the assigned set in step on that basis.
    FColors.fill(clDefault);
}

// Copies the colours together with the assigned set, because GetColor consults the set before it
// trusts a slot. A source of another type goes to the inherited Assign.
void TcxButtonColors::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxButtonColors*>(Source);
    if (!source) {
        TcxButtonCustomPersistent::Assign(Source);
        return;
    }
    FColors = source->FColors;
    FAssignedColors = source->FAssignedColors;
    if (FButton) FButton->Invalidate();
}

// clNone and clDefault both clear the slot and take it out of the assigned set. Another colour is
// stored and marked as assigned in one step.
void TcxButtonColors::SetColors(TcxButtonAssignedColor AIndex, TColor Value) {
    if (Value == clNone || Value == clDefault) {
        FColors[AIndex] = clDefault;
        FAssignedColors.Exclude(AIndex);
    } else if (FColors[AIndex] != Value) {
        FColors[AIndex] = Value;
        FAssignedColors.Include(AIndex);
    }
    if (FButton) FButton->Invalidate();
}

// Works only at design time, and can clear slots but not fill them. A slot missing from Value
// loses its colour, and a slot listed in Value without a stored colour is dropped from it. With
// only cxbcNormal coloured, passing cxbcNormal and cxbcHot leaves just cxbcNormal assigned.
void TcxButtonColors::SetAssignedColors(TcxButtonAssignedColors Value) {
    if (!FButton || !FButton->ComponentState().Contains(csDesigning)) return;
    for (Integer i = cxbcDefault; i <= cxbcPressedText; ++i) {
        auto slot = static_cast<TcxButtonAssignedColor>(i);
        if (!Value.Contains(slot)) FColors[slot] = clDefault;
        else if (FColors[slot] == clDefault) Value.Exclude(slot);
    }
    FAssignedColors = Value;
    FButton->Invalidate();
}

// An unassigned slot borrows the normal colour, and the normal slot borrows the default one; text
// slots do the same among themselves. The fallback is a single step that reads the array directly,
// so the result can still be clDefault and callers must expect it.
TColor TcxButtonColors::GetColor(TcxButtonAssignedColor ASlot, bool AText) const {
    if (FAssignedColors.Contains(ASlot)) return FColors[ASlot];
    if (AText) return ASlot == cxbcNormalText ? FColors[cxbcDefaultText] : FColors[cxbcNormalText];
    return ASlot == cxbcNormal ? FColors[cxbcDefault] : FColors[cxbcNormal];
}

namespace {

TcxButtonAssignedColor FillSlot(TcxButtonState AState) {
    switch (AState) {
    case cxbsDefault: return cxbcDefault;
    case cxbsHot: return cxbcHot;
    case cxbsPressed: return cxbcPressed;
    case cxbsDisabled: return cxbcDisabled;
    default: return cxbcNormal;
    }
}

}  // namespace

TColor TcxButtonColors::GetColorByState(TcxButtonState AState) const { return GetColor(FillSlot(AState), false); }

TColor TcxButtonColors::GetTextColorByState(TcxButtonState AState) const {
    // Each text slot follows its fill slot.
    return GetColor(static_cast<TcxButtonAssignedColor>(FillSlot(AState) + 1), true);
}

// ---- TcxGlyphList and TcxGlyphCache

TcxGlyphList::TcxGlyphList(Integer AWidth, Integer AHeight) : TcxImageList(nullptr, AWidth, AHeight) {}

// Finds the lowest released slot without claiming it; the caller marks it as used. -1 means there
// is nothing to reuse, so the image has to be appended.
Integer TcxGlyphList::AllocateSlot() {
    auto it = std::find(FUsed.begin(), FUsed.end(), false);
    return it == FUsed.end() ? -1 : static_cast<Integer>(it - FUsed.begin());
}

// Reuses a released slot before appending, so the indices held by other buttons never shift. With
// slots used, free, used, the new image replaces number 1; with two used slots and two images it
// is appended as number 2 and FUsed grows to three entries.
Integer TcxGlyphList::AddGlyph(TBitmap* AImage, TBitmap* AMask) {
    Integer slot = AllocateSlot();
    Integer index;
    if (slot >= 0 && slot < Count()) {
        Replace(slot, AImage, AMask);
        index = slot;
    } else {
        index = Add(AImage, AMask);
    }
    // A failed add leaves FUsed and FCount untouched, so the caller has nothing to release.
    if (index < 0) return -1;
    if (index >= static_cast<Integer>(FUsed.size())) FUsed.resize(static_cast<std::size_t>(index) + 1, false);
    FUsed[static_cast<std::size_t>(index)] = true;
    ++FCount;
    return index;
}

// Does the same slot bookkeeping as AddGlyph, but the transparent pixels come from a key colour
// instead of a separate mask. A change to the reuse rules has to be made in both methods.
Integer TcxGlyphList::AddGlyphMasked(TBitmap* AImage, TColor AMaskColor) {
    Integer slot = AllocateSlot();
    Integer index;
    if (slot >= 0 && slot < Count()) {
        ReplaceMasked(slot, AImage, AMaskColor);
        index = slot;
    } else {
        index = AddMasked(AImage, AMaskColor);
    }
    if (index < 0) return -1;
    if (index >= static_cast<Integer>(FUsed.size())) FUsed.resize(static_cast<std::size_t>(index) + 1, false);
    FUsed[static_cast<std::size_t>(index)] = true;
    ++FCount;
    return index;
}

// Unknown or already released indices are ignored, so a repeated call cannot lower FCount twice.
// That count decides when ReturnList may delete the list.
void TcxGlyphList::DeleteGlyph(Integer AIndex) {
    if (AIndex < 0 || AIndex >= static_cast<Integer>(FUsed.size()) || !FUsed[static_cast<std::size_t>(AIndex)]) return;
    // The image stays until its slot is taken again.
    FUsed[static_cast<std::size_t>(AIndex)] = false;
    --FCount;
}

namespace {
// Shared by the buttons' glyphs. It can be null between uses, so code that needs a list must check
// and create it first.
TcxGlyphCache* glyphCache = nullptr;
}  // namespace

TcxGlyphCache* cxGlyphCache() { return glyphCache; }

// The cache owns its lists; glyph objects only borrow the pointers.
TcxGlyphCache::~TcxGlyphCache() {
    for (TcxGlyphList* list : FGlyphLists) delete list;
}

// Lists are keyed by exact width and height, so buttons with equal glyph sizes share one. The
// search starts with the most recently created list.
TcxGlyphList* TcxGlyphCache::GetList(Integer AWidth, Integer AHeight) {
    for (auto it = FGlyphLists.rbegin(); it != FGlyphLists.rend(); ++it)
        if ((*it)->Width() == AWidth && (*it)->Height() == AHeight) return *it;
    auto* list = new TcxGlyphList(AWidth, AHeight);
    FGlyphLists.push_back(list);
    return list;
}

// Deletes the list only when no slot in it is in use. If two buttons share a 16 by 16 list and
// hold two and one images, the first to let go leaves a count of 1 and the list stays; the second
// brings it to 0 and the list goes.
void TcxGlyphCache::ReturnList(TcxGlyphList* AList) {
    if (!AList || AList->UsedCount() != 0) return;
    auto it = std::find(FGlyphLists.begin(), FGlyphLists.end(), AList);
    if (it == FGlyphLists.end()) return;
    FGlyphLists.erase(it);
    delete AList;
}

// ---- TcxButtonGlyph

TcxButtonGlyph::TcxButtonGlyph(TcxCustomButton* AOwner) : TcxButtonCustomPersistent(AOwner) {
    if (!glyphCache) glyphCache = new TcxGlyphCache;
    FGlyph = std::make_unique<TBitmap>();
    // Edits made directly to the bitmap also arrive here, so cached images are dropped without a
    // call to SetGlyph.
    FGlyph->SetOnChange([this](TObject* Sender) { GlyphChanged(Sender); });
    FImageChangeLink = std::make_unique<TChangeLink>();
    FImageChangeLink->SetOnChange([this](TObject* Sender) { GlyphChanged(Sender); });
}

TcxButtonGlyph::~TcxButtonGlyph() {
    // The link is about to be freed, so the image list must let go of it first.
    if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
    // Has to run before the cache is tested, since returning this glyph's list may be what empties
    // the cache.
    Invalidate();
    // The last glyph takes the cache with it.
    if (glyphCache && glyphCache->ListCount() == 0) {
        delete glyphCache;
        glyphCache = nullptr;
    }
}

void TcxButtonGlyph::GlyphChanged(TObject*) {
    // While SetGlyph is assigning, the glyph count still belongs to the old bitmap, so
    // notifications wait until it has been recalculated.
    if (FChanging) return;
    Invalidate();
    if (FOnChange) FOnChange(this);
}

// Guesses the number of glyphs from the shape of the bitmap, assuming square sections side by
// side. 64 by 16 gives 4 and 16 by 16 gives 1; 80 by 16 would be 5, which is over the limit, and
// 40 by 16 does not divide evenly, so both give 1. SetNumGlyphs can override the guess afterwards.
void TcxButtonGlyph::SetGlyph(TBitmap* Value) {
    {
        FChanging = true;
        // Clears the flag when the block ends, even if Assign throws. The block must close before
        // the GlyphChanged call below, which would otherwise return at once.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{FChanging};
        FGlyph->Assign(Value);
    }
    Integer width = FGlyph->Width(), height = FGlyph->Height();
    Integer count = 1;
    if (height > 0 && width % height == 0 && width / height < 5) count = std::max(1, width / height);
    FNumGlyphs = count;
    GlyphChanged(this);
}

void TcxButtonGlyph::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
    FImages = Value;
    if (FImages) {
        FImages->RegisterChanges(FImageChangeLink.get());
        // The list may be the action list's rather than the options' own; either way the button
        // must hear when it goes.
        if (FButton) FButton->FreeNotification(FImages);
    }
    GlyphChanged(this);
}

void TcxButtonGlyph::SetImageIndex(Integer Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    GlyphChanged(this);
}

void TcxButtonGlyph::SetNumGlyphs(Integer Value) {
    // ImageSize divides by this number, so it must not reach zero.
    Value = std::clamp(Value, 1, 4);
    if (FNumGlyphs == Value) return;
    FNumGlyphs = Value;
    GlyphChanged(this);
}

// The bitmap takes precedence over the image list, and its width is split among the sections: 64
// by 16 with four glyphs gives 16 by 16. A command link with neither takes its size from the
// painter.
TSize TcxButtonGlyph::ImageSize() {
    if (!FGlyph->Empty() && FGlyph->Height() > 0) return {FGlyph->Width() / FNumGlyphs, FGlyph->Height()};
    if (FImages) return {FImages->Width(), FImages->Height()};
    if (FButton && FButton->Kind() == cxbkCommandLink) return FButton->GetPainter()->GetCommandLinkGlyphSize();
    return {0, 0};
}

TColor TcxButtonGlyph::TransparentColor() { return FGlyph->Empty() ? clNone : FGlyph->TransparentColor(); }

// The painter's command link glyph does not count here, so BuildImage creates nothing for it even
// though ImageSize reports a size.
bool TcxButtonGlyph::IsImageAssigned() {
    return (!FGlyph->Empty() && FGlyph->Width() > 0 && FGlyph->Height() > 0) || HasImageInList(FImages, FImageIndex);
}

// Slots are released before the list is returned, because ReturnList keeps a list that still has
// used slots. The pointer is then cleared, as the list may be deleted and the next image may need
// another size.
void TcxButtonGlyph::Invalidate() {
    for (Integer& index : FIndexs) {
        if (index >= 0 && FGlyphList) FGlyphList->DeleteGlyph(index);
        index = -1;
    }
    if (FGlyphList && glyphCache) glyphCache->ReturnList(FGlyphList);
    FGlyphList = nullptr;
}

// Reduces the button states to the sections of a glyph bitmap, in the order up, disabled, down.
// The down section is the third, so with fewer than three glyphs a pressed button shows the up
// image. Default and hot share the up image as well, and with it one cached slot.
TButtonState TcxButtonGlyph::ButtonStateOf(TcxButtonState AState) const {
    switch (AState) {
    case cxbsPressed: return FNumGlyphs < 3 ? bsUp : bsDown;
    case cxbsDisabled: return bsDisabled;
    default: return bsUp;
    }
}

// Builds the image for a state on first use and keeps its index until Invalidate. Repeated
// painting therefore costs only the check on the next lines.
void TcxButtonGlyph::BuildImage(TcxButtonState AState) {
    TButtonState state = ButtonStateOf(AState);
    if (FIndexs[state] >= 0 || !IsImageAssigned()) return;
    TSize size = ImageSize();
    if (size.cx <= 0 || size.cy <= 0) return;
    // The cache created in the constructor may be gone by now, since another glyph's destructor
    // deletes it whenever it holds no lists.
    if (!glyphCache) glyphCache = new TcxGlyphCache;
    // A list already held still has the right size, because changes to the source pass through
    // Invalidate, which clears it.
    TcxGlyphList* list = FGlyphList ? FGlyphList : glyphCache->GetList(size.cx, size.cy);
    FGlyphList = list;

    TcxAlphaBitmap image(size.cx, size.cy);
    image.Clear();
    bool alpha = false;
    TColor maskColor = clNone;
    std::unique_ptr<TcxBitmap> mask;
    bool fromBitmap = !FGlyph->Empty();
    if (fromBitmap) {
        // A 32-bit format alone is not enough; the alpha channel must really be used, otherwise
        // the transparent colour applies.
        alpha = FGlyph->PixelFormat() == pf32bit && IsBitmapAlphaUsed(FGlyph.get());
        maskColor = TransparentColor();
        // A single glyph has no disabled section, so a disabled look is made from it. With two or
        // more glyphs the second section is copied below.
        if (state == bsDisabled && FNumGlyphs == 1) {
            if (alpha) {
                image.CopyBitmap(FGlyph.get());
                image.TransformBitmap(btmDisable);
                // Disabled images of alpha glyphs are drawn at the library's disabled opacity.
                TRGBColors colors;
                image.GetBitmapColors(colors);
                // All four channels are scaled by the same factor, so the colours keep their
                // proportion to alpha. The division truncates: 255 becomes 151 and 128 becomes 75.
                for (auto& c : colors) {
                    c.rgbBlue = static_cast<Byte>(c.rgbBlue * 151 / 255);
                    c.rgbGreen = static_cast<Byte>(c.rgbGreen * 151 / 255);
                    c.rgbRed = static_cast<Byte>(c.rgbRed * 151 / 255);
                    c.rgbReserved = static_cast<Byte>(c.rgbReserved * 151 / 255);
                }
                image.SetBitmapColors(colors);
            } else {
                TRect r{0, 0, size.cx, size.cy};
                // Pixels the drawing leaves untouched keep the mask colour, which AddGlyphMasked
                // later turns transparent.
                image.Canvas()->Brush()->SetColor(maskColor);
                image.Canvas()->FillRect(r);
                DrawGlyphOrImage(image.Canvas()->Handle(), r, r, FGlyph.get(), idmDisabled);
            }
        } else {
            // Picks the section by its position in the bitmap. In a 48 by 16 bitmap with three
            // glyphs, down is section 2 and is copied from x = 32.
            Integer section = state < FNumGlyphs ? state : 0;
            image.CopyBitmap(FGlyph.get(), TRect{0, 0, size.cx, size.cy}, TPoint{section * size.cx, 0});
        }
    } else {
        alpha = TcxImageList::GetPixelFormat(FImages->Handle()) == 32;
        if (state == bsDisabled) {
            TRect r{0, 0, size.cx, size.cy};
            if (!alpha) {
                // A list without alpha needs a background colour to mark what the disabled drawing
                // leaves empty.
                maskColor = clFuchsia;
                image.Canvas()->Brush()->SetColor(maskColor);
                image.Canvas()->FillRect(r);
            }
            DrawGlyphOrImage(image.Canvas()->Handle(), r, r, nullptr, FImages, FImageIndex, idmDisabled);
        } else {
            // For the other states the list supplies both image and mask, so no key colour is
            // needed.
            mask = std::make_unique<TcxBitmap>(size.cx, size.cy);
            TcxImageList::GetImageInfo(FImages, FImageIndex, &image, mask.get());
        }
        // A 32-bit list can also hold images that make no use of alpha; for those the alpha route
        // is given up here.
        alpha = alpha && image.IsAlphaUsed();
    }
    Integer index;
    if (alpha) index = list->AddGlyph(&image, nullptr);
    else if (mask) index = list->AddGlyph(&image, mask.get());
    else index = list->AddGlyphMasked(&image, maskColor);
    // A failed add stores -1, so DrawButtonGlyph draws nothing and the next call tries again.
    FIndexs[state] = index;
}

// Looks up the index through the same state mapping BuildImage stored it under. Nothing is drawn
// when no image could be built.
void TcxButtonGlyph::DrawButtonGlyph(TcxCanvas* ACanvas, const TPoint& AGlyphPos, TcxButtonState AState) {
    BuildImage(AState);
    Integer index = FIndexs[ButtonStateOf(AState)];
    if (index < 0 || !FGlyphList) return;
    FGlyphList->Draw(ACanvas->Canvas(), AGlyphPos.X, AGlyphPos.Y, index);
}

// ---- TcxButtonImageOptions

void TcxButtonImageOptions::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxButtonImageOptions*>(Source);
    if (!source) {
        TcxButtonCustomPersistent::Assign(Source);
        return;
    }
    // SetGlyph guesses the glyph count from the bitmap, so the source's own count must be applied
    // after it. The remaining fields are written directly and take effect through the one Changed
    // call at the end.
    SetGlyph(source->Glyph());
    SetNumGlyphs(source->NumGlyphs());
    FImages = source->FImages;
    FImageIndex = source->FImageIndex;
    FLayout = source->FLayout;
    FMargin = source->FMargin;
    FSpacing = source->FSpacing;
    Changed();
}

// The bitmap and its glyph count live in the button's glyph object; the options only forward to
// it.
TBitmap* TcxButtonImageOptions::Glyph() const { return FButton->ButtonGlyph()->Glyph(); }

void TcxButtonImageOptions::SetGlyph(TBitmap* Value) {
    FButton->ButtonGlyph()->SetGlyph(Value);
    Changed();
}

Integer TcxButtonImageOptions::NumGlyphs() const { return FButton->ButtonGlyph()->NumGlyphs(); }

void TcxButtonImageOptions::SetNumGlyphs(Integer Value) {
    FButton->ButtonGlyph()->SetNumGlyphs(Value);
    Changed();
}

void TcxButtonImageOptions::SetImageIndex(Integer Value) {
    if (FImageIndex == Value) return;
    FImageIndex = Value;
    Changed();
}

void TcxButtonImageOptions::SetImages(TCustomImageList* Value) {
    if (FImages == Value) return;
    if (FImages) FButton->RemoveFreeNotification(FImages);
    FImages = Value;
    if (FImages) FButton->FreeNotification(FImages);
    Changed();
}

void TcxButtonImageOptions::SetLayout(TButtonLayout Value) {
    if (FLayout == Value) return;
    FLayout = Value;
    Changed();
}

void TcxButtonImageOptions::SetMargin(Integer Value) {
    // -1 is the lowest margin accepted; smaller values are ignored and the current margin stays.
    if (Value < -1 || FMargin == Value) return;
    FMargin = Value;
    Changed();
}

void TcxButtonImageOptions::SetSpacing(Integer Value) {
    if (FSpacing == Value) return;
    FSpacing = Value;
    Changed();
}

// Passes the effective image list and index on to the glyph object. FImages itself stays null when
// the action list's images are used, so a later call looks them up afresh.
void TcxButtonImageOptions::Changed() {
    // Without images of its own the button shows its action list's.
    TCustomImageList* images = FImages;
    if (!images)
        if (auto* action = dynamic_cast<TCustomAction*>(FButton->Action()))
            if (action->ActionList()) images = action->ActionList()->Images();
    FButton->ButtonGlyph()->SetImages(images);
    FButton->ButtonGlyph()->SetImageIndex(FImageIndex);
    FButton->Invalidate();
}

// ---- TcxSpeedButtonOptions

void TcxSpeedButtonOptions::Assign(TPersistent* Source) {
    auto* source = dynamic_cast<TcxSpeedButtonOptions*>(Source);
    if (!source) {
        TcxButtonCustomPersistent::Assign(Source);
        return;
    }
    // Holds back the group message until all options are copied. The lock also lets SetDown
    // release a pressed button whose group does not allow all up.
    BeginUpdate();
    ThenClosing(
        [&] {
            // The group comes before the down state, because SetDown forces the button up when
            // there is no group.
            SetGroupIndex(source->FGroupIndex);
            SetAllowAllUp(source->FAllowAllUp);
            SetCanBeFocused(source->FCanBeFocused);
            SetDown(source->Down());
            SetFlat(source->FFlat);
            SetTransparent(source->FTransparent);
        },
        [this] { EndUpdate(); });
}

// The button acts as a speed button once it belongs to a group or refuses the focus. On a button
// without speed button support, GroupIndex reports 0 and CanBeFocused reports true, so this is
// false whatever the fields hold.
bool TcxSpeedButtonOptions::Active() const { return FButton && (GroupIndex() != 0 || !CanBeFocused()); }

void TcxSpeedButtonOptions::EndUpdate() {
    // The count has to drop first, since UpdateGroup does nothing while locked.
    --FLockCount;
    UpdateGroup();
}

bool TcxSpeedButtonOptions::CanBeFocused() const {
    return (FButton && !FButton->SupportsSpeedButtonOptions()) || FCanBeFocused;
}

Integer TcxSpeedButtonOptions::GroupIndex() const {
    return FButton && !FButton->SupportsSpeedButtonOptions() ? 0 : FGroupIndex;
}

bool TcxSpeedButtonOptions::Down() const { return FButton->InternalState().Contains(bisDown); }

// Without a group the button cannot stay down. In group 3 with all-up not allowed, SetDown(false)
// on a pressed button returns without effect unless an update is in progress.
void TcxSpeedButtonOptions::SetDown(bool Value) {
    if (GroupIndex() == 0) Value = false;
    if (Value == Down()) return;
    // The last pressed button of a group stays down unless all may be up.
    if (Down() && !FAllowAllUp && GroupIndex() != 0 && !Locked()) return;
    if (Value) {
        // The state is set before the group is told, so the button is already down when the
        // message goes round.
        FButton->Include(bisDown);
        UpdateGroup();
    } else {
        FButton->Exclude(bisDown);
    }
    FButton->Invalidate();
}

void TcxSpeedButtonOptions::SetAllowAllUp(bool Value) {
    if (FAllowAllUp == Value) return;
    FAllowAllUp = Value;
    UpdateGroup();
}

void TcxSpeedButtonOptions::SetCanBeFocused(bool Value) {
    if (FCanBeFocused == Value) return;
    FCanBeFocused = Value;
    UpdateGroup();
    FButton->Repaint();
}

void TcxSpeedButtonOptions::SetFlat(bool Value) {
    if (FFlat == Value) return;
    FFlat = Value;
    UpdateGroup();
    if (Active()) FButton->Invalidate();
}

void TcxSpeedButtonOptions::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    UpdateGroup();
    if (Active()) FButton->Invalidate();
}

void TcxSpeedButtonOptions::SetGroupIndex(Integer Value) {
    if (FGroupIndex == Value) return;
    FGroupIndex = Value;
    // The stored index is already 0 here, so the rule that keeps a group's last button down does
    // not stop the release.
    if (Value == 0) SetDown(false);
    else UpdateGroup();
}

// Tells the parent's controls about this button's group, whether or not the button is down;
// changes to the other options are announced the same way. The group number travels in WParam and
// the sender in LParam, so receivers can tell their own group and recognise the sender.
void TcxSpeedButtonOptions::UpdateGroup() {
    if (Locked() || !Active() || GroupIndex() == 0 || !FButton->Parent()) return;
    TMessage message;
    message.Msg = CM_BUTTONPRESSED;
    message.WParam = static_cast<WPARAM>(GroupIndex());
    message.LParam = reinterpret_cast<LPARAM>(static_cast<TObject*>(FButton));
    FButton->Parent()->Broadcast(message);
}

// ---- TcxButtonActionLink

TcxButtonActionLink::TcxButtonActionLink(TObject* AClient)
    : TButtonActionLink(AClient), FButton(dynamic_cast<TcxCustomButton*>(AClient)) {}

TcxButtonActionLink::~TcxButtonActionLink() {
    // A button that is being destroyed is left alone, as its glyph object may no longer be usable.
    if (FButton && !FButton->ComponentState().Contains(csDestroying)) {
        FButton->ButtonGlyph()->SetImages(nullptr);
        FButton->ButtonGlyph()->SetImageIndex(-1);
    }
}

// The button follows the action's image index only while both are equal. Once the button has an
// index of its own, changes to the action no longer overwrite it.
bool TcxButtonActionLink::IsImageIndexLinked() {
    return TButtonActionLink::IsImageIndexLinked() && FButton &&
           FButton->OptionsImage()->ImageIndex() == CustomAction()->ImageIndex();
}

void TcxButtonActionLink::SetImageIndex(Integer Value) {
    if (IsImageIndexLinked()) FButton->OptionsImage()->SetImageIndex(Value);
}
