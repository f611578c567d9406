// Graphics objects and everything they draw, through cairo on the target's own pixels.
#include "platform/win/GdiInternal.h"
#include "platform/win/GdiPlusInternal.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace GdiPlusInternal;

namespace {

// A cairo context over the pixels a graphics draws on, clipped and mapped as its device context
// is. Surfaces of 24 bits are drawn through a 32-bit copy that is written back at the end.
class TDrawContext {
public:
    // Without a usable target cr_ stays null, which operator bool reports and the drawing calls
    // answer as GenericError. The image branch leaves cr_ for the shared line further down to
    // create. The device context branch creates its own, because clip and mapping have to go onto
    // it.
    explicit TDrawContext(GpGraphics& g) {
        if (g.Image) {
            surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(g.Image->Pixels.data()),
                                                           CAIRO_FORMAT_ARGB32, g.Image->Width, g.Image->Height, g.Image->Width * 4);
        } else {
            // Resolved anew for each drawing call, so clip or mapping changes made on the device
            // context between two calls take effect. The result is kept in a member because the
            // destructor needs the same surface to write the copy back.
            target_ = GdiInternal::Resolve(g.DC);
            if (!target_) return;
            GdiInternal::TMapping& mapping = target_.dc->State.mapping;
            TGdiBitmap& bitmap = *target_.surface;
            if (bitmap.BitsPerPixel() == 32) {
                // Rows of a bottom-up surface lie at decreasing addresses from the top one.
                int stride = bitmap.TopDown() ? bitmap.Stride() : -bitmap.Stride();
                // cairo draws straight into the surface's memory here, so nothing has to be copied
                // back afterwards.
                surface_ = cairo_image_surface_create_for_data(bitmap.Row(0), CAIRO_FORMAT_ARGB32, bitmap.Width(), bitmap.Height(), stride);
            } else {
                // The alpha byte is forced to 255 because ARGB32 is premultiplied: a colour above
                // its alpha would not be a valid pixel, and these surfaces must act as an opaque
                // background for blending.
                copy_.resize(std::size_t(bitmap.Width()) * std::size_t(bitmap.Height()));
                for (LONG y = 0; y < bitmap.Height(); ++y)
                    for (LONG x = 0; x < bitmap.Width(); ++x)
                        copy_[std::size_t(y) * std::size_t(bitmap.Width()) + std::size_t(x)] = 0xFF000000 | bitmap.Pixel(x, y);
                surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(copy_.data()), CAIRO_FORMAT_ARGB32,
                                                               bitmap.Width(), bitmap.Height(), bitmap.Width() * 4);
            }
            cr_ = cairo_create(surface_);
            // The clip rectangles are device coordinates, so they are added before any mapping is
            // applied. Together they form one path, and cairo_clip uses it up, leaving an empty
            // path for the shape.
            for (const TRect& r : target_.clipRects) cairo_rectangle(cr_, r.Left, r.Top, r.Width(), r.Height());
            // With no clip rectangles nothing is visible; the empty rectangle gives a clip that
            // lets no pixel through.
            if (target_.clipRects.empty()) cairo_rectangle(cr_, 0, 0, 0, 0);
            cairo_clip(cr_);
            // cairo applies the last transformation to a point first, so these steps read
            // backwards: subtract the window origin, scale, add the viewport origin. With a window
            // origin of 10, a scale of 2 and a viewport origin of 5, logical 12 becomes (12 - 10)
            // * 2 + 5 = 9.
            cairo_translate(cr_, mapping.viewportOrg.X, mapping.viewportOrg.Y);
            if (mapping.Scaled())
                cairo_scale(cr_, double(mapping.viewportExt.cx) / mapping.windowExt.cx, double(mapping.viewportExt.cy) / mapping.windowExt.cy);
            cairo_translate(cr_, -mapping.windowOrg.X, -mapping.windowOrg.Y);
        }
        if (!cr_) cr_ = cairo_create(surface_);
        cairo_set_antialias(cr_, g.Smoothing == SmoothingModeAntiAlias || g.Smoothing == SmoothingModeHighQuality
                                     ? CAIRO_ANTIALIAS_GRAY
                                     : CAIRO_ANTIALIAS_NONE);
    }

    // The order matters: the context goes first, then the flush makes cairo finish its writes to
    // the pixel memory, and after that the copy is read. Reading it earlier could miss pending
    // drawing.
    ~TDrawContext() {
        if (cr_) cairo_destroy(cr_);
        if (surface_) {
            cairo_surface_flush(surface_);
            cairo_surface_destroy(surface_);
        }
        // copy_ has pixels just when the surface was not 32 bits deep. The alpha byte added in the
        // constructor is masked off again before SetPixel.
        if (!copy_.empty()) {
            TGdiBitmap& bitmap = *target_.surface;
            for (LONG y = 0; y < bitmap.Height(); ++y)
                for (LONG x = 0; x < bitmap.Width(); ++x)
                    bitmap.SetPixel(x, y, copy_[std::size_t(y) * std::size_t(bitmap.Width()) + std::size_t(x)] & 0x00FFFFFF);
        }
    }

    // A second owner would destroy the same cairo objects again and write the copy back twice.
    TDrawContext(const TDrawContext&) = delete;
    TDrawContext& operator=(const TDrawContext&) = delete;

    // False both when no context was made and when cairo has recorded an error. Callers test it
    // before their first drawing call, since Cr() may be null.
    explicit operator bool() const { return cr_ && cairo_status(cr_) == CAIRO_STATUS_SUCCESS; }
    cairo_t* Cr() const { return cr_; }

    // Shapes take coordinates at pixel centres: (0, 0) is the middle of the first pixel.
    void PixelCentres() { cairo_translate(cr_, 0.5, 0.5); }

