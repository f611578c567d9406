/*
 * Keeps the start-up count and the register of live objects for the GDI+ flat API, implements its
 * brush, pen, path, image attribute and encoder list calls, and exports the API by name under
 * "gdiplus". A create function checks its arguments, builds the object, records its address and
 * hands the pointer out; later calls test the pointer with Live before using it, and the delete
 * functions take it off the register before freeing it. Count, token and register share one mutex.
 * During static initialization each listed name is registered with its entry from Implemented or,
 * failing that, with GdipNotImplemented.
 */
#include "platform/win/GdiPlusInternal.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <unordered_set>

using namespace GdiPlusInternal;

// The names that get exported; the registration loop at the end walks this array and nothing else.
// A function added to Implemented but not listed here stays unexported. GdiPlusFunctionCount has
// to match the number of names: with a larger count the last elements would be null pointers,
// which the loop would turn into string_view keys.
const char* const GdiPlusFunctionNames[GdiPlusFunctionCount] = {
    "GdipAlloc", "GdipFree", "GdiplusStartup", "GdiplusShutdown", "GdipCreatePath", "GdipCreatePath2",
    "GdipCreatePath2I", "GdipClonePath", "GdipDeletePath", "GdipResetPath", "GdipGetPointCount", "GdipGetPathTypes",
    "GdipGetPathPoints", "GdipGetPathPointsI", "GdipGetPathFillMode", "GdipSetPathFillMode", "GdipGetPathData",
    "GdipStartPathFigure", "GdipClosePathFigure", "GdipClosePathFigures", "GdipSetPathMarker", "GdipClearPathMarkers",
    "GdipReversePath", "GdipGetPathLastPoint", "GdipAddPathLine", "GdipAddPathLine2", "GdipAddPathArc",
    "GdipAddPathBezier", "GdipAddPathBeziers", "GdipAddPathCurve", "GdipAddPathCurve2", "GdipAddPathCurve3",
    "GdipAddPathClosedCurve", "GdipAddPathClosedCurve2", "GdipAddPathRectangle", "GdipAddPathRectangles",
    "GdipAddPathEllipse", "GdipAddPathPie", "GdipAddPathPolygon", "GdipAddPathPath", "GdipAddPathString",
    "GdipAddPathStringI", "GdipAddPathLineI", "GdipAddPathLine2I", "GdipAddPathArcI", "GdipAddPathBezierI",
    "GdipAddPathBeziersI", "GdipAddPathCurveI", "GdipAddPathCurve2I", "GdipAddPathCurve3I", "GdipAddPathClosedCurveI",
    "GdipAddPathClosedCurve2I", "GdipAddPathRectangleI", "GdipAddPathRectanglesI", "GdipAddPathEllipseI",
    "GdipAddPathPieI", "GdipAddPathPolygonI", "GdipFlattenPath", "GdipWindingModeOutline", "GdipWidenPath",
    "GdipWarpPath", "GdipTransformPath", "GdipGetPathWorldBounds", "GdipGetPathWorldBoundsI", "GdipIsVisiblePathPoint",
    "GdipIsVisiblePathPointI", "GdipIsOutlineVisiblePathPoint", "GdipIsOutlineVisiblePathPointI", "GdipCreatePathIter",
    "GdipDeletePathIter", "GdipPathIterNextSubpath", "GdipPathIterNextSubpathPath", "GdipPathIterNextPathType",
    "GdipPathIterNextMarker", "GdipPathIterNextMarkerPath", "GdipPathIterGetCount", "GdipPathIterGetSubpathCount",
    "GdipPathIterIsValid", "GdipPathIterHasCurve", "GdipPathIterRewind", "GdipPathIterEnumerate",
    "GdipPathIterCopyData", "GdipCreateMatrix", "GdipCreateMatrix2", "GdipCreateMatrix3", "GdipCreateMatrix3I",
    "GdipCloneMatrix", "GdipDeleteMatrix", "GdipSetMatrixElements", "GdipMultiplyMatrix", "GdipTranslateMatrix",
    "GdipScaleMatrix", "GdipRotateMatrix", "GdipShearMatrix", "GdipInvertMatrix", "GdipTransformMatrixPoints",
    "GdipTransformMatrixPointsI", "GdipVectorTransformMatrixPoints", "GdipVectorTransformMatrixPointsI",
    "GdipGetMatrixElements", "GdipIsMatrixInvertible", "GdipIsMatrixIdentity", "GdipIsMatrixEqual", "GdipCreateRegion",
    "GdipCreateRegionRect", "GdipCreateRegionRectI", "GdipCreateRegionPath", "GdipCreateRegionRgnData",
    "GdipCreateRegionHrgn", "GdipCloneRegion", "GdipDeleteRegion", "GdipSetInfinite", "GdipSetEmpty",
    "GdipCombineRegionRect", "GdipCombineRegionRectI", "GdipCombineRegionPath", "GdipCombineRegionRegion",
    "GdipTranslateRegion", "GdipTranslateRegionI", "GdipTransformRegion", "GdipGetRegionBounds",
    "GdipGetRegionBoundsI", "GdipGetRegionHRgn", "GdipIsEmptyRegion", "GdipIsInfiniteRegion", "GdipIsEqualRegion",
    "GdipGetRegionDataSize", "GdipGetRegionData", "GdipIsVisibleRegionPoint", "GdipIsVisibleRegionPointI",
    "GdipIsVisibleRegionRect", "GdipIsVisibleRegionRectI", "GdipGetRegionScansCount", "GdipGetRegionScans",
    "GdipGetRegionScansI", "GdipCloneBrush", "GdipDeleteBrush", "GdipGetBrushType", "GdipCreateHatchBrush",
    "GdipGetHatchStyle", "GdipGetHatchForegroundColor", "GdipGetHatchBackgroundColor", "GdipCreateTexture",
    "GdipCreateTexture2", "GdipCreateTextureIA", "GdipCreateTexture2I", "GdipCreateTextureIAI",
    "GdipGetTextureTransform", "GdipSetTextureTransform", "GdipResetTextureTransform", "GdipMultiplyTextureTransform",
    "GdipTranslateTextureTransform", "GdipScaleTextureTransform", "GdipRotateTextureTransform",
    "GdipSetTextureWrapMode", "GdipGetTextureWrapMode", "GdipGetTextureImage", "GdipCreateSolidFill",
    "GdipSetSolidFillColor", "GdipGetSolidFillColor", "GdipCreateLineBrush", "GdipCreateLineBrushI",
    "GdipCreateLineBrushFromRect", "GdipCreateLineBrushFromRectI", "GdipCreateLineBrushFromRectWithAngle",
    "GdipCreateLineBrushFromRectWithAngleI", "GdipSetLineColors", "GdipGetLineColors", "GdipGetLineRect",
    "GdipGetLineRectI", "GdipSetLineGammaCorrection", "GdipGetLineGammaCorrection", "GdipGetLineBlendCount",
    "GdipGetLineBlend", "GdipSetLineBlend", "GdipGetLinePresetBlendCount", "GdipGetLinePresetBlend",
    "GdipSetLinePresetBlend", "GdipSetLineSigmaBlend", "GdipSetLineLinearBlend", "GdipSetLineWrapMode",
    "GdipGetLineWrapMode", "GdipGetLineTransform", "GdipSetLineTransform", "GdipResetLineTransform",
    "GdipMultiplyLineTransform", "GdipTranslateLineTransform", "GdipScaleLineTransform", "GdipRotateLineTransform",
    "GdipCreatePathGradient", "GdipCreatePathGradientI", "GdipCreatePathGradientFromPath",
    "GdipGetPathGradientCenterColor", "GdipSetPathGradientCenterColor", "GdipGetPathGradientSurroundColorsWithCount",
    "GdipSetPathGradientSurroundColorsWithCount", "GdipGetPathGradientPath", "GdipSetPathGradientPath",
    "GdipGetPathGradientCenterPoint", "GdipGetPathGradientCenterPointI", "GdipSetPathGradientCenterPoint",
    "GdipSetPathGradientCenterPointI", "GdipGetPathGradientRect", "GdipGetPathGradientRectI",
    "GdipGetPathGradientPointCount", "GdipGetPathGradientSurroundColorCount", "GdipSetPathGradientGammaCorrection",
    "GdipGetPathGradientGammaCorrection", "GdipGetPathGradientBlendCount", "GdipGetPathGradientBlend",
    "GdipSetPathGradientBlend", "GdipGetPathGradientPresetBlendCount", "GdipGetPathGradientPresetBlend",
    "GdipSetPathGradientPresetBlend", "GdipSetPathGradientSigmaBlend", "GdipSetPathGradientLinearBlend",
    "GdipGetPathGradientWrapMode", "GdipSetPathGradientWrapMode", "GdipGetPathGradientTransform",
    "GdipSetPathGradientTransform", "GdipResetPathGradientTransform", "GdipMultiplyPathGradientTransform",
    "GdipTranslatePathGradientTransform", "GdipScalePathGradientTransform", "GdipRotatePathGradientTransform",
    "GdipGetPathGradientFocusScales", "GdipSetPathGradientFocusScales", "GdipCreatePen1", "GdipCreatePen2",
    "GdipClonePen", "GdipDeletePen", "GdipSetPenWidth", "GdipGetPenWidth", "GdipSetPenUnit", "GdipGetPenUnit",
    "GdipSetPenLineCap197819", "GdipSetPenStartCap", "GdipSetPenEndCap", "GdipSetPenDashCap197819",
    "GdipGetPenStartCap", "GdipGetPenEndCap", "GdipGetPenDashCap197819", "GdipSetPenLineJoin", "GdipGetPenLineJoin",
    "GdipSetPenCustomStartCap", "GdipGetPenCustomStartCap", "GdipSetPenCustomEndCap", "GdipGetPenCustomEndCap",
    "GdipSetPenMiterLimit", "GdipGetPenMiterLimit", "GdipSetPenMode", "GdipGetPenMode", "GdipSetPenTransform",
    "GdipGetPenTransform", "GdipResetPenTransform", "GdipMultiplyPenTransform", "GdipTranslatePenTransform",
    "GdipScalePenTransform", "GdipRotatePenTransform", "GdipSetPenColor", "GdipGetPenColor", "GdipSetPenBrushFill",
    "GdipGetPenBrushFill", "GdipGetPenFillType", "GdipGetPenDashStyle", "GdipSetPenDashStyle", "GdipGetPenDashOffset",
    "GdipSetPenDashOffset", "GdipGetPenDashCount", "GdipSetPenDashArray", "GdipGetPenDashArray",
    "GdipGetPenCompoundCount", "GdipSetPenCompoundArray", "GdipGetPenCompoundArray", "GdipCreateCustomLineCap",
    "GdipDeleteCustomLineCap", "GdipCloneCustomLineCap", "GdipGetCustomLineCapType", "GdipSetCustomLineCapStrokeCaps",
    "GdipGetCustomLineCapStrokeCaps", "GdipSetCustomLineCapStrokeJoin", "GdipGetCustomLineCapStrokeJoin",
    "GdipSetCustomLineCapBaseCap", "GdipGetCustomLineCapBaseCap", "GdipSetCustomLineCapBaseInset",
    "GdipGetCustomLineCapBaseInset", "GdipSetCustomLineCapWidthScale", "GdipGetCustomLineCapWidthScale",
    "GdipCreateAdjustableArrowCap", "GdipSetAdjustableArrowCapHeight", "GdipGetAdjustableArrowCapHeight",
    "GdipSetAdjustableArrowCapWidth", "GdipGetAdjustableArrowCapWidth", "GdipSetAdjustableArrowCapMiddleInset",
    "GdipGetAdjustableArrowCapMiddleInset", "GdipSetAdjustableArrowCapFillState", "GdipGetAdjustableArrowCapFillState",
    "GdipLoadImageFromStream", "GdipLoadImageFromFile", "GdipLoadImageFromStreamICM", "GdipLoadImageFromFileICM",
    "GdipCloneImage", "GdipDisposeImage", "GdipSaveImageToFile", "GdipSaveImageToStream", "GdipSaveAdd",
    "GdipSaveAddImage", "GdipGetImageGraphicsContext", "GdipGetImageBounds", "GdipGetImageDimension",
    "GdipGetImageType", "GdipGetImageWidth", "GdipGetImageHeight", "GdipGetImageHorizontalResolution",
    "GdipGetImageVerticalResolution", "GdipGetImageFlags", "GdipGetImageRawFormat", "GdipGetImagePixelFormat",
    "GdipGetImageThumbnail", "GdipGetEncoderParameterListSize", "GdipGetEncoderParameterList",
    "GdipImageGetFrameDimensionsCount", "GdipImageGetFrameDimensionsList", "GdipImageGetFrameCount",
    "GdipImageSelectActiveFrame", "GdipImageRotateFlip", "GdipGetImagePalette", "GdipSetImagePalette",
    "GdipGetImagePaletteSize", "GdipGetPropertyCount", "GdipGetPropertyIdList", "GdipGetPropertyItemSize",
    "GdipGetPropertyItem", "GdipGetPropertySize", "GdipGetAllPropertyItems", "GdipRemovePropertyItem",
    "GdipSetPropertyItem", "GdipCreateBitmapFromStream", "GdipCreateBitmapFromFile", "GdipCreateBitmapFromStreamICM",
    "GdipCreateBitmapFromFileICM", "GdipCreateBitmapFromScan0", "GdipCreateBitmapFromGraphics",
    "GdipCreateBitmapFromGdiDib", "GdipCreateBitmapFromHBITMAP", "GdipCreateHBITMAPFromBitmap",
    "GdipCreateBitmapFromHICON", "GdipCreateHICONFromBitmap", "GdipCreateBitmapFromResource", "GdipCloneBitmapArea",
    "GdipCloneBitmapAreaI", "GdipBitmapLockBits", "GdipBitmapUnlockBits", "GdipBitmapGetPixel", "GdipBitmapSetPixel",
    "GdipBitmapSetResolution", "GdipCreateImageAttributes", "GdipCloneImageAttributes", "GdipDisposeImageAttributes",
    "GdipSetImageAttributesToIdentity", "GdipResetImageAttributes", "GdipSetImageAttributesColorMatrix",
    "GdipSetImageAttributesThreshold", "GdipSetImageAttributesGamma", "GdipSetImageAttributesNoOp",
    "GdipSetImageAttributesColorKeys", "GdipSetImageAttributesOutputChannel",
    "GdipSetImageAttributesOutputChannelColorProfile", "GdipSetImageAttributesRemapTable",
    "GdipSetImageAttributesWrapMode", "GdipSetImageAttributesICMMode", "GdipFlush", "GdipCreateFromHDC",
    "GdipCreateFromHDC2", "GdipCreateFromHWND", "GdipDeleteGraphics", "GdipGetDC", "GdipReleaseDC",
    "GdipSetCompositingMode", "GdipGetCompositingMode", "GdipSetRenderingOrigin", "GdipGetRenderingOrigin",
    "GdipSetCompositingQuality", "GdipGetCompositingQuality", "GdipSetSmoothingMode", "GdipGetSmoothingMode",
    "GdipSetPixelOffsetMode", "GdipGetPixelOffsetMode", "GdipSetTextRenderingHint", "GdipGetTextRenderingHint",
    "GdipSetTextContrast", "GdipGetTextContrast", "GdipSetInterpolationMode", "GdipGetInterpolationMode",
    "GdipSetWorldTransform", "GdipResetWorldTransform", "GdipMultiplyWorldTransform", "GdipTranslateWorldTransform",
    "GdipScaleWorldTransform", "GdipRotateWorldTransform", "GdipGetWorldTransform", "GdipResetPageTransform",
    "GdipGetPageUnit", "GdipGetPageScale", "GdipSetPageUnit", "GdipSetPageScale", "GdipGetDpiX", "GdipGetDpiY",
    "GdipTransformPoints", "GdipTransformPointsI", "GdipGetNearestColor", "GdipCreateHalftonePalette", "GdipDrawLine",
    "GdipDrawLineI", "GdipDrawLines", "GdipDrawLinesI", "GdipDrawArc", "GdipDrawArcI", "GdipDrawBezier",
    "GdipDrawBezierI", "GdipDrawBeziers", "GdipDrawBeziersI", "GdipDrawRectangle", "GdipDrawRectangleI",
    "GdipDrawRectangles", "GdipDrawRectanglesI", "GdipDrawEllipse", "GdipDrawEllipseI", "GdipDrawPie", "GdipDrawPieI",
    "GdipDrawPolygon", "GdipDrawPolygonI", "GdipDrawPath", "GdipDrawCurve", "GdipDrawCurveI", "GdipDrawCurve2",
    "GdipDrawCurve2I", "GdipDrawCurve3", "GdipDrawCurve3I", "GdipDrawClosedCurve", "GdipDrawClosedCurveI",
    "GdipDrawClosedCurve2", "GdipDrawClosedCurve2I", "GdipGraphicsClear", "GdipFillRectangle", "GdipFillRectangleI",
    "GdipFillRectangles", "GdipFillRectanglesI", "GdipFillPolygon", "GdipFillPolygonI", "GdipFillPolygon2",
    "GdipFillPolygon2I", "GdipFillEllipse", "GdipFillEllipseI", "GdipFillPie", "GdipFillPieI", "GdipFillPath",
    "GdipFillClosedCurve", "GdipFillClosedCurveI", "GdipFillClosedCurve2", "GdipFillClosedCurve2I", "GdipFillRegion",
    "GdipDrawImage", "GdipDrawImageI", "GdipDrawImageRect", "GdipDrawImageRectI", "GdipDrawImagePoints",
    "GdipDrawImagePointsI", "GdipDrawImagePointRect", "GdipDrawImagePointRectI", "GdipDrawImageRectRect",
    "GdipDrawImageRectRectI", "GdipDrawImagePointsRect", "GdipDrawImagePointsRectI", "GdipEnumerateMetafileDestPoint",
    "GdipEnumerateMetafileDestPointI", "GdipEnumerateMetafileDestRect", "GdipEnumerateMetafileDestRectI",
    "GdipEnumerateMetafileDestPoints", "GdipEnumerateMetafileDestPointsI", "GdipEnumerateMetafileSrcRectDestPoint",
    "GdipEnumerateMetafileSrcRectDestPointI", "GdipEnumerateMetafileSrcRectDestRect",
    "GdipEnumerateMetafileSrcRectDestRectI", "GdipEnumerateMetafileSrcRectDestPoints",
    "GdipEnumerateMetafileSrcRectDestPointsI", "GdipPlayMetafileRecord", "GdipSetClipGraphics", "GdipSetClipRect",
    "GdipSetClipRectI", "GdipSetClipPath", "GdipSetClipRegion", "GdipSetClipHrgn", "GdipResetClip",
    "GdipTranslateClip", "GdipTranslateClipI", "GdipGetClip", "GdipGetClipBounds", "GdipGetClipBoundsI",
    "GdipIsClipEmpty", "GdipGetVisibleClipBounds", "GdipGetVisibleClipBoundsI", "GdipIsVisibleClipEmpty",
    "GdipIsVisiblePoint", "GdipIsVisiblePointI", "GdipIsVisibleRect", "GdipIsVisibleRectI", "GdipSaveGraphics",
    "GdipRestoreGraphics", "GdipBeginContainer", "GdipBeginContainerI", "GdipBeginContainer2", "GdipEndContainer",
    "GdipGetMetafileHeaderFromWmf", "GdipGetMetafileHeaderFromEmf", "GdipGetMetafileHeaderFromFile",
    "GdipGetMetafileHeaderFromStream", "GdipGetMetafileHeaderFromMetafile", "GdipGetHemfFromMetafile",
    "GdipCreateMetafileFromWmf", "GdipCreateMetafileFromEmf", "GdipCreateMetafileFromFile",
    "GdipCreateMetafileFromWmfFile", "GdipCreateMetafileFromStream", "GdipRecordMetafile", "GdipRecordMetafileI",
    "GdipRecordMetafileFileName", "GdipRecordMetafileFileNameI", "GdipRecordMetafileStream",
    "GdipRecordMetafileStreamI", "GdipGetImageDecodersSize", "GdipGetImageDecoders", "GdipGetImageEncodersSize",
    "GdipGetImageEncoders", "GdipComment", "GdipCreateFontFamilyFromName", "GdipDeleteFontFamily",
    "GdipCloneFontFamily", "GdipGetGenericFontFamilySansSerif", "GdipGetGenericFontFamilySerif",
    "GdipGetGenericFontFamilyMonospace", "GdipGetFamilyName", "GdipIsStyleAvailable", "GdipFontCollectionEnumerable",
    "GdipFontCollectionEnumerate", "GdipGetEmHeight", "GdipGetCellAscent", "GdipGetCellDescent", "GdipGetLineSpacing",
    "GdipCreateFontFromDC", "GdipCreateFontFromLogfontA", "GdipCreateFontFromLogfontW", "GdipCreateFont",
    "GdipCloneFont", "GdipDeleteFont", "GdipGetFamily", "GdipGetFontStyle", "GdipGetFontSize", "GdipGetFontUnit",
    "GdipGetFontHeight", "GdipGetFontHeightGivenDPI", "GdipGetLogFontA", "GdipGetLogFontW",
    "GdipNewInstalledFontCollection", "GdipNewPrivateFontCollection", "GdipDeletePrivateFontCollection",
    "GdipGetFontCollectionFamilyCount", "GdipGetFontCollectionFamilyList", "GdipPrivateAddFontFile",
    "GdipPrivateAddMemoryFont", "GdipDrawString", "GdipMeasureString", "GdipMeasureCharacterRanges",
    "GdipDrawDriverString", "GdipMeasureDriverString", "GdipCreateStringFormat", "GdipStringFormatGetGenericDefault",
    "GdipStringFormatGetGenericTypographic", "GdipDeleteStringFormat", "GdipCloneStringFormat",
    "GdipSetStringFormatFlags", "GdipGetStringFormatFlags", "GdipSetStringFormatAlign", "GdipGetStringFormatAlign",
    "GdipSetStringFormatLineAlign", "GdipGetStringFormatLineAlign", "GdipSetStringFormatTrimming",
    "GdipGetStringFormatTrimming", "GdipSetStringFormatHotkeyPrefix", "GdipGetStringFormatHotkeyPrefix",
    "GdipSetStringFormatTabStops", "GdipGetStringFormatTabStops", "GdipGetStringFormatTabStopCount",
    "GdipSetStringFormatDigitSubstitution", "GdipGetStringFormatDigitSubstitution",
    "GdipGetStringFormatMeasurableCharacterRangeCount", "GdipSetStringFormatMeasurableCharacterRanges",
    "GdipCreateCachedBitmap", "GdipDeleteCachedBitmap", "GdipDrawCachedBitmap", "GdipEmfToWmfBits",
};

