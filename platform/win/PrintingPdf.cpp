// Recorded pages to PDF through cairo: text with the FreeType faces the screen uses (cairo
// embeds subsets of them, so the text stays text), shapes as paths, bitmaps as images.

#include "platform/win/PrintingInternal.h"

#include "platform/rtl/CodePage.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <memory>
#include <mutex>

namespace PrintingInternal {

namespace {

// A PDF point is 1/72 inch and a page pixel 1/600 inch, so one pixel is 0.12 points: an A4 width
// of 4961 pixels becomes about 595.3 points.
constexpr double PointsPerPixel = 72.0 / 600.0;

void SetSourceColorRef(cairo_t* cr, COLORREF c) {
    // A COLORREF keeps red in its lowest byte and blue in bits 16 to 23, so 0x0000FF comes out as
    // (1, 0, 0), pure red.
    cairo_set_source_rgb(cr, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
}

// The faces PDF pages use, opened once for the process: cairo keeps font faces (and the
// FreeType faces under them) in caches of its own beyond any one document, so they must
// outlive every document.
class TFaces {
public:
    static TFaces& Instance() {
        static TFaces* faces = new TFaces;  // never freed: cairo's caches may refer to it to the end
        return *faces;
    }

    // The lock covers both the lookup and the opening, so two threads cannot open the same face
    // twice. The cache keeps ownership: callers must not destroy the result. A failure answers
    // null and is not remembered, so the next call tries again.
    cairo_font_face_t* Face(const std::string& file, int index) {
        std::lock_guard guard(lock_);
        auto key = std::make_pair(file, index);
        auto it = faces_.find(key);
        if (it != faces_.end()) return it->second;
        FT_Face face = nullptr;
        if (!library_ || file.empty() || FT_New_Face(library_, file.c_str(), index, &face) != 0) return nullptr;
        // Cairo does not take over the FT_Face, which has to stay open as long as the cairo face
        // can be used; that is why it is not closed here.
        cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
        faces_[key] = cf;
        return cf;
    }

private:
    TFaces() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    std::mutex lock_;
    FT_Library library_ = nullptr;
    std::map<std::pair<std::string, int>, cairo_font_face_t*> faces_;
};

void DrawPdfText(cairo_t* cr, TFaces& faces, const TPrintText& t) {
    // The background is filled before the origin moves and turns, so it stays an upright rectangle
    // in page coordinates, and it is painted even when the text is empty.
    if (t.opaque) {
        SetSourceColorRef(cr, t.backColor);
        cairo_rectangle(cr, t.background.Left, t.background.Top, t.background.Right - t.background.Left,
                        t.background.Bottom - t.background.Top);
        cairo_fill(cr);
    }
    if (t.text.empty()) return;
    cairo_font_face_t* face = faces.Face(t.faceFile, t.faceIndex);
    if (!face) return;
    cairo_save(cr);
    cairo_translate(cr, t.x, t.y);
    // The recorded angle runs counter-clockwise, but with y pointing down a positive cairo
    // rotation turns clockwise, hence the minus sign.
    if (t.angle != 0) cairo_rotate(cr, -t.angle);
    cairo_set_font_face(cr, face);
    cairo_set_font_size(cr, t.emPixels);
    SetSourceColorRef(cr, t.color);
    UTF8String utf8 = StringToUtf8(t.text);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int clusterCount = 0;
    cairo_text_cluster_flags_t flags{};
    // Fetched only after the face and size are set, because it captures both along with the
    // current transformation. It belongs to the context and must not be released here.
    cairo_scaled_font_t* scaled = cairo_get_scaled_font(cr);
    if (cairo_scaled_font_text_to_glyphs(scaled, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count,
                                         &clusters, &clusterCount, &flags) == CAIRO_STATUS_SUCCESS) {
        // The advances the recording measured place the glyphs: each cluster starts where
        // the advances of the characters before it end (a surrogate pair has two).
        double x = 0;
        std::size_t byte = 0, unit = 0;
        int g = 0;
        for (int c = 0; c < clusterCount; ++c) {
            for (int k = 0; k < clusters[c].num_glyphs && g < count; ++k, ++g) {
                glyphs[g].x = x;
                glyphs[g].y = 0;
            }
            std::size_t end = byte + static_cast<std::size_t>(clusters[c].num_bytes);
            while (byte < end && byte < utf8.size()) {
                auto lead = static_cast<unsigned char>(utf8[byte]);
                // The lead byte gives the length of the UTF-8 sequence. A two-byte letter uses up
                // one advance; a four-byte character stands for a surrogate pair and uses up two.
                // With advances 300, 280 and 310, three plain letters start at 0, 300 and 580.
                std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                for (std::size_t u = 0; u < (length == 4 ? 2u : 1u) && unit < t.advances.size(); ++u) x += t.advances[unit++];
                byte += length;
            }
        }
        // Passing the UTF-8 text and the clusters along with the glyphs lets the PDF map glyphs
        // back to characters, which keeps the text searchable.
        cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphs, count, clusters, clusterCount, flags);
        if (t.underline || t.strikeOut) {
            double width = 0;
            for (double a : t.advances) width += a;
            double thickness = std::max(t.underlineThickness, 1.0);
            // Both lines are drawn in the moved and rotated coordinates, so they follow slanted
            // text. Positive y is below the baseline, which is why the strike position is negated
            // and the underline position is not.
            if (t.underline) cairo_rectangle(cr, 0, t.underlinePos, width, thickness);
            if (t.strikeOut) cairo_rectangle(cr, 0, -t.strikePos, width, thickness);
            cairo_fill(cr);
        }
    }
    // Reached whether or not the conversion succeeded; both free functions accept null.
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
    cairo_restore(cr);
}

void DrawShape(cairo_t* cr, const TPrintShape& s) {
    cairo_new_path(cr);
    for (auto& figure : s.figures) {
        if (figure.points.empty()) continue;
        // Each figure starts a new sub-path of one common path, so the fill rule sees them
        // together: with the even-odd rule, a rectangle inside another leaves a hole.
        cairo_move_to(cr, figure.points[0].X, figure.points[0].Y);
        for (std::size_t i = 1; i < figure.points.size(); ++i) cairo_line_to(cr, figure.points[i].X, figure.points[i].Y);
        if (figure.closed) cairo_close_path(cr);
    }
    if (s.fill) {
        SetSourceColorRef(cr, s.fillColor);
        cairo_set_fill_rule(cr, s.winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
        // A plain fill would consume the path, so it is preserved when an outline follows. The pen
        // goes last and covers the edge of the fill.
        if (s.stroke) cairo_fill_preserve(cr);
        else cairo_fill(cr);
    }
    if (s.stroke) {
        SetSourceColorRef(cr, s.penColor);
        cairo_set_line_width(cr, s.penWidth);
        cairo_stroke(cr);
    }
    // A shape with neither fill nor stroke would otherwise leave its path behind, to be painted by
    // the next item that fills.
    cairo_new_path(cr);
}

void DrawPrintImage(cairo_t* cr, const TPrintImage& image) {
    // Also keeps the divisions by width and height below away from zero.
    if (image.width <= 0 || image.height <= 0) return;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < image.height; ++y) {
        // The stride counts bytes and may exceed four times the width, so each row is located
        // through the byte pointer. RGB24 has the same 0x00RRGGBB layout as the recording, so
        // pixels are copied unchanged.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < image.width; ++x)
            row[x] = image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)];
    }
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    double w = image.dest.Right - image.dest.Left, h = image.dest.Bottom - image.dest.Top;
    cairo_translate(cr, image.dest.Left, image.dest.Top);
    // From here one unit is one bitmap pixel: 100 pixels across a 600-pixel destination give a
    // scale of 6.
    cairo_scale(cr, w / image.width, h / image.height);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, image.width, image.height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(surface);
}

}  // namespace