private:
    // Keeps the resolved device context and surface for the destructor; for an image target it
    // stays as constructed.
    GdiInternal::TTarget target_;
    // Backs surface_ for surfaces that are not 32 bits deep. It must not be resized while surface_
    // exists, because cairo holds a bare pointer to its elements.
    std::vector<Cardinal> copy_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
};

// Takes a straight, not premultiplied colour; cairo multiplies the alpha in itself. 0x80FF0000
// becomes red 1.0 with alpha 128 / 255, about 0.5.
void SetSourceArgb(cairo_t* cr, ARGB color) {
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0,
                          (color >> 24) / 255.0);
}

// Stop colours are straight like those of SetSourceArgb. The offset runs from 0 at the gradient's
// start to 1 at its end.
void AddStop(cairo_pattern_t* pattern, double offset, ARGB color) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                                      (color & 0xFF) / 255.0, (color >> 24) / 255.0);
}

cairo_extend_t Extend(GpWrapMode wrap) {
    switch (wrap) {
    case WrapModeTile: return CAIRO_EXTEND_REPEAT;
    // Outside its tile or gradient line a clamped brush is transparent, so parts of a shape beyond
    // it stay unpainted.
    case WrapModeClamp: return CAIRO_EXTEND_NONE;
    default: return CAIRO_EXTEND_REFLECT;
    }
}

// Wraps the image's own pixels without a copy, so they must stay in place until the surface and
// each pattern made from it are gone. The const_cast is there because cairo takes a mutable
// pointer; the callers use the surface as a source and do not draw on it. The caller destroys it.
cairo_surface_t* ImageSurfaceOf(const GpImage& image) {
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<Cardinal*>(image.Pixels.data())),
                                               CAIRO_FORMAT_ARGB32, image.Width, image.Height, image.Width * 4);
}

// The gradient's colours meet the rectangle's corners: for the diagonal modes its lines run
// through the two other corners.
cairo_pattern_t* GradientPattern(const GpLineGradient& brush) {
    double x = brush.Rect.X, y = brush.Rect.Y, w = brush.Rect.Width, h = brush.Rect.Height;
    // (x0, y0) is where Color1 lies and (dx, dy) leads from there to Color2. The preset values are
    // already those of the horizontal mode.
    double x0 = x, y0 = y, dx = w, dy = 0;
    switch (brush.Mode) {
    case LinearGradientModeHorizontal: break;
    case LinearGradientModeVertical: dx = 0, dy = h; break;
    // The direction (h, w) is perpendicular to the diagonal (w, -h) through the two other corners,
    // so that diagonal becomes a line of equal colour. The backward mode mirrors this, starting at
    // the top right corner.
    case LinearGradientModeForwardDiagonal: dx = h, dy = w; break;
    case LinearGradientModeBackwardDiagonal: x0 = x + w, dx = -h, dy = w; break;
    }
    if (brush.Mode >= LinearGradientModeForwardDiagonal) {
        // Reach the far corner's line: the projection of the diagonal on the direction.
        double fx = brush.Mode == LinearGradientModeForwardDiagonal ? w : -w, fy = h;
        // For a rectangle 4 wide and 2 high the forward direction is (2, 4) and along is (4 * 2 +
        // 2 * 4) / (4 + 16) = 0.8. The gradient then ends at (1.6, 3.2), whose perpendicular
        // passes through the far corner (4, 2), and the corner (4, 0) falls exactly halfway.
        double along = (fx * dx + fy * dy) / (dx * dx + dy * dy);
        dx *= along;
        dy *= along;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x0 + dx, y0 + dy);
    AddStop(pattern, 0, brush.Color1);
    AddStop(pattern, 1, brush.Color2);
    cairo_pattern_set_extend(pattern, Extend(brush.Wrap));
    return pattern;
}