namespace {

// The process-wide state behind all the calls. Every access in this code holds lock, which is not
// recursive, so code that already holds it must not call Started, Track, Untrack or Tracked.
struct TGdiPlusState {
    std::mutex lock;
    // Number of GdiplusStartup calls not yet matched by a shutdown. The library counts as started
    // while this is above zero, so two clients can start and stop it independently.
    int startups = 0;
    // Goes up by one with each successful start-up, so that each caller receives a different
    // token. Shutdown does not look the token up.
    ULONG_PTR nextToken = 0x6D70;
    // Addresses of the objects handed to callers and not yet deleted. Brushes, pens, paths and
    // attributes share the set, which holds the bare address and no type.
    std::unordered_set<const void*> live;
};

// Never destroyed: wrappers freed during the program's exit still find their handles listed.
TGdiPlusState& GdiPlusState() {
    // The static is a reference to a heap object, so no destructor is run for it at exit. As a
    // local static it is built on first use, and the language makes that first use thread-safe.
    static TGdiPlusState& state = *new TGdiPlusState;
    return state;
}

// Handed out by GdiplusStartup when the caller suppresses the background thread. There is no work
// to hook here, so it only checks the pointer and reports whether the library is started.
GpStatus NotificationHook(ULONG_PTR* token) {
    if (!token) return InvalidParameter;
    return Started() ? Ok : GdiplusNotInitialized;
}

// The hook registers nothing, so there is nothing to undo; the function exists because callers
// expect a pair.
void NotificationUnhook(ULONG_PTR) {}

// Last step of the create functions: records the new object and passes it to the caller, who owns
// it until the matching delete or dispose call. The callers check out for null before they
// allocate, since this function writes through it unchecked.
template <typename T>
GpStatus Hand(T* object, T** out) {
    // Recording comes before the pointer is published, so the caller never holds a handle that is
    // missing from the register.
    Track(object);
    *out = object;
    return Ok;
}

}  // namespace

