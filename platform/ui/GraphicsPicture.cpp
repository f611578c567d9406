// Graphics in general and the picture that holds one of any registered kind.

#include "platform/ui/Graphics.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/Strings.h"
#include "platform/win/Png.h"

#include <algorithm>
#include <climits>

// ---- TGraphic

void TGraphic::SetSize(Integer AWidth, Integer AHeight) {
    // Width goes first and height second, each through its own setter, so whatever a setter does
    // on a change happens separately for each.
    SetWidth(AWidth);
    SetHeight(AHeight);
}

// Setting the value it already has is not a change: modified_ stays as it is and no handler runs.
void TGraphic::SetTransparent(bool Value) {
    if (Value == transparent_) return;
    transparent_ = Value;
    Changed(this);
}

// True goes through Changed, so the handler runs even if the graphic was already modified. False
// only clears the flag and tells nobody.
void TGraphic::SetModified(bool Value) {
    if (Value) Changed(this);
    else modified_ = false;
}

void TGraphic::Changed(TObject*) {
    // Set before the handler runs, so a handler that looks at the flag, or clears it, works on the
    // new state.
    modified_ = true;
    if (onChange_) onChange_(this);
}

// There is no blending here, so the opacity is rounded to all or nothing: 127 draws nothing and
// 128 draws the graphic in full.
void TGraphic::DrawTransparent(TCanvas* ACanvas, const TRect& Rect, Byte Opacity) {
    if (Opacity >= 128) Draw(ACanvas, Rect);
}

void TGraphic::LoadFromClipboardFormat(Word, HGLOBAL, HPALETTE) {
    throw EInvalidGraphic(u"Unsupported clipboard format");
}

void TGraphic::SaveToClipboardFormat(Word&, HGLOBAL&, HPALETTE&) {
    throw EInvalidGraphic(u"Unsupported clipboard format");
}

void TGraphic::LoadFromFile(const String& FileName) {
    // Other readers may share the file during the load, but writers are kept out so the content
    // can't change halfway.
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

void TGraphic::SaveToFile(const String& FileName) {
    TFileStream stream(FileName, fmCreate);
    SaveToStream(&stream);
}

void TGraphic::DefineProperties(TFiler* Filer) {
    // The last argument tells the filer whether there is anything to store, so an empty graphic
    // writes no Data property.
    Filer->DefineBinaryProperty(
        u"Data", [this](TStream* s) { ReadData(s); }, [this](TStream* s) { WriteData(s); }, !Empty());
}

void TGraphic::ReadData(TStream* Stream) { LoadFromStream(Stream); }

void TGraphic::WriteData(TStream* Stream) { SaveToStream(Stream); }

// ---- TPicture

namespace {

struct TFileFormat {
    String extension;  // lower case, without the dot
    String description;
    TGraphicClass graphicClass;
};

// The table is built on first use rather than at start-up, so other units can register formats
// from their own static initialisers whatever order those run in.
std::vector<TFileFormat>& FileFormats() {
    static std::vector<TFileFormat> formats{{u"bmp", u"Bitmaps", TBitmap::StaticClass()},
                                            {u"ico", u"Icons", TIcon::StaticClass()}};
    return formats;
}

// Brings both stored and looked-up extensions to one form: ".PNG" and "png" both give "png". Only
// one leading dot goes, and an empty string stays empty.
String NormalExtension(const String& extension) {
    String ext = LowerCase(extension);
    if (!ext.empty() && ext[0] == u'.') ext.erase(0, 1);
    return ext;
}

std::unique_ptr<TGraphic> NewGraphic(TGraphicClass cls) { return std::unique_ptr<TGraphic>(cls->Create<TGraphic>()); }

enum class TSignature { Unknown, Bitmap, Png, Icon };

// What a stream holds, judged by its first bytes; the position is kept.
TSignature SignatureOf(TStream* stream) {
    Byte head[8] = {};
    Int64 start = stream->Position();
    // A short stream leaves the rest of head at zero, so each test below also checks got. Without
    // that, a stream of just the bytes 0, 0, 1 would pass for an icon directory.
    Integer got = stream->Read(head, sizeof head);
    stream->SetPosition(start);
    if (got >= 2 && head[0] == 'B' && head[1] == 'M') return TSignature::Bitmap;
    static constexpr Byte png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (got == 8 && std::equal(head, head + 8, png)) return TSignature::Png;
    // An icon directory: a reserved word of zero and the resource type 1.
    if (got >= 4 && head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0) return TSignature::Icon;
    return TSignature::Unknown;
}

// The graphic that reads a stream: a bitmap for "BM"; for PNG the class registered for "png",
// or a bitmap decoded here when none is; for an icon directory the class registered for "ico",
// or an icon. Null for anything else.
std::unique_ptr<TGraphic> ReadBySignature(TStream* stream) {
    switch (SignatureOf(stream)) {
    case TSignature::Bitmap: {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->LoadFromStream(stream);
        return bitmap;
    }
    case TSignature::Png: {
        // The registered class is preferred, so registering one for "png" changes what pictures
        // hold after loading such a stream.
        if (TGraphicClass cls = TPicture::FindFileFormat(u"png")) {
            auto graphic = NewGraphic(cls);
            graphic->LoadFromStream(stream);
            return graphic;
        }
        // The PNG is taken to fill the rest of the stream, which is read to its end. The limit is
        // there because ReadBuffer is given its count as an Integer.
        Int64 size = stream->Size() - stream->Position();
        if (size > INT_MAX) throw EInvalidGraphic(u"Invalid graphic format");
        std::vector<Byte> bytes(static_cast<std::size_t>(size));
        stream->ReadBuffer(bytes.data(), static_cast<Integer>(size));
        HBITMAP handle;
        try {
            handle = LoadPngFromMemory(bytes.data(), bytes.size());
        } catch (const EPngError& e) {
            // Decoder errors are turned into EInvalidGraphic, the type the other failures here
            // use, so callers need to catch only one.
            throw EInvalidGraphic(e.Message());
        }
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetHandle(handle);
        return bitmap;
    }
    case TSignature::Icon: {
        TGraphicClass cls = TPicture::FindFileFormat(u"ico");
        // The lookup can be null although "ico" is built in, because UnregisterGraphicClass can
        // remove it.
        auto graphic = cls ? NewGraphic(cls) : std::make_unique<TIcon>();
        graphic->LoadFromStream(stream);
        return graphic;
    }
    case TSignature::Unknown: break;
    }
    return nullptr;
}

}  // namespace

TPicture::~TPicture() = default;

// The class must descend from TGraphic because NewGraphic creates it as one. An earlier entry for
// the same extension is dropped first, so the latest registration wins and an extension occurs
// once.
void TPicture::RegisterFileFormat(const String& AExtension, const String& ADescription, TGraphicClass AGraphicClass) {
    if (!AGraphicClass || !AGraphicClass->InheritsFrom(TGraphic::StaticClass())) throw EInvalidGraphic(u"Invalid graphic format");
    String ext = NormalExtension(AExtension);
    auto& formats = FileFormats();
    std::erase_if(formats, [&](const TFileFormat& f) { return f.extension == ext; });
    formats.push_back({ext, ADescription, AGraphicClass});
}

// Removes every extension registered for the class, the built-in ones included.
void TPicture::UnregisterGraphicClass(TGraphicClass AClass) {
    std::erase_if(FileFormats(), [&](const TFileFormat& f) { return f.graphicClass == AClass; });
}

TGraphicClass TPicture::FindFileFormat(const String& AExtension) {
    String ext = NormalExtension(AExtension);
    for (auto& f : FileFormats())
        if (f.extension == ext) return f.graphicClass;
    return nullptr;
}

// The setters and loaders all come through here to replace the graphic. The old one is destroyed,
// so pointers obtained from Bitmap() or Graphic() become invalid; the new one's changes are passed
// on as the picture's own.
void TPicture::Take(std::unique_ptr<TGraphic> graphic) {
    graphic_ = std::move(graphic);
    if (graphic_) graphic_->SetOnChange([this](TObject* sender) { Changed(sender); });
    Changed(this);
}

void TPicture::Changed(TObject*) {
    // Handlers get the picture as sender, even when the change began in the graphic it holds.
    if (onChange_) onChange_(this);
}

void TPicture::SetGraphic(TGraphic* Value) {
    if (Value == graphic_.get()) return;
    if (!Value) {
        Take(nullptr);
        return;
    }
    // The picture keeps a copy of the same class, and the caller still owns Value. The copy is
    // finished before Take, so if Assign raises the old graphic stays.
    auto copy = NewGraphic(Value->ClassType());
    copy->Assign(Value);
    Take(std::move(copy));
}

// Not a conversion: if the picture holds anything other than a bitmap, that content is discarded,
// an empty bitmap takes its place and the change is reported.
TBitmap* TPicture::Bitmap() {
    if (!dynamic_cast<TBitmap*>(graphic_.get())) Take(std::make_unique<TBitmap>());
    return static_cast<TBitmap*>(graphic_.get());
}

Integer TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }

Integer TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

void TPicture::Assign(TPersistent* Source) {
    if (!Source) SetGraphic(nullptr);
    else if (auto* picture = dynamic_cast<TPicture*>(Source)) SetGraphic(picture->Graphic());
    else if (auto* graphic = dynamic_cast<TGraphic*>(Source)) SetGraphic(graphic);
    else inherited::Assign(Source);
}

void TPicture::AssignTo(TPersistent* Dest) {
    // An empty picture has nothing to give, so it falls through to the inherited handling, as an
    // unsuitable destination does.
    if (auto* graphic = dynamic_cast<TGraphic*>(Dest); graphic && graphic_) graphic->Assign(graphic_.get());
    else inherited::AssignTo(Dest);
}

void TPicture::LoadFromStream(TStream* Stream) {
    // The new graphic is read completely before Take, so a failed load leaves the old picture in
    // place. With no file name to go by, an unrecognised signature is an error here.
    auto graphic = ReadBySignature(Stream);
    if (!graphic) throw EInvalidGraphic(u"Invalid graphic format");
    Take(std::move(graphic));
}

void TPicture::SaveToStream(TStream* Stream) {
    if (graphic_) graphic_->SaveToStream(Stream);
}

void TPicture::LoadFromFile(const String& FileName) {
    TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
    // Content comes before the name: a PNG saved as "photo.bmp" is read as a PNG. The extension is
    // used only when the signature is unknown, and the stream is then still at its start for the
    // chosen class.
    auto graphic = ReadBySignature(&stream);
    if (!graphic) {
        String ext = ExtractFileExt(FileName);
        TGraphicClass cls = FindFileFormat(ext);
        if (!cls) throw EInvalidGraphic(u"Unknown picture file extension (" + ext + u")");
        graphic = NewGraphic(cls);
        graphic->LoadFromStream(&stream);
    }
    Take(std::move(graphic));
}

void TPicture::SaveToFile(const String& FileName) {
    // An empty picture creates no file and leaves an existing one alone.
    if (graphic_) graphic_->SaveToFile(FileName);
}