// Texels sit on whole pixels from the world origin, whatever offset shapes use.
cairo_pattern_t* TexturePattern(const GpTexture& brush) {
    cairo_surface_t* surface = ImageSurfaceOf(brush.Tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    // The pattern holds its own reference, so the surface lives on until the pattern is released.
    cairo_surface_destroy(surface);
    cairo_pattern_set_extend(pattern, Extend(brush.Wrap));
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t matrix;
    // A pattern matrix leads from drawing coordinates to texels. FillShape has moved the origin by
    // half a pixel through PixelCentres before the brush is set; adding 0.5 here cancels that, so
    // the first pixel's middle reads the middle of the first texel.
    cairo_matrix_init_translate(&matrix, 0.5, 0.5);
    cairo_pattern_set_matrix(pattern, &matrix);
    return pattern;
}

// Call this after the coordinate system is final: cairo ties a pattern to the transformation in
// force when it becomes the source.
void SetBrush(cairo_t* cr, const GpBrush& brush) {
    if (auto* solid = dynamic_cast<const GpSolidFill*>(&brush)) return SetSourceArgb(cr, solid->Color);
    cairo_pattern_t* pattern = nullptr;
    if (auto* gradient = dynamic_cast<const GpLineGradient*>(&brush)) pattern = GradientPattern(*gradient);
    if (auto* texture = dynamic_cast<const GpTexture*>(&brush)) pattern = TexturePattern(*texture);
    if (!pattern) return;
    cairo_set_source(cr, pattern);
    // The context took its own reference in cairo_set_source, so this gives up just the one from
    // creating the pattern.
    cairo_pattern_destroy(pattern);
}

double PenPixels(const GpPen& pen) {
    double width = pen.Width;
    switch (pen.Unit) {
    case UnitPoint: width = width * 96 / 72; break;
    case UnitInch: width *= 96; break;
    case UnitDocument: width = width * 96 / 300; break;
    case UnitMillimeter: width = width * 96 / 25.4; break;
    default: break;
    }
    // Thinner pens still draw a pixel wide.
    return std::max(width, 1.0);
}

void SetPen(cairo_t* cr, const GpPen& pen) {
    SetSourceArgb(cr, pen.Color);
    double width = PenPixels(pen);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, 10);
    // Dash and gap lengths are multiples of the pen's width.
    static const std::vector<double> patterns[] = {{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}, {}};
    // An empty list, as for solid and custom pens, turns dashing off in cairo. A dash-dot pen 2
    // wide gets the lengths 6, 2, 2, 2. The minimum width of 1 from PenPixels keeps the lengths
    // above zero, which matters because cairo treats an array of zero lengths as an error.
    std::vector<double> dashes = patterns[pen.Dash];
    for (double& d : dashes) d *= width;
    cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
}

// Angles are degrees, clockwise from the x axis, measured on the ellipse itself.
bool AddArc(cairo_t* cr, double x, double y, double w, double h, double start, double sweep) {
    // Written as !(w > 0) so that NaN is refused as well. A zero size must not get through, as
    // scaling by 0 would put the cairo context into an error state. On false nothing has been
    // added to the path.
    if (!(w > 0) || !(h > 0) || !std::isfinite(start) || !std::isfinite(sweep)) return false;
    double rx = w / 2, ry = h / 2;
    // Turns an angle seen from the centre into the parameter of the unit circle that is stretched
    // into the ellipse. For a box of 200 by 100 and 45 degrees, atan2(100 * 0.707, 50 * 0.707) is
    // about 63.4 degrees, and the stretched point (44.7, 44.7) does lie at 45 degrees.
    auto parametric = [rx, ry](double degrees) {
        double a = degrees * std::numbers::pi / 180;
        return std::atan2(rx * std::sin(a), ry * std::cos(a));
    };
    double t1 = parametric(start), delta;
    // A full turn needs its own case, because start and end would give the same parameter and a
    // difference of 0. Larger sweeps are cut to one turn.
    if (std::fabs(sweep) >= 360) {
        delta = sweep > 0 ? 2 * std::numbers::pi : -2 * std::numbers::pi;
    } else {
        // atan2 answers within half a turn either way, so the difference may have the wrong sign.
        // On a circle, start 170 with sweep 20 ends at -170; the difference of -340 plus 360 gives
        // the intended 20.
        delta = parametric(start + sweep) - t1;
        if (sweep > 0)
            while (delta < 0) delta += 2 * std::numbers::pi;
        else
            while (delta > 0) delta -= 2 * std::numbers::pi;
    }
    // The stretching applies just while the arc is added. The path keeps its elliptic shape after
    // cairo_restore, whereas a stroke made under this scale would have a distorted pen width.
    cairo_save(cr);
    cairo_translate(cr, x + rx, y + ry);
    cairo_scale(cr, rx, ry);
    // cairo_arc draws a straight line from the current point, if there is one, to the arc's start.
    // Pies and path figures rely on that; callers wanting a lone arc begin a new sub-path first.
    if (delta >= 0)
        cairo_arc(cr, 0, 0, 1, t1, t1 + delta);
    else
        cairo_arc_negative(cr, 0, 0, 1, t1, t1 + delta);
    cairo_restore(cr);
    return true;
}