namespace GdiPlusInternal {

// Takes and releases the lock for the reading alone, so the answer is a snapshot: another thread
// may start or shut down the library straight afterwards.
bool Started() {
    std::lock_guard guard(GdiPlusState().lock);
    return GdiPlusState().startups > 0;
}

// Adding an address that is already in the set changes nothing, as a set holds each address once.
void Track(const void* object) {
    std::lock_guard guard(GdiPlusState().lock);
    GdiPlusState().live.insert(object);
}

// Removing an address that is not in the set, null included, does nothing.
void Untrack(const void* object) {
    std::lock_guard guard(GdiPlusState().lock);
    GdiPlusState().live.erase(object);
}

// Compares the address and never reads through it, so the question can be asked about a null
// pointer or one whose object has already been deleted.
bool Tracked(const void* object) {
    std::lock_guard guard(GdiPlusState().lock);
    return GdiPlusState().live.contains(object);
}

// Scales each colour channel by alpha, rounding to the nearest step; alpha itself is kept. For
// 0x80FF4000 alpha is 128: red gives (255 * 128 + 127) / 255 = 128, green (64 * 128 + 127) / 255 =
// 32 and blue 0, so the result is 0x80802000.
Cardinal Premultiply(Cardinal argb) {
    Cardinal a = argb >> 24;
    // The two ends need no arithmetic: opaque colours stay as they are, and fully transparent ones
    // all become 0, which drops whatever colour they carried.
    if (a == 255) return argb;
    if (a == 0) return 0;
    auto channel = [a](Cardinal c) { return (c * a + 127) / 255; };
    return (a << 24) | (channel((argb >> 16) & 0xFF) << 16) | (channel((argb >> 8) & 0xFF) << 8) | channel(argb & 0xFF);
}

// The reverse of Premultiply, dividing each channel by alpha with rounding. 0x80802000 gives red
// (128 * 255 + 64) / 128 = 255 and green (32 * 255 + 64) / 128 = 64, which is 0x80FF4000 again. At
// low alpha several colours share one premultiplied value, so the round trip is not exact in
// general.
Cardinal Unpremultiply(Cardinal argb) {
    Cardinal a = argb >> 24;
    // Zero alpha has to leave here, because the channel formula divides by alpha.
    if (a == 255 || a == 0) return a == 0 ? 0 : argb;
    // In a properly premultiplied pixel no channel exceeds alpha. The limit catches pixels that
    // break this: channel 200 with alpha 100 would give 510 and spill into the neighbouring
    // channel once shifted.
    auto channel = [a](Cardinal c) { return std::min<Cardinal>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (channel((argb >> 16) & 0xFF) << 16) | (channel((argb >> 8) & 0xFF) << 8) | channel(argb & 0xFF);
}

}  // namespace GdiPlusInternal

// ---- Start-up and memory

void* GdipAlloc(std::size_t size) { return std::malloc(size ? size : 1); }

// Takes blocks from GdipAlloc, which come from malloc; a null pointer is accepted and ignored.
// Like GdipAlloc it works whether or not the library has been started.
void GdipFree(void* ptr) { std::free(ptr); }

// May be called repeatedly; each success adds one to the count and needs its own GdiplusShutdown.
// All the checks come before the lock is taken, so a refused call changes neither the count nor
// the token.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
    if (!token || !input) return InvalidParameter;
    // Version 1 is the only interface version accepted, whatever else the input asks for.
    if (input->GdiplusVersion != 1) return UnsupportedGdiplusVersion;
    // Without a background thread the caller serves the notifications and needs the hook pair.
    if (input->SuppressBackgroundThread && !output) return InvalidParameter;
    auto& state = GdiPlusState();
    // Held until the function returns, so the count and the token move together. Nothing below may
    // call a helper that takes the same lock, Started included.
    std::lock_guard guard(state.lock);
    ++state.startups;
    *token = state.nextToken++;
    if (output) {
        // The hooks are filled in only for a caller that suppressed the background thread; any
        // other caller that passed an output gets null pointers, not leftover memory. The check
        // above guarantees that the suppressing caller did pass one.
        output->NotificationHook = input->SuppressBackgroundThread ? &NotificationHook : nullptr;
        output->NotificationUnhook = input->SuppressBackgroundThread ? &NotificationUnhook : nullptr;
    }
    return Ok;
}

