// The painter's identity, its protected building blocks and caches, the touch-mode minimum,
// and the process-wide resources every painter draws with.
#include "controls/lookandfeel/cxLookAndFeelPainters.h"

#include "controls/core/cxLibraryStrs.h"
#include "controls/core/dxCore.h"
#include "controls/lookandfeel/dxSkinsCore.h"
#include "platform/rtl/Strings.h"
#include "controls/lookandfeel/cxLookAndFeelPaintersResources.h"
#include "controls/lookandfeel/cxLookAndFeels.h"
#include "platform/rtl/Types.h"
#include "platform/win/SysColors.h"
#include "platform/win/SystemBitmaps.h"

#include <cmath>

namespace {

constexpr Integer TouchModeMinSize = 27;

struct TPaintersResources {
    std::unique_ptr<TcxSystemPaletteChangedNotifier> paletteNotifier;
    std::unique_ptr<TImageList> indicatorImages;
    std::array<std::unique_ptr<TBitmap>, 2> pagePatterns;
    TSize checkBoxGlyphSize{0, 0};
};

TPaintersResources& PaintersResources() {
    // Created on first use and living until the process ends; the finalization therefore empties
    // its members instead of relying on its destructor.
    static TPaintersResources resources;
    return resources;
}

// In the order of TcxIndicatorKind after ikNone, so the image of a kind is found at its value
// minus one: ikArrow at 0, ikFilter at 5.
const char16_t* const IndicatorResourceNames[] = {u"CX_ARROWBITMAP",    u"CX_EDITBITMAP",
                                                  u"CX_INSERTBITMAP",   u"CX_MULTIDOTBITMAP",
                                                  u"CX_MULTIARROWBITMAP", u"CX_FILTERBITMAP"};

void LoadIndicatorImages() {
    TPaintersResources& resources = PaintersResources();
    TBitmap scratch;
    for (const char16_t* name : IndicatorResourceNames) {
        if (!FindResourceBytes(name, RT_BITMAP)) continue;
        scratch.LoadFromResourceName(0, name);
        // The first bitmap found sets the size of the whole list. White pixels become transparent.
        if (!resources.indicatorImages)
            resources.indicatorImages = std::make_unique<TImageList>(nullptr, scratch.Width(), scratch.Height());
        resources.indicatorImages->AddMasked(&scratch, clWhite);
    }
}

void MeasureCheckBoxGlyph() {
    HBITMAP bitmap = LoadBitmap(nullptr, OBM_CHECKBOXES);
    BITMAP info{};
    // The system bitmap is a grid of four columns and three rows, so one of 52 by 39 pixels gives
    // a glyph of 13 by 13. If it cannot be read the size stays 0 by 0.
    if (bitmap && ReadBitmapDescription(bitmap, info))
        PaintersResources().checkBoxGlyphSize = TSize{info.bmWidth / 4, info.bmHeight / 3};
    if (bitmap) DeleteObject(bitmap);
}

// Transforms the grip bitmap so that a grip drawn for the bottom-right corner lands in ACorner;
// applying it twice gives the bitmap back.
void TransformForCorner(TcxBitmap* ABitmap, TdxCorner ACorner) {
    switch (ACorner) {
        case coBottomRight: break;
        case coTopRight: TcxCanvas::RotateBitmap(ABitmap, ra0, true); break;
        case coBottomLeft: TcxCanvas::RotateBitmap(ABitmap, ra180, true); break;
        case coTopLeft: TcxCanvas::RotateBitmap(ABitmap, ra180); break;
    }
}

}  // namespace

Integer CheckTouchModeMinSize(Integer ASize) {
    // Sizes of 0 or less mean an element that is not there and must not grow into a visible one.
    // In touch mode at 96 dpi 16 becomes 27, while 40 stays 40.
    if (!RootTouchMode || ASize <= 0) return ASize;
    return std::max(ASize, ScaleByCurrentDPI(TouchModeMinSize));
}

TPoint CheckTouchModeMinSizeXY(const TPoint& ASize) {
    return TPoint{CheckTouchModeMinSize(ASize.X), CheckTouchModeMinSize(ASize.Y)};
}

// ---- Life

TcxCustomLookAndFeelPainter::TcxCustomLookAndFeelPainter() = default;

TcxCustomLookAndFeelPainter::~TcxCustomLookAndFeelPainter() {
    FLookAndFeelPainterDetailsCache.reset();
    FBackButton.reset();
}

// ---- Protected operations

