// The graphics unit's start-up and shut-down, and the shared screen canvas.

#include "controls/core/cxGraphics.h"
#include "controls/core/cxGraphicsInternal.h"

#include "platform/win/GdiObjects.h"
#include "platform/win/Paint.h"
#include "platform/win/Text.h"

#include <iterator>

namespace {

// A canvas over the screen's device context, taken when first needed and given back when
// dormant.
class TScreenDCCanvas : public TCanvas {
public:
    ~TScreenDCCanvas() override { Release(); }
    // Checks HandleAllocated first, because asking an empty canvas for its Handle would run
    // CreateHandle and take a screen DC only to give it back. The handle is detached before
    // ReleaseDC, so the canvas keeps no reference to a returned DC, and the next use takes a fresh
    // one.
    void Release() {
        if (!HandleAllocated()) return;
        HDC dc = Handle();
        SetHandle(nullptr);
        ReleaseDC(nullptr, dc);
    }

protected:
    void CreateHandle() override { SetHandle(GetDC(nullptr)); }
};

std::unique_ptr<TcxScreenCanvas> screenCanvas;
std::unique_ptr<TcxPaintCanvas> paintCanvas;
// Stops GetScreenCanvas and GetPaintCanvas from creating anything during shut-down. From then on
// they return what still exists, or null once it has been reset, so late callers must accept null.
bool graphicsFinalized = false;

}  // namespace

// ---- Screen canvas

TcxScreenCanvas::TcxScreenCanvas() : TcxCanvas(nullptr), FScreenCanvas(std::make_unique<TScreenDCCanvas>()) {
    SetCanvas(FScreenCanvas.get());
}

TcxScreenCanvas::~TcxScreenCanvas() = default;

// The cast relies on the constructor having put a TScreenDCCanvas into FScreenCanvas.
void TcxScreenCanvas::Dormant() { static_cast<TScreenDCCanvas*>(FScreenCanvas.get())->Release(); }

TcxScreenCanvas* GetScreenCanvas() {
    if (!screenCanvas && !graphicsFinalized) screenCanvas = std::make_unique<TcxScreenCanvas>();
    return screenCanvas.get();
}

// ---- Paint canvas

TcxPaintCanvas::TcxPaintCanvas() : TcxCanvas(nullptr) {}

// Closes levels that are still open, so that each saved DC is restored and the earlier canvas put
// back.
TcxPaintCanvas::~TcxPaintCanvas() {
    while (FCounter > 0) EndPaint();
}

// Opens one nesting level. SaveState runs after the switch and so saves the new canvas; EndPaint
// mirrors this by calling RestoreState before it switches back.
void TcxPaintCanvas::PushState(TCanvas* ACanvas, HDC ADC, Integer ASaveDC, std::unique_ptr<TCanvas> AOwnCanvas) {
    // Slots are reused and grow four at a time: depth 0 on an empty vector gives 4 slots, and
    // depth 4 gives 8.
    if (FSavedStates.size() <= std::size_t(FCounter)) FSavedStates.resize(std::size_t(FCounter) + 4);
    TcxPaintCanvasState& state = FSavedStates[std::size_t(FCounter)];
    state.PrevCanvas = Canvas();
    state.FSaveDC = ASaveDC;
    state.DC = ADC;
    state.OwnCanvas = std::move(AOwnCanvas);
    SetCanvas(ACanvas);
    SaveState();
    ++FCounter;
}

// SaveDC comes before the canvas is attached, so the DC is recorded as the caller left it. The
// wrapping canvas belongs to the saved state and lives until the matching EndPaint.
void TcxPaintCanvas::BeginPaint(HDC ADC) {
    const Integer saved = ::SaveDC(ADC);
    auto canvas = std::make_unique<TCanvas>();
    canvas->SetHandle(ADC);
    AdoptDCObjects(canvas.get(), ADC);
    TCanvas* wrapped = canvas.get();
    PushState(wrapped, ADC, saved, std::move(canvas));
}

void TcxPaintCanvas::BeginPaint(TCanvas* ACanvas) { PushState(ACanvas, nullptr, 0, nullptr); }

// An unmatched call does nothing. Otherwise the counter drops first, because the level being
// closed sits at index FCounter - 1.
void TcxPaintCanvas::EndPaint() {
    if (FCounter == 0) return;
    --FCounter;
    RestoreState();
    TcxPaintCanvasState& state = FSavedStates[std::size_t(FCounter)];
    // Zero marks a level with no saved DC, as BeginPaint(TCanvas*) passes. Otherwise the wrapping
    // canvas goes before RestoreDC, while the DC is still in its painting state.
    if (state.FSaveDC != 0) {
        state.OwnCanvas.reset();
        ::RestoreDC(state.DC, state.FSaveDC);
    }
    SetCanvas(state.PrevCanvas);
    // Blanks the slot for reuse and frees a wrapping canvas that is still held because SaveDC
    // returned 0.
    state = TcxPaintCanvasState{};
}