// The token is ignored and only the count matters. With two start-ups, the first shutdown leaves
// the library running and the second stops it. Objects still on the register are neither freed nor
// removed.
void GdiplusShutdown(ULONG_PTR) {
    auto& state = GdiPlusState();
    std::lock_guard guard(state.lock);
    // The test keeps a surplus shutdown from taking the count below zero, which would swallow the
    // next start-up.
    if (state.startups > 0) --state.startups;
}

// ---- Brushes, pens, paths, attributes

GpStatus GdipDeleteBrush(GpBrush* brush) {
    QV_GDIP_STARTED;
    if (!Live(brush)) return InvalidParameter;
    // The address must leave the register before the memory is freed. The other way round, another
    // thread could be given the same address for a new object and record it, and this call would
    // then strike out that new object. The other delete functions keep the same order.
    Untrack(brush);
    delete brush;
    return Ok;
}

GpStatus GdipCreateSolidFill(ARGB color, GpSolidFill** brush) {
    QV_GDIP_STARTED;
    // The out pointer is tested before the allocation, so a refused call has nothing to free.
    if (!brush) return InvalidParameter;
    return Hand(new GpSolidFill(color), brush);
}

GpStatus GdipCreateLineBrushFromRectI(const GpRect* rect, ARGB color1, ARGB color2, LinearGradientMode mode, GpWrapMode wrapMode,
                                      GpLineGradient** lineGradient) {
    QV_GDIP_STARTED;
    // The rectangle must have a positive width and height. All checks stand before the new, so no
    // failure path has a brush to release.
    if (!rect || !lineGradient || rect->Width <= 0 || rect->Height <= 0) return InvalidParameter;
    // The range test relies on the gradient modes being consecutive values from horizontal to
    // backward diagonal; the wrap modes below are tested the same way.
    if (mode < LinearGradientModeHorizontal || mode > LinearGradientModeBackwardDiagonal) return InvalidParameter;
    if (wrapMode < WrapModeTile || wrapMode > WrapModeClamp) return InvalidParameter;
    auto* brush = new GpLineGradient;
    // The rectangle is copied into the brush, so the caller's structure need not outlive the call.
    brush->Rect = *rect;
    brush->Color1 = color1;
    brush->Color2 = color2;
    brush->Mode = mode;
    brush->Wrap = wrapMode;
    return Hand(brush, lineGradient);
}