TdxSkinDetails* TcxCustomLookAndFeelPainter::CreateLookAndFeelPainterDetails() {
    // Held by a smart pointer until everything is loaded; the caller then owns the released
    // object.
    auto details = std::make_unique<TdxSkinDetails>();
    details->SetName(LookAndFeelName());
    details->SetDisplayName(LookAndFeelName());
    details->SetGroupName(LoadLocalizedString(&scxBuiltInLookAndFeelStyles));
    LoadStyleIcon(details.get(), sis16, u"16");
    LoadStyleIcon(details.get(), sis48, u"48");
    return details.release();
}

TdxSkinDetails* TcxCustomLookAndFeelPainter::LookAndFeelPainterDetails() {
    if (!FLookAndFeelPainterDetailsCache) FLookAndFeelPainterDetailsCache.reset(CreateLookAndFeelPainterDetails());
    return FLookAndFeelPainterDetailsCache.get();
}

void TcxCustomLookAndFeelPainter::LoadStyleIcon(TdxSkinDetails* ADetails, TdxSkinIconSize ASize,
                                                const String& ASuffix) {
    // A style named Flat with suffix 16 looks for CX_LOOKANDFEELSTYLEICON_FLAT16. The name is
    // upper-cased, so the resources must be too.
    const String name = String(u"CX_LOOKANDFEELSTYLEICON_") + UpperCase(LookAndFeelName()) + ASuffix;
    if (!LoadPainterPngResource(ADetails->Icons(ASize), name)) ADetails->ResetIcon(ASize);
}

TColor TcxCustomLookAndFeelPainter::DefaultHighlightTextColor() {
    return IsWinVistaOrLater ? TColor(0xCC6600) : clHighlightText;
}

void TcxCustomLookAndFeelPainter::DrawBackground(TcxCanvas* ACanvas, const TRect& R, bool ATransparent,
                                                 TColor AColor, TBitmap* ABitmap) {
    // Transparent with no bitmap draws nothing and leaves what the canvas shows.
    if (!ATransparent)
        ACanvas->FillRect(R, AColor);
    else if (ABitmap)
        ACanvas->FillRect(R, ABitmap);
}

void TcxCustomLookAndFeelPainter::DrawDropDownTriangle(TcxCanvas* ACanvas, const TRect& R, TColor AColor) {
    DrawDropDownTriangleShape(ACanvas, R, AColor);
}

TRect TcxCustomLookAndFeelPainter::FooterCellContentBounds(const TRect& ABounds) {
    TRect R = ABounds;
    // Goes through the virtual border size, so a style that changes its border moves the content
    // and the text with it. With a border of 1, a cell of 0,0,100,20 has its content at 1,1,99,19
    // and its text at 3,3,97,17.
    InflateRect(&R, -FooterCellBorderSize(), -FooterCellBorderSize());
    return R;
}

TRect TcxCustomLookAndFeelPainter::FooterCellTextBounds(const TRect& ABounds) {
    TRect R = FooterCellContentBounds(ABounds);
    InflateRect(&R, -2, -2);
    return R;
}

TRect TcxCustomLookAndFeelPainter::SeparatorBounds(const TRect& R, Integer ASize, bool AIsVertical) {
    // Halves rounded down, also for negative coordinates.
    auto halfDown = [](Integer ASum) { return Integer(std::floor(ASum / 2.0)); };
    TRect result = R;
    if (AIsVertical) {
        result.Left = halfDown(R.Left + R.Right) - ASize / 2;
        result.Right = result.Left + ASize;
    } else {
        result.Top = halfDown(R.Top + R.Bottom) - ASize / 2;
        result.Bottom = result.Top + ASize;
    }
    return result;
}

// ---- Identity

bool TcxCustomLookAndFeelPainter::GetPainterData(void*& /*AData*/) { return false; }

bool TcxCustomLookAndFeelPainter::GetPainterDetails(TdxSkinDetails*& ADetails) {
    ADetails = LookAndFeelPainterDetails();
    return ADetails != nullptr;
}

bool TcxCustomLookAndFeelPainter::IsInternalPainter() { return false; }
String TcxCustomLookAndFeelPainter::LookAndFeelName() { return String(); }
TcxLookAndFeelStyle TcxCustomLookAndFeelPainter::LookAndFeelStyle() { return lfsStandard; }
bool TcxCustomLookAndFeelPainter::NeedRedrawOnResize() { return false; }

TdxSmartImage* TcxCustomLookAndFeelPainter::BackButtonImage() {
    // The image object is kept whether or not the resource was found, so loading is tried once per
    // painter.
    if (!FBackButton) {
        FBackButton = std::make_unique<TdxSmartImage>();
        LoadPainterPngResource(FBackButton.get(), u"CX_BACKBUTTON");
    }
    return FBackButton.get();
}