// Adds the figures to the current path for either stroking or filling. The fill rule set at the
// end matters to cairo_fill alone.
void AddPath(cairo_t* cr, const GpPath& path) {
    for (const GpPath::TFigure& figure : path.Figures) {
        // Drops the current point, so an arc that opens this figure is not joined to the end of
        // the previous one.
        cairo_new_sub_path(cr);
        bool first = true;
        for (const GpPath::TElement& e : figure.Elements) {
            if (e.Arc) {
                AddArc(cr, e.X1, e.Y1, e.X2, e.Y2, e.Start, e.Sweep);
            } else {
                // A later line is joined to its predecessor by drawing to its first point. If the
                // elements before it were arcs that AddArc refused, there is no current point yet,
                // and cairo_line_to then acts as a move.
                if (first)
                    cairo_move_to(cr, e.X1, e.Y1);
                else
                    cairo_line_to(cr, e.X1, e.Y1);
                cairo_line_to(cr, e.X2, e.Y2);
            }
            first = false;
        }
        if (figure.Closed) cairo_close_path(cr);
    }
    cairo_set_fill_rule(cr, path.FillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
}

// Checks the graphics and draws: `shape` adds the path, which is then stroked with the pen.
template <typename F>
GpStatus Stroke(GpGraphics* g, GpPen* pen, F shape) {
    QV_GDIP_STARTED;
    if (!Live(g) || !Live(pen)) return InvalidParameter;
    // While an image's DC is lent out, the drawing happens on a copy that later overwrites the
    // image, so anything drawn here meanwhile would be lost.
    if (g->LentDC) return ObjectBusy;
    TDrawContext context(*g);
    if (!context) return GenericError;
    context.PixelCentres();
    // The shape comes after PixelCentres because cairo transforms points as they are added. A
    // shape that adds nothing, say for a negative size, still ends in Ok.
    shape(context.Cr());
    SetPen(context.Cr(), *pen);
    cairo_stroke(context.Cr());
    return Ok;
}

// The filling counterpart of Stroke, with the same checks in the same order. The fill rule is left
// at cairo's default, winding, unless the shape sets it. Open figures are filled as if closed.
template <typename F>
GpStatus FillShape(GpGraphics* g, GpBrush* brush, F shape) {
    QV_GDIP_STARTED;
    if (!Live(g) || !Live(brush)) return InvalidParameter;
    if (g->LentDC) return ObjectBusy;
    TDrawContext context(*g);
    if (!context) return GenericError;
    context.PixelCentres();
    shape(context.Cr());
    SetBrush(context.Cr(), *brush);
    cairo_fill(context.Cr());
    return Ok;
}

// Reads points[0] unconditionally, so callers must have checked the pointer and a count of at
// least 1. It serves both integer and floating-point points.
template <typename P>
void AddPolygon(cairo_t* cr, const P* points, Integer count) {
    cairo_move_to(cr, points[0].X, points[0].Y);
    for (Integer i = 1; i < count; ++i) cairo_line_to(cr, points[i].X, points[i].Y);
    cairo_close_path(cr);
}

cairo_filter_t Filter(InterpolationMode mode) {
    switch (mode) {
    case InterpolationModeNearestNeighbor: return CAIRO_FILTER_NEAREST;
    case InterpolationModeLowQuality: return CAIRO_FILTER_FAST;
    case InterpolationModeHighQuality:
    case InterpolationModeBicubic:
    case InterpolationModeHighQualityBicubic: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_BILINEAR;
    }
}

// Tells whether the matrix is the identity apart from the alpha factor m[3][3]. Such a matrix can
// be applied by painting with a constant alpha, which spares the pass over the pixels in
// Transformed. The comparison is exact, so a tiny deviation takes the slower way.
bool OnlyScalesAlpha(const ColorMatrix& m) {
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            if (i == 3 && j == 3) continue;
            if (m.m[i][j] != (i == j ? 1.0f : 0.0f)) return false;
        }
    return true;
}