// Cuts a rectangle out of the image and makes it the brush's own tile. The pixels are copied, so
// later changes to the image, or its disposal, do not reach the brush.
GpStatus GdipCreateTexture2I(GpImage* image, GpWrapMode wrapMode, Integer x, Integer y, Integer width, Integer height,
                             GpTexture** texture) {
    QV_GDIP_STARTED;
    if (!Live(image) || !texture || wrapMode < WrapModeTile || wrapMode > WrapModeClamp) return InvalidParameter;
    // The part must lie wholly inside the image; it is not clipped. Comparing x with Width - width
    // avoids the sum x + width, which could overflow for huge arguments. In an image 100 wide, a
    // part 40 wide may start at x = 60 but not at 61. Unlike the other bad arguments, a bad
    // rectangle is reported as OutOfMemory.
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x > image->Width - width || y > image->Height - height) return OutOfMemory;
    auto* brush = new GpTexture(width, height);
    brush->Wrap = wrapMode;
    // Copies row by row because the two buffers have different row lengths: the tile's is width,
    // the image's is image->Width. With x = 5, y = 2, a part 40 wide and an image 100 wide, row 1
    // goes from pixel 3 * 100 + 5 = 305 to pixel 40. A pixel takes 4 bytes, and the indexes are
    // computed in size_t so that the products do not overflow Integer.
    for (Integer row = 0; row < height; ++row)
        std::memcpy(&brush->Tile.Pixels[std::size_t(row) * std::size_t(width)],
                    &image->Pixels[std::size_t(y + row) * std::size_t(image->Width) + std::size_t(x)], std::size_t(width) * 4);
    return Hand(brush, texture);
}