void WritePdf(const std::vector<TPrintPage>& pages, const String& title, const std::string& path) {
    TFaces& faces = TFaces::Instance();
    double firstWidth = pages.empty() ? 4961 : pages[0].width, firstHeight = pages.empty() ? 7016 : pages[0].height;
    cairo_surface_t* surface =
        cairo_pdf_surface_create(path.c_str(), firstWidth * PointsPerPixel, firstHeight * PointsPerPixel);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::string reason = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        throw std::runtime_error("cannot write " + path + ": " + reason);
    }
    UTF8String utf8Title = StringToUtf8(title);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, utf8Title.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Quilvaro");
    cairo_t* cr = cairo_create(surface);
    for (const TPrintPage& page : pages) {
        // The size has to be set before anything is drawn on the page; this lets portrait and
        // landscape pages share a document.
        cairo_pdf_surface_set_size(surface, page.width * PointsPerPixel, page.height * PointsPerPixel);
        cairo_save(cr);
        cairo_scale(cr, PointsPerPixel, PointsPerPixel);
        for (const TPrintItem& item : page.items) {
            if (auto* text = std::get_if<TPrintText>(&item)) DrawPdfText(cr, faces, *text);
            else if (auto* shape = std::get_if<TPrintShape>(&item)) DrawShape(cr, *shape);
            else if (auto* image = std::get_if<TPrintImage>(&item)) DrawPrintImage(cr, *image);
        }
        // Undoes the page scale; without it the second page would be drawn at 0.12 times 0.12.
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    // Errors stick to the context, so one check after the last page covers all the drawing. It has
    // to be read before the context is destroyed.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes the rest of the file, so a write error may show only in the surface status
    // read afterwards. A partly written file is left for the caller to remove.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
}

}  // namespace PrintingInternal