TcxPaintCanvas* GetPaintCanvas() {
    if (!paintCanvas && !graphicsFinalized) paintCanvas = std::make_unique<TcxPaintCanvas>();
    return paintCanvas.get();
}

// Copies the DC's current font, text colour, brush and pen into the canvas objects, so drawing
// through the canvas starts from what the DC already had selected. An object whose description
// does not come back at full size leaves the canvas's own settings alone.
void AdoptDCObjects(TCanvas* ACanvas, HDC ADC) {
    if (!ACanvas || !ADC) return;
    LOGFONT font;
    if (GetObject(GetCurrentObject(ADC, OBJ_FONT), sizeof font, &font) == int(sizeof font)) {
        TFont* target = ACanvas->Font();
        target->SetName(font.lfFaceName);
        target->SetHeight(font.lfHeight);
        TFontStyles style;
        if (font.lfWeight >= FW_BOLD) style.Include(fsBold);
        if (font.lfItalic) style.Include(fsItalic);
        if (font.lfUnderline) style.Include(fsUnderline);
        if (font.lfStrikeOut) style.Include(fsStrikeOut);
        target->SetStyle(style);
        target->SetCharset(font.lfCharSet);
        target->SetOrientation(font.lfEscapement);
    }
    ACanvas->Font()->SetColor(TColor(GetTextColor(ADC)));
    LOGBRUSH brush;
    if (GetObject(GetCurrentObject(ADC, OBJ_BRUSH), sizeof brush, &brush) == int(sizeof brush)) {
        ACanvas->Brush()->SetColor(TColor(brush.lbColor));
        TBrushStyle style = bsSolid;
        if (brush.lbStyle == BS_HOLLOW)
            style = bsClear;
        else if (brush.lbStyle == BS_HATCHED && brush.lbHatch <= 5)
            style = TBrushStyle(bsHorizontal + Integer(brush.lbHatch));
        ACanvas->Brush()->SetStyle(style);
    }
    LOGPEN pen;
    if (GetObject(GetCurrentObject(ADC, OBJ_PEN), sizeof pen, &pen) == int(sizeof pen)) {
        ACanvas->Pen()->SetColor(TColor(pen.lopnColor));
        // The styles from PS_SOLID (0) to PS_INSIDEFRAME (6) share their order with TPenStyle, so
        // the number converts directly; higher values keep the canvas's style.
        if (pen.lopnStyle <= UINT(PS_INSIDEFRAME)) ACanvas->Pen()->SetStyle(TPenStyle(pen.lopnStyle));
        ACanvas->Pen()->SetWidth(pen.lopnWidth.X);
        // The mix modes in the order of the pen modes.
        static const int mixModes[] = {R2_BLACK,       R2_WHITE,      R2_NOP,      R2_NOT,        R2_COPYPEN,  R2_NOTCOPYPEN,
                                       R2_MERGEPENNOT, R2_MASKPENNOT, R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN, R2_NOTMERGEPEN,
                                       R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,   R2_NOTXORPEN};
        const int rop = GetROP2(ADC);
        // The index of the matching entry is the pen mode: R2_COPYPEN stands at index 4, which is
        // pmCopy. An unmatched mode also ends as pmCopy.
        TPenMode mode = pmCopy;
        for (std::size_t i = 0; i < std::size(mixModes); ++i)
            if (mixModes[i] == rop) mode = TPenMode(i);
        ACanvas->Pen()->SetMode(mode);
    }
}

void cxGraphicsInitialization() {
    // Lets the shared canvases be created again after an earlier finalization.
    graphicsFinalized = false;
    cxBindSystemAlphaBlend();
    RegisterClasses({TcxBitmap::StaticClass(), TcxBitmap32::StaticClass()});
    cxCacheScreenResolution();
}

void cxGraphicsFinalization() {
    // Must come first, so that nothing released below can bring a shared canvas back through its
    // getter.
    graphicsFinalized = true;
    cxReleaseScreenObjects();
    screenCanvas.reset();
    paintCanvas.reset();
    cxReleaseBlendObjects();
    UnRegisterClasses({TcxBitmap::StaticClass(), TcxBitmap32::StaticClass()});
}