GpStatus GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) {
    QV_GDIP_STARTED;
    // Written as !(width >= 0) so that NaN is refused along with negative widths; a plain width <
    // 0 would let it through. Zero is a valid width. UnitDisplay lies inside the accepted range of
    // units and has to be excluded by name.
    if (!pen || !(width >= 0) || unit < UnitWorld || unit > UnitMillimeter || unit == UnitDisplay) return InvalidParameter;
    auto* result = new GpPen;
    result->Color = color;
    result->Width = width;
    result->Unit = unit;
    return Hand(result, pen);
}

GpStatus GdipDeletePen(GpPen* pen) {
    QV_GDIP_STARTED;
    if (!Live(pen)) return InvalidParameter;
    // Off the register first, then freed, for the reason given in GdipDeleteBrush.
    Untrack(pen);
    delete pen;
    return Ok;
}

GpStatus GdipSetPenDashStyle(GpPen* pen, GpDashStyle dashStyle) {
    QV_GDIP_STARTED;
    // A style outside the range from solid to custom is refused before the pen is touched, so the
    // pen keeps its previous style.
    if (!Live(pen) || dashStyle < DashStyleSolid || dashStyle > DashStyleCustom) return InvalidParameter;
    pen->Dash = dashStyle;
    return Ok;
}

GpStatus GdipCreatePath(GpFillMode fillMode, GpPath** path) {
    QV_GDIP_STARTED;
    // The fill mode has two valid values, compared one by one. The path starts without elements;
    // the mode is stored with it at creation.
    if (!path || (fillMode != FillModeAlternate && fillMode != FillModeWinding)) return InvalidParameter;
    auto* result = new GpPath;
    result->FillMode = fillMode;
    return Hand(result, path);
}

GpStatus GdipDeletePath(GpPath* path) {
    QV_GDIP_STARTED;
    if (!Live(path)) return InvalidParameter;
    Untrack(path);
    // The figures and their elements are held by value inside the path and go with it.
    delete path;
    return Ok;
}

namespace {

// Appends a line or arc to the current figure, opening a new figure first if one was asked for or
// none exists. Line, GdipClosePathFigure, line thus gives two figures with one element each.
void AddElement(GpPath& path, const GpPath::TElement& element) {
    if (path.StartNew || path.Figures.empty()) path.Figures.emplace_back();
    // Cleared after every element, so that the following ones join the same figure until the next
    // start or close.
    path.StartNew = false;
    path.Figures.back().Elements.push_back(element);
}

}  // namespace

GpStatus GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle) {
    QV_GDIP_STARTED;
    // The negated comparisons refuse zero, negative and NaN sizes in one test. The angles are
    // stored as given.
    if (!Live(path) || !(width > 0) || !(height > 0)) return InvalidParameter;
    // The leading true marks the element as an arc: the next four values are its bounding box,
    // followed by the start and sweep angles.
    AddElement(*path, {true, x, y, width, height, startAngle, sweepAngle});
    return Ok;
}

GpStatus GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2) {
    QV_GDIP_STARTED;
    if (!Live(path)) return InvalidParameter;
    // The leading false marks a line. The four slots that hold an arc's box here hold the two end
    // points, and the angles are unused and set to 0.
    AddElement(*path, {false, x1, y1, x2, y2, 0, 0});
    return Ok;
}

GpStatus GdipStartPathFigure(GpPath* path) {
    QV_GDIP_STARTED;
    if (!Live(path)) return InvalidParameter;
    // Only sets a flag; the figure itself is created by the next AddElement. Calling this several
    // times in a row therefore leaves no empty figures behind.
    path->StartNew = true;
    return Ok;
}

GpStatus GdipClosePathFigure(GpPath* path) {
    QV_GDIP_STARTED;
    if (!Live(path)) return InvalidParameter;
    // Closes the last figure only while it is still being recorded. After line,
    // GdipStartPathFigure, GdipClosePathFigure the first figure stays open, because the start call
    // had already ended it. On an empty path there is nothing to close and the call still
    // succeeds.
    if (!path->Figures.empty() && !path->StartNew) path->Figures.back().Closed = true;
    path->StartNew = true;
    return Ok;
}

GpStatus GdipCreateImageAttributes(GpImageAttributes** imageattr) {
    QV_GDIP_STARTED;
    if (!imageattr) return InvalidParameter;
    // The object is handed out in its default state; GdipSetImageAttributesColorMatrix fills it in
    // later.
    return Hand(new GpImageAttributes, imageattr);
}