// The pixels of a region of an image after the colour matrix, premultiplied again.
GpBitmap Transformed(const GpImage& image, const GpRect& r, const ColorMatrix& m) {
    // The region must lie wholly inside the image, as the pixel index below is not checked.
    // GdipDrawImageRectRectI passes the rectangle it has already cut to the image.
    GpBitmap result(r.Width, r.Height);
    for (Integer y = 0; y < r.Height; ++y)
        for (Integer x = 0; x < r.Width; ++x) {
            // The matrix is meant for straight colours, so the alpha is divided out first. The
            // fifth component is a constant 1, which makes the matrix's last row an offset.
            Cardinal p = Unpremultiply(image.Pixels[std::size_t(r.Y + y) * std::size_t(image.Width) + std::size_t(r.X + x)]);
            double v[5] = {((p >> 16) & 0xFF) / 255.0, ((p >> 8) & 0xFF) / 255.0, (p & 0xFF) / 255.0, (p >> 24) / 255.0, 1};
            Cardinal c[4];
            for (int j = 0; j < 4; ++j) {
                double sum = 0;
                for (int i = 0; i < 5; ++i) sum += v[i] * m.m[i][j];
                // With red 128, a red factor of 0.5 and a red offset of 0.2 the sum is about
                // 0.451, giving 115. Clamping before the conversion keeps a channel within 8 bits,
                // so it cannot spill into its neighbour when shifted together.
                c[j] = static_cast<Cardinal>(std::lround(std::clamp(sum, 0.0, 1.0) * 255));
            }
            result.Pixels[std::size_t(y) * std::size_t(r.Width) + std::size_t(x)] = Premultiply((c[3] << 24) | (c[0] << 16) | (c[1] << 8) | c[2]);
        }
    return result;
}

}  // namespace

// ---- Graphics objects

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics) {
    QV_GDIP_STARTED;
    if (!graphics || !GdiInternal::FindDC(hdc)) return InvalidParameter;
    auto* g = new GpGraphics;
    // Just the handle is stored; the surface behind it is looked up again at each drawing call.
    g->DC = hdc;
    Track(g);
    *graphics = g;
    return Ok;
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics) {
    QV_GDIP_STARTED;
    if (!Live(image) || !graphics) return InvalidParameter;
    auto* g = new GpGraphics;
    // The image is borrowed: GdipDeleteGraphics does not delete it, and the graphics draws
    // straight into its pixels, so it has to stay alive as long as it is drawn on.
    g->Image = image;
    Track(g);
    *graphics = g;
    return Ok;
}

namespace {

// Ends the loan of an image's memory DC. A graphics over a device context has no LentBitmap and
// returns at once, since its DC belongs to the caller. LentDC itself is not reset here;
// GdipReleaseDC does that afterwards.
void ReturnLentBitmap(GpGraphics& g) {
    if (!g.LentBitmap) return;
    // The copy back has to come before the bitmap is deleted. Both sides are top-down rows of 4
    // bytes a pixel without padding, so one block copy is enough.
    if (auto bitmap = GdiFind<TGdiBitmap>(g.LentBitmap); bitmap && g.Image && !g.Image->Pixels.empty())
        std::memcpy(g.Image->Pixels.data(), bitmap->Bits(), g.Image->Pixels.size() * 4);
    // A bitmap still selected into a DC cannot be deleted, so the former one goes back in first.
    SelectObject(g.LentDC, g.LentOldBitmap);
    DeleteDC(g.LentDC);
    DeleteObject(g.LentBitmap);
    g.LentBitmap = nullptr;
    g.LentOldBitmap = nullptr;
}

}  // namespace

GpStatus GdipDeleteGraphics(GpGraphics* graphics) {
    QV_GDIP_STARTED;
    if (!Live(graphics)) return InvalidParameter;
    // Deleting a graphics during a loan still brings the drawing made through the lent DC into the
    // image.
    ReturnLentBitmap(*graphics);
    // Taken off the list of live objects before the memory goes, so a later call with the same
    // pointer is refused by Live.
    Untrack(graphics);
    delete graphics;
    return Ok;
}

GpStatus GdipGetDC(GpGraphics* graphics, HDC* hdc) {
    QV_GDIP_STARTED;
    if (!Live(graphics) || !hdc) return InvalidParameter;
    if (graphics->LentDC) return ObjectBusy;
    if (graphics->DC) {
        // The caller gets the very DC the graphics was made from. Setting LentDC is what blocks
        // drawing through the graphics until the release.
        graphics->LentDC = graphics->DC;
    } else {
        // An image lends a memory DC over a copy of its pixels, put back when released.
        GpImage& image = *graphics->Image;
        BITMAPINFO info;
        info.bmiHeader.biWidth = image.Width;
        // A negative height asks for top-down rows, matching the order of the image's pixels.
        info.bmiHeader.biHeight = -image.Height;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // LentDC is still null at this point, so after a failure the graphics can go on drawing.
        if (!bitmap) return OutOfMemory;
        std::memcpy(bits, image.Pixels.data(), image.Pixels.size() * 4);
        graphics->LentDC = CreateCompatibleDC(nullptr);
        graphics->LentBitmap = bitmap;
        graphics->LentOldBitmap = SelectObject(graphics->LentDC, bitmap);
    }
    *hdc = graphics->LentDC;
    return Ok;
}

GpStatus GdipReleaseDC(GpGraphics* graphics, HDC hdc) {
    QV_GDIP_STARTED;
    // The null test is needed on its own: without a loan LentDC is null too, and a null hdc would
    // otherwise match it.
    if (!Live(graphics) || !hdc || hdc != graphics->LentDC) return InvalidParameter;
    // Must run before LentDC is cleared, because it still uses that DC to deselect the bitmap and
    // then deletes it.
    ReturnLentBitmap(*graphics);
    graphics->LentDC = nullptr;
    return Ok;
}

