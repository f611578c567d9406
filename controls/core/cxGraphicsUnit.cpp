// The graphics unit's start-up and shut-down, and the shared screen canvas.

#include "controls/core/cxGraphics.h"
#include "controls/core/cxGraphicsInternal.h"

#include "platform/win/Paint.h"

namespace {

// A canvas over the screen's device context, taken when first needed and given back when
// dormant.
class TScreenDCCanvas : public TCanvas {
public:
    ~TScreenDCCanvas() override { Release(); }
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
bool graphicsFinalized = false;

}  // namespace

// ---- Screen canvas

TcxScreenCanvas::TcxScreenCanvas() : TcxCanvas(nullptr), FScreenCanvas(std::make_unique<TScreenDCCanvas>()) {
    SetCanvas(FScreenCanvas.get());
}

TcxScreenCanvas::~TcxScreenCanvas() = default;

void TcxScreenCanvas::Dormant() { static_cast<TScreenDCCanvas*>(FScreenCanvas.get())->Release(); }

TcxScreenCanvas* GetScreenCanvas() {
    if (!screenCanvas && !graphicsFinalized) screenCanvas = std::make_unique<TcxScreenCanvas>();
    return screenCanvas.get();
}

void cxGraphicsInitialization() {
    graphicsFinalized = false;
    cxBindSystemAlphaBlend();
    RegisterClasses({TcxBitmap::StaticClass(), TcxBitmap32::StaticClass()});
    cxCacheScreenResolution();
}

void cxGraphicsFinalization() {
    graphicsFinalized = true;
    cxReleaseScreenObjects();
    screenCanvas.reset();
    cxReleaseBlendObjects();
    UnRegisterClasses({TcxBitmap::StaticClass(), TcxBitmap32::StaticClass()});
}