// ---- Shared resources

TImageList* cxIndicatorImages() { return PaintersResources().indicatorImages.get(); }

TBitmap* cxLookAndFeelPainterPagePattern(Integer AIndex) {
    if (AIndex < 0 || AIndex > 1) return nullptr;
    return PaintersResources().pagePatterns[std::size_t(AIndex)].get();
}

void RepaintPagePatterns() {
    auto& patterns = PaintersResources().pagePatterns;
    // Existing bitmaps are painted over, not replaced, so pointers handed out earlier stay valid
    // when the system colours change.
    for (auto& pattern : patterns)
        if (!pattern) {
            pattern = std::make_unique<TBitmap>();
            pattern->SetSize(8, 8);
        }
    for (Integer y = 0; y < 8; ++y)
        for (Integer x = 0; x < 8; ++x) {
            // Gives a checkerboard: pixels 0,0 and 1,1 take the first colour, 0,1 and 1,0 the
            // second.
            const bool sameParity = (x % 2) == (y % 2);
            patterns[0]->Canvas()->SetPixels(x, y, sameParity ? clBtnFace : clBtnHighlight);
            patterns[1]->Canvas()->SetPixels(x, y, sameParity ? clBlack : cl3DDkShadow);
        }
}

TSize cxCheckBoxGlyphSize() { return PaintersResources().checkBoxGlyphSize; }

void cxLookAndFeelDrawSizeGrip(TcxCanvas* ACanvas, const TRect& ARect, TColor ABackgroundColor,
                               TcxCustomLookAndFeelPainter* APainter, TdxCorner ACorner) {
    if (ARect.Width() <= 0 || ARect.Height() <= 0) return;
    TcxBitmap bitmap(ARect.Width(), ARect.Height(), pf32bit);
    bitmap.Canvas()->Brush()->Assign(ACanvas->Brush());
    // Without a background colour the pixels under the grip are fetched first, since the whole
    // bitmap is copied back at the end.
    if (ABackgroundColor == clNone)
        BitBltRect(bitmap.Canvas()->Handle(), bitmap.ClientRect(), ACanvas->Handle(), ARect.TopLeft());
    else
        bitmap.cxCanvas()->FillRect(bitmap.ClientRect(), ABackgroundColor);
    // The background is turned as well, so that the painter can draw its usual bottom-right grip;
    // the second call turns both back, which puts the background upright again and the grip into
    // ACorner.
    TransformForCorner(&bitmap, ACorner);
    APainter->DoDrawSizeGrip(bitmap.cxCanvas(), bitmap.ClientRect());
    TransformForCorner(&bitmap, ACorner);
    BitBltRect(ACanvas->Handle(), ARect, bitmap.Canvas()->Handle(), TPoint{0, 0});
}

void cxLookAndFeelPaintersInitialization() {
    // The registry must exist before the first Register below.
    cxLookAndFeelPaintersManager = new TcxLookAndFeelPaintersManager();
    TPaintersResources& resources = PaintersResources();
    resources.paletteNotifier = std::make_unique<TcxSystemPaletteChangedNotifier>(true);
    resources.paletteNotifier->SetOnSystemPaletteChanged([] {
        // Asks for the list only if it was made, so that a palette change does not render pictures
        // nobody has needed yet.
        if (TcxRadioButtonImageList* list = RadioButtonImageListIfCreated()) list->Reset();
    });
    RegisterPainterResources();
    LoadIndicatorImages();
    RepaintPagePatterns();
    MeasureCheckBoxGlyph();
    cxLookAndFeelPaintersManager->Register(new TcxFlatLookAndFeelPainter());
    cxLookAndFeelPaintersManager->Register(new TcxOffice11LookAndFeelPainter());
    cxLookAndFeelPaintersManager->Register(new TcxStandardLookAndFeelPainter());
    cxLookAndFeelPaintersManager->Register(new TcxUltraFlatLookAndFeelPainter());
    cxLookAndFeelPaintersManager->Register(new TcxWinXPLookAndFeelPainter());
}

void cxLookAndFeelPaintersFinalization() {
    TPaintersResources& resources = PaintersResources();
    // Goes first, so that no palette change can reach the radio-button list during the teardown.
    resources.paletteNotifier.reset();
    for (auto& pattern : resources.pagePatterns) pattern.reset();
    resources.indicatorImages.reset();
    resources.checkBoxGlyphSize = TSize{0, 0};
    // Frees the registered painters with it; pointers to them must not be used afterwards.
    delete cxLookAndFeelPaintersManager;
    cxLookAndFeelPaintersManager = nullptr;
    FreeRadioButtonImageList();
}