// Stores the mode in its reduced form, so the getter may answer another value than was set: high
// quality reads back as SmoothingModeAntiAlias, the default as SmoothingModeNone.
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode) {
    QV_GDIP_STARTED;
    if (!Live(graphics) || mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias) return InvalidParameter;
    // The default and high-speed modes draw without anti-aliasing, high quality with it.
    graphics->Smoothing = mode == SmoothingModeDefault || mode == SmoothingModeHighSpeed ? SmoothingModeNone
                          : mode == SmoothingModeHighQuality                           ? SmoothingModeAntiAlias
                                                                                       : mode;
    return Ok;
}

GpStatus GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode) {
    QV_GDIP_STARTED;
    if (!Live(graphics) || !mode) return InvalidParameter;
    *mode = graphics->Smoothing;
    return Ok;
}

GpStatus GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode) {
    QV_GDIP_STARTED;
    if (!Live(graphics) || mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) return InvalidParameter;
    // Default and low quality become bilinear, high quality becomes high-quality bicubic.
    // GdipGetInterpolationMode reports the replacement, and Filter chooses by it.
    graphics->Interpolation = mode == InterpolationModeDefault || mode == InterpolationModeLowQuality ? InterpolationModeBilinear
                              : mode == InterpolationModeHighQuality ? InterpolationModeHighQualityBicubic
                                                                     : mode;
    return Ok;
}

GpStatus GdipGetInterpolationMode(GpGraphics* graphics, InterpolationMode* mode) {
    QV_GDIP_STARTED;
    if (!Live(graphics) || !mode) return InvalidParameter;
    *mode = graphics->Interpolation;
    return Ok;
}

GpStatus GdipIsVisibleRectI(GpGraphics* graphics, Integer x, Integer y, Integer width, Integer height, BOOL* result) {
    QV_GDIP_STARTED;
    if (!Live(graphics) || !result) return InvalidParameter;
    *result = FALSE;
    // The far edges are summed in 64 bits, so a large x plus width does not overflow Integer.
    TRect r = GdiInternal::Normalised(x, y, static_cast<long long>(x) + width, static_cast<long long>(y) + height);
    if (graphics->Image) {
        // IntersectRect answers FALSE for an empty overlap, so a rectangle without area counts as
        // invisible.
        TRect bounds = Rect(0, 0, graphics->Image->Width, graphics->Image->Height), common;
        *result = IntersectRect(&common, &bounds, &r);
        return Ok;
    }
    GdiInternal::TTarget target = GdiInternal::Resolve(graphics->DC);
    if (!target) return GenericError;
    // The clip rectangles are in device coordinates, so the rectangle is mapped there first.
    // Touching a single one of them is enough to be visible.
    TRect device = target.Device(r), common;
    for (const TRect& clip : target.clipRects)
        if (IntersectRect(&common, &clip, &device)) *result = TRUE;
    return Ok;
}

// ---- Drawing

GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB color) {
    QV_GDIP_STARTED;
    if (!Live(graphics)) return InvalidParameter;
    if (graphics->LentDC) return ObjectBusy;
    TDrawContext context(*graphics);
    if (!context) return GenericError;
    // Replaces the pixels, alpha included, instead of blending. Clearing an image with colour 0
    // thus makes it transparent, where the usual operator would change nothing. On a device
    // context the clip still limits the area.
    cairo_set_operator(context.Cr(), CAIRO_OPERATOR_SOURCE);
    SetSourceArgb(context.Cr(), color);
    cairo_paint(context.Cr());
    return Ok;
}

GpStatus GdipDrawLineI(GpGraphics* graphics, GpPen* pen, Integer x1, Integer y1, Integer x2, Integer y2) {
    return Stroke(graphics, pen, [&](cairo_t* cr) {
        cairo_move_to(cr, x1, y1);
        cairo_line_to(cr, x2, y2);
    });
}

GpStatus GdipDrawLinesI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, Integer count) {
    // This test comes before Stroke's own start check, so it has to choose between the two answers
    // itself. The other calls that check points, paths or images up front do the same.
    if (!points || count < 2) return Started() ? InvalidParameter : GdiplusNotInitialized;
    return Stroke(graphics, pen, [&](cairo_t* cr) {
        cairo_move_to(cr, points[0].X, points[0].Y);
        for (Integer i = 1; i < count; ++i) cairo_line_to(cr, points[i].X, points[i].Y);
    });
}

GpStatus GdipDrawArcI(GpGraphics* graphics, GpPen* pen, Integer x, Integer y, Integer width, Integer height, REAL startAngle,
                      REAL sweepAngle) {
    return Stroke(graphics, pen, [&](cairo_t* cr) {
        cairo_new_sub_path(cr);
        AddArc(cr, x, y, width, height, startAngle, sweepAngle);
    });
}