GpStatus GdipDisposeImageAttributes(GpImageAttributes* imageattr) {
    QV_GDIP_STARTED;
    if (!Live(imageattr)) return InvalidParameter;
    // Same order as in the other delete functions: struck off the register before the memory goes
    // back.
    Untrack(imageattr);
    delete imageattr;
    return Ok;
}

GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* imageattr, ColorAdjustType type, BOOL enableFlag,
                                           const ColorMatrix* colorMatrix, const ColorMatrix*, ColorMatrixFlags flags) {
    QV_GDIP_STARTED;
    // Type and flags are checked for every call, ahead of the early return below, so a bad value
    // is an error even for the kinds that store nothing.
    if (!Live(imageattr) || type < ColorAdjustTypeDefault || type > ColorAdjustTypeText) return InvalidParameter;
    if (flags < ColorMatrixFlagsDefault || flags > ColorMatrixFlagsAltGray) return InvalidParameter;
    // Only pictures are drawn with attributes here; the other kinds keep nothing.
    if (type != ColorAdjustTypeDefault && type != ColorAdjustTypeBitmap) return Ok;
    // A matrix is required only for switching the adjustment on; switching it off works with a
    // null pointer.
    if (enableFlag && !colorMatrix) return InvalidParameter;
    // Switching off clears the flag and leaves the stored matrix as it was, so readers have to
    // look at MatrixEnabled before using Matrix.
    imageattr->MatrixEnabled = enableFlag != FALSE;
    // The matrix is copied, so the caller may reuse or release its own afterwards.
    if (enableFlag) imageattr->Matrix = *colorMatrix;
    return Ok;
}

// ---- Encoders