GpStatus GdipDrawRectangleI(GpGraphics* graphics, GpPen* pen, Integer x, Integer y, Integer width, Integer height) {
    return Stroke(graphics, pen, [&](cairo_t* cr) {
        // Corners lie on pixel centres, so a pen one pixel wide covers width + 1 pixels across: x
        // 0 with width 10 touches pixels 0 to 10.
        if (width >= 0 && height >= 0) cairo_rectangle(cr, x, y, width, height);
    });
}

GpStatus GdipDrawEllipseI(GpGraphics* graphics, GpPen* pen, Integer x, Integer y, Integer width, Integer height) {
    return Stroke(graphics, pen, [&](cairo_t* cr) {
        cairo_new_sub_path(cr);
        // Closing joins the two ends of the full turn, so the outline has no butt ends where it
        // starts.
        if (AddArc(cr, x, y, width, height, 0, 360)) cairo_close_path(cr);
    });
}

GpStatus GdipDrawPieI(GpGraphics* graphics, GpPen* pen, Integer x, Integer y, Integer width, Integer height, REAL startAngle,
                      REAL sweepAngle) {
    return Stroke(graphics, pen, [&](cairo_t* cr) {
        // Checked here although AddArc refuses such sizes too, because by then the centre would
        // already be in the path.
        if (!(width > 0 && height > 0)) return;
        // Dividing by 2.0 keeps the half for odd sizes: width 5 puts the centre at x + 2.5. AddArc
        // then draws the first radius from this point, and closing the path draws the second.
        cairo_move_to(cr, x + width / 2.0, y + height / 2.0);
        AddArc(cr, x, y, width, height, startAngle, sweepAngle);
        cairo_close_path(cr);
    });
}

GpStatus GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const GpPointF* points, Integer count) {
    if (!points || count < 2) return Started() ? InvalidParameter : GdiplusNotInitialized;
    return Stroke(graphics, pen, [&](cairo_t* cr) { AddPolygon(cr, points, count); });
}

GpStatus GdipDrawPolygonI(GpGraphics* graphics, GpPen* pen, const GpPoint* points, Integer count) {
    if (!points || count < 2) return Started() ? InvalidParameter : GdiplusNotInitialized;
    return Stroke(graphics, pen, [&](cairo_t* cr) { AddPolygon(cr, points, count); });
}

GpStatus GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path) {
    if (!Live(path)) return Started() ? InvalidParameter : GdiplusNotInitialized;
    return Stroke(graphics, pen, [&](cairo_t* cr) { AddPath(cr, *path); });
}

GpStatus GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, Integer x, Integer y, Integer width, Integer height) {
    return FillShape(graphics, brush, [&](cairo_t* cr) {
        // Rectangles are filled edge to edge: their corners sit between pixels.
        if (width > 0 && height > 0) cairo_rectangle(cr, x - 0.5, y - 0.5, width, height);
    });
}

GpStatus GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, Integer count, GpFillMode fillMode) {
    // A single point is accepted, unlike in the outline calls, and encloses no area to fill.
    if (!points || count < 1) return Started() ? InvalidParameter : GdiplusNotInitialized;
    return FillShape(graphics, brush, [&](cairo_t* cr) {
        AddPolygon(cr, points, count);
        cairo_set_fill_rule(cr, fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    });
}

GpStatus GdipFillPolygonI(GpGraphics* graphics, GpBrush* brush, const GpPoint* points, Integer count, GpFillMode fillMode) {
    if (!points || count < 1) return Started() ? InvalidParameter : GdiplusNotInitialized;
    return FillShape(graphics, brush, [&](cairo_t* cr) {
        AddPolygon(cr, points, count);
        cairo_set_fill_rule(cr, fillMode == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    });
}

GpStatus GdipFillEllipseI(GpGraphics* graphics, GpBrush* brush, Integer x, Integer y, Integer width, Integer height) {
    return FillShape(graphics, brush, [&](cairo_t* cr) {
        cairo_new_sub_path(cr);
        if (AddArc(cr, x, y, width, height, 0, 360)) cairo_close_path(cr);
    });
}

GpStatus GdipFillPieI(GpGraphics* graphics, GpBrush* brush, Integer x, Integer y, Integer width, Integer height, REAL startAngle,
                      REAL sweepAngle) {
    return FillShape(graphics, brush, [&](cairo_t* cr) {
        if (!(width > 0 && height > 0)) return;
        cairo_move_to(cr, x + width / 2.0, y + height / 2.0);
        AddArc(cr, x, y, width, height, startAngle, sweepAngle);
        cairo_close_path(cr);
    });
}

GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path) {
    if (!Live(path)) return Started() ? InvalidParameter : GdiplusNotInitialized;
    return FillShape(graphics, brush, [&](cairo_t* cr) { AddPath(cr, *path); });
}

// ---- Images

GpStatus GdipDrawImageRectI(GpGraphics* graphics, GpImage* image, Integer x, Integer y, Integer width, Integer height) {
    // Must come first, as image->Width and image->Height are read to build the call below.
    if (!Live(image)) return Started() ? InvalidParameter : GdiplusNotInitialized;
    return GdipDrawImageRectRectI(graphics, image, x, y, width, height, 0, 0, image->Width, image->Height, UnitPixel, nullptr, nullptr,
                                  nullptr);
}

GpStatus GdipDrawImageRectRectI(GpGraphics* graphics, GpImage* image, Integer dstx, Integer dsty, Integer dstwidth, Integer dstheight,
                                Integer srcx, Integer srcy, Integer srcwidth, Integer srcheight, GpUnit srcUnit,
                                const GpImageAttributes* imageAttributes, DrawImageAbort callback, void* callbackData) {
    QV_GDIP_STARTED;
    if (!Live(graphics) || !Live(image) || (imageAttributes && !Live(const_cast<GpImageAttributes*>(imageAttributes))))
        return InvalidParameter;
    if (srcUnit != UnitPixel) return NotImplemented;
    if (graphics->LentDC) return ObjectBusy;
    // Asked once, before any pixel is touched, so an aborted call leaves the target as it was.
    if (callback && callback(callbackData)) return Aborted;
    // Besides having nothing to draw, zero sizes must leave here because the scales below divide
    // by them.
    if (srcwidth == 0 || srcheight == 0 || dstwidth == 0 || dstheight == 0) return Ok;
    // The part of the source inside the image, with the destination cut in proportion.
    double scaleX = double(dstwidth) / srcwidth, scaleY = double(dstheight) / srcheight;
    // Example: srcx -10 and srcwidth 20 drawn to dstx 0 with dstwidth 40 has scale 2. Source
    // columns 0 to 9 remain, so dx becomes 0 + 10 * 2 = 20 and dw 10 * 2 = 20; the left half of
    // the destination stays untouched.
    long long sx0 = std::max<long long>(srcx, 0), sy0 = std::max<long long>(srcy, 0);
    long long sx1 = std::min<long long>(static_cast<long long>(srcx) + srcwidth, image->Width);
    long long sy1 = std::min<long long>(static_cast<long long>(srcy) + srcheight, image->Height);
    // Negative source sizes are refused, but negative destination sizes go on: they make the scale
    // negative and draw the image mirrored, extending left or up from dstx and dsty.
    if (srcwidth < 0 || srcheight < 0) return InvalidParameter;
    if (sx1 <= sx0 || sy1 <= sy0) return Ok;
    GpRect source{static_cast<Integer>(sx0), static_cast<Integer>(sy0), static_cast<Integer>(sx1 - sx0), static_cast<Integer>(sy1 - sy0)};
    double dx = dstx + (sx0 - srcx) * scaleX, dy = dsty + (sy0 - srcy) * scaleY;
    double dw = source.Width * scaleX, dh = source.Height * scaleY;

    double alpha = 1;
    // Declared before the drawing context so that it is destroyed after it: the context still
    // refers to these pixels through its source pattern until its own destructor runs.
    GpBitmap transformed(0, 0);
    const GpImage* pixels = image;
    GpRect region = source;
    if (imageAttributes && imageAttributes->MatrixEnabled) {
        if (OnlyScalesAlpha(imageAttributes->Matrix)) {
            alpha = std::clamp<double>(imageAttributes->Matrix.m[3][3], 0, 1);
        } else {
            transformed = Transformed(*image, source, imageAttributes->Matrix);
            pixels = &transformed;
            // Transformed returns just the cut-out region, so its coordinates start again at 0.
            region = GpRect{0, 0, source.Width, source.Height};
        }
    }
    TDrawContext context(*graphics);
    if (!context) return GenericError;
    cairo_t* cr = context.Cr();
    cairo_surface_t* whole = ImageSurfaceOf(*pixels);
    // Cutting out the region as a surface of its own gives the padding below the region's edge
    // pixels to repeat, not their neighbours in the image.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(whole, region.X, region.Y, region.Width, region.Height);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    // Stretching never blends in pixels from outside the source rectangle.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, Filter(graphics->Interpolation));
    cairo_matrix_t matrix;
    // The matrix leads from the destination back to the source: subtract dx, then multiply by
    // region.Width / dw. With dx 20, dw 20 and a region 10 wide, destination 30 reads source 5.
    // PixelCentres is not called here, so the edges of both rectangles coincide.
    cairo_matrix_init_scale(&matrix, region.Width / dw, region.Height / dh);
    cairo_matrix_translate(&matrix, -dx, -dy);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_set_source(cr, pattern);
    cairo_rectangle(cr, dx, dy, dw, dh);
    // Clipping confines the paint, which would otherwise cover the whole target with padded edge
    // pixels. The clip need not be undone, as the context is discarded on return.
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(part);
    cairo_surface_destroy(whole);
    return Ok;
}