namespace {

// One row of the encoder table, from which the ImageCodecInfo records are built. The texts point
// to string literals, live as long as the program and are copied into the caller's buffer when the
// list is requested.
struct TEncoder {
    CLSID Clsid;
    GUID Format;
    const Char* Name;
    const Char* Description;
    const Char* Extensions;
    const Char* MimeType;
};

// The five encoders callers look up; GIF and TIFF are listed but refuse to encode.
const TEncoder Encoders[] = {
    {EncoderBMP, ImageFormatBMP, u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB;*.RLE", u"image/bmp"},
    {EncoderJPEG, ImageFormatJPEG, u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg"},
    {EncoderGIF, ImageFormatGIF, u"Built-in GIF Codec", u"GIF", u"*.GIF", u"image/gif"},
    {EncoderTIFF, ImageFormatTIFF, u"Built-in TIFF Codec", u"TIFF", u"*.TIF;*.TIFF", u"image/tiff"},
    {EncoderPNG, ImageFormatPNG, u"Built-in PNG Codec", u"PNG", u"*.PNG", u"image/png"},
};
// Taken from the table itself, so a new row is carried into the count, the size and the filling
// loop without further changes.
constexpr Cardinal EncoderCount = sizeof(Encoders) / sizeof(Encoders[0]);
constexpr const Char* DllName = u"gdiplus";

// Size of a text in bytes with its terminating zero, since the terminator is copied too: u"BMP"
// takes (3 + 1) * 2 = 8 bytes.
std::size_t TextBytes(const Char* text) { return (std::char_traits<Char>::length(text) + 1) * sizeof(Char); }

// Bytes needed for the record array plus all the texts behind it. The BMP row adds 38 + 16 + 8 +
// 36 + 20 = 118 bytes of text. DllName is counted once per row because every record gets its own
// copy. The sum must cover the same five texts that GdipGetImageEncoders writes, or that function
// would run past the buffer.
Cardinal EncodersSize() {
    std::size_t size = EncoderCount * sizeof(ImageCodecInfo);
    for (const TEncoder& e : Encoders)
        size += TextBytes(e.Name) + TextBytes(DllName) + TextBytes(e.Description) + TextBytes(e.Extensions) + TextBytes(e.MimeType);
    return static_cast<Cardinal>(size);
}

}  // namespace

// First half of a two-step query: the caller allocates size bytes and passes both numbers
// unchanged to GdipGetImageEncoders.
GpStatus GdipGetImageEncodersSize(Cardinal* numEncoders, Cardinal* size) {
    QV_GDIP_STARTED;
    if (!numEncoders || !size) return InvalidParameter;
    *numEncoders = EncoderCount;
    *size = EncodersSize();
    return Ok;
}

// Fills one caller-owned block with the records in front and their texts behind. The records point
// into the same block, so freeing it releases everything, and a byte copy of it elsewhere would
// still point at the original.
GpStatus GdipGetImageEncoders(Cardinal numEncoders, Cardinal size, ImageCodecInfo* encoders) {
    QV_GDIP_STARTED;
    // Both numbers must equal what GdipGetImageEncodersSize reports; a larger buffer is refused as
    // well. This is the only bounds check, and the copying below relies on it.
    if (!encoders || numEncoders != EncoderCount || size != EncodersSize()) return GenericError;
    // The text area begins directly after the last record.
    Byte* texts = reinterpret_cast<Byte*>(encoders + EncoderCount);
    // Copies one text with its terminator to the write position, moves the position on and returns
    // where the copy lies. texts is captured by reference so that each call continues where the
    // previous one stopped.
    auto put = [&texts](const Char* text) {
        std::size_t bytes = TextBytes(text);
        std::memcpy(texts, text, bytes);
        // The address is kept before texts advances; afterwards texts points at the free space
        // behind the copy.
        auto* placed = reinterpret_cast<const Char*>(texts);
        texts += bytes;
        return placed;
    };
    for (Cardinal i = 0; i < EncoderCount; ++i) {
        const TEncoder& e = Encoders[i];
        ImageCodecInfo info;
        info.Clsid = e.Clsid;
        info.FormatID = e.Format;
        info.CodecName = put(e.Name);
        info.DllName = put(DllName);
        info.FormatDescription = put(e.Description);
        info.FilenameExtension = put(e.Extensions);
        info.MimeType = put(e.MimeType);
        info.Flags = 0x10007;  // encoder, decoder, supports bitmaps, built in
        info.Version = 1;
        // The finished record is copied into the array, in the order of the encoder table.
        encoders[i] = info;
    }
    return Ok;
}

// ---- The module's exports

namespace {

// What every name without an implementation answers; its arguments are never looked at.
GpStatus GdipNotImplemented() { return Started() ? NotImplemented : GdiplusNotInitialized; }

// Brings functions of different signatures to the one pointer type the export table takes. The
// signature is lost in the cast, so whoever fetches the pointer must cast it back to the right
// type before calling.
template <typename F>
FARPROC Entry(F* f) {
    return reinterpret_cast<FARPROC>(f);
}

// The functions that have a real implementation, by export name. A new one needs a row here and
// its name in GdiPlusFunctionNames; without the row the name answers with GdipNotImplemented. The
// order of the rows is free, as the map sorts them. The string_view keys refer to literals, so
// they stay valid for the life of the program.
const std::map<std::string_view, FARPROC>& Implemented() {
    static const std::map<std::string_view, FARPROC> table = {
        {"GdipAlloc", Entry(&GdipAlloc)},
        {"GdipFree", Entry(&GdipFree)},
        {"GdiplusStartup", Entry(&GdiplusStartup)},
        {"GdiplusShutdown", Entry(&GdiplusShutdown)},
        {"GdipDeleteBrush", Entry(&GdipDeleteBrush)},
        {"GdipCreateSolidFill", Entry(&GdipCreateSolidFill)},
        {"GdipCreateLineBrushFromRectI", Entry(&GdipCreateLineBrushFromRectI)},
        {"GdipCreatePen1", Entry(&GdipCreatePen1)},
        {"GdipDeletePen", Entry(&GdipDeletePen)},
        {"GdipSetPenDashStyle", Entry(&GdipSetPenDashStyle)},
        {"GdipCreateFromHDC", Entry(&GdipCreateFromHDC)},
        {"GdipDeleteGraphics", Entry(&GdipDeleteGraphics)},
        {"GdipGetDC", Entry(&GdipGetDC)},
        {"GdipReleaseDC", Entry(&GdipReleaseDC)},
        {"GdipGraphicsClear", Entry(&GdipGraphicsClear)},
        {"GdipDrawLineI", Entry(&GdipDrawLineI)},
        {"GdipDrawLinesI", Entry(&GdipDrawLinesI)},
        {"GdipFillRectangleI", Entry(&GdipFillRectangleI)},
        {"GdipDrawArcI", Entry(&GdipDrawArcI)},
        {"GdipDrawRectangleI", Entry(&GdipDrawRectangleI)},
        {"GdipDrawEllipseI", Entry(&GdipDrawEllipseI)},
        {"GdipDrawPieI", Entry(&GdipDrawPieI)},
        {"GdipDrawPolygon", Entry(&GdipDrawPolygon)},
        {"GdipDrawPolygonI", Entry(&GdipDrawPolygonI)},
        {"GdipFillPolygon", Entry(&GdipFillPolygon)},
        {"GdipFillPolygonI", Entry(&GdipFillPolygonI)},
        {"GdipFillEllipseI", Entry(&GdipFillEllipseI)},
        {"GdipFillPieI", Entry(&GdipFillPieI)},
        {"GdipLoadImageFromStream", Entry(&GdipLoadImageFromStream)},
        {"GdipSaveImageToStream", Entry(&GdipSaveImageToStream)},
        {"GdipGetImageRawFormat", Entry(&GdipGetImageRawFormat)},
        {"GdipCreateHBITMAPFromBitmap", Entry(&GdipCreateHBITMAPFromBitmap)},
        {"GdipCreateBitmapFromHBITMAP", Entry(&GdipCreateBitmapFromHBITMAP)},
        {"GdipGetImageDimension", Entry(&GdipGetImageDimension)},
        {"GdipDrawImageRectI", Entry(&GdipDrawImageRectI)},
        {"GdipDisposeImage", Entry(&GdipDisposeImage)},
        {"GdipGetImageEncodersSize", Entry(&GdipGetImageEncodersSize)},
        {"GdipGetImageEncoders", Entry(&GdipGetImageEncoders)},
        {"GdipCreateBitmapFromScan0", Entry(&GdipCreateBitmapFromScan0)},
        {"GdipDrawImageRectRectI", Entry(&GdipDrawImageRectRectI)},
        {"GdipCreateTexture2I", Entry(&GdipCreateTexture2I)},
        {"GdipCreateImageAttributes", Entry(&GdipCreateImageAttributes)},
        {"GdipDisposeImageAttributes", Entry(&GdipDisposeImageAttributes)},
        {"GdipSetImageAttributesColorMatrix", Entry(&GdipSetImageAttributesColorMatrix)},
        {"GdipAddPathArc", Entry(&GdipAddPathArc)},
        {"GdipAddPathLine", Entry(&GdipAddPathLine)},
        {"GdipCreatePath", Entry(&GdipCreatePath)},
        {"GdipDeletePath", Entry(&GdipDeletePath)},
        {"GdipDrawPath", Entry(&GdipDrawPath)},
        {"GdipFillPath", Entry(&GdipFillPath)},
        {"GdipStartPathFigure", Entry(&GdipStartPathFigure)},
        {"GdipClosePathFigure", Entry(&GdipClosePathFigure)},
        {"GdipSetInterpolationMode", Entry(&GdipSetInterpolationMode)},
        {"GdipGetInterpolationMode", Entry(&GdipGetInterpolationMode)},
        {"GdipGetImageGraphicsContext", Entry(&GdipGetImageGraphicsContext)},
        {"GdipSetSmoothingMode", Entry(&GdipSetSmoothingMode)},
        {"GdipGetSmoothingMode", Entry(&GdipGetSmoothingMode)},
        {"GdipIsVisibleRectI", Entry(&GdipIsVisibleRectI)},
    };
    // Built once, on the first call, which comes from the registration below; later calls return
    // the same map.
    return table;
}

// The constant exists for the side effect of its initializer, which registers the exports during
// static initialization. Implemented is a function with a local static, so the table is sure to be
// built by the time the loop needs it.
const bool gdiPlusExported = [] {
    for (const char* name : GdiPlusFunctionNames) {
        auto it = Implemented().find(name);
        // Every listed name gets an address, implemented or not. A program that binds to
        // GdipWarpPath, for example, receives the fallback and sees a NotImplemented status when
        // it calls it.
        RegisterModuleExport(u"gdiplus", name, it != Implemented().end() ? it->second : Entry(&GdipNotImplemented));
    }
    // Gives the initializer a value to store; the value carries no information about the
    // registration.
    return true;
}();

}  // namespace
