// The skin stream: every length and count read from a stream is checked against the bytes the
// stream still holds before anything is allocated or looped over, so damaged input ends in a
// read error rather than in a huge allocation or a long loop.
#include "controls/lookandfeel/dxSkinsCore.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

#include <algorithm>
#include <cstring>

namespace {

// The array holds exactly six characters and no terminating zero, so it is compared and copied
// with sizeof, never as a C string.
const char skinSignature[6] = {'d', 'x', 'S', 'k', 'i', 'n'};
// Four leading bytes, the six signature bytes and an eight-byte double for the version: 4 + 6 + 8
// = 18.
constexpr Integer skinHeaderSize = 18;
// Smallest records, for checking counts against the bytes left.
constexpr Int64 skinMinPropertyRecord = 8;  // two empty strings
// These minimums must not exceed the shortest record any accepted version can hold, or
// SkinReadCount would reject good streams. When a field becomes optional or shorter, the sum has
// to follow.
constexpr Int64 skinMinGroupRecord = 12;    // empty name, two empty lists
// Name, colour, alpha, content offset, two image records of the oldest form, four borders,
// text colour, minimum size, an empty property list.
constexpr Int64 skinMinElementRecord = 4 + 4 + 1 + 16 + 2 * 24 + 4 * 8 + 4 + 8 + 4;

Int64 SkinBytesLeft(TStream* AStream) { return AStream->Size() - AStream->Position(); }

[[noreturn]] void SkinRaiseReadError() { throw EReadError(u"Stream read error"); }

// The needed size is 64-bit so that callers can pass a count times a record size without the
// product wrapping. A request for exactly the bytes that remain passes.
void SkinCheckBytesLeft(TStream* AStream, Int64 ANeeded) {
    if (ANeeded > SkinBytesLeft(AStream)) SkinRaiseReadError();
}

// Copies the raw bytes of T, so the width and byte order in memory are the stream format. The type
// can't be deduced from the argument and has to be named at the call.
template <typename T>
T SkinReadValue(TStream* AStream) {
    T value;
    AStream->ReadBufferData(value);
    return value;
}

Integer SkinReadInteger(TStream* AStream) { return SkinReadValue<Integer>(AStream); }
Byte SkinReadByte(TStream* AStream) { return SkinReadValue<Byte>(AStream); }
Word SkinReadWord(TStream* AStream) { return SkinReadValue<Word>(AStream); }

// Four separate statements fix the order in which the sides are consumed; SkinWriteRect writes
// them in the same order.
TRect SkinReadRect(TStream* AStream) {
    TRect r;
    r.Left = SkinReadInteger(AStream);
    r.Top = SkinReadInteger(AStream);
    r.Right = SkinReadInteger(AStream);
    r.Bottom = SkinReadInteger(AStream);
    return r;
}

// Geometry from a stream is bounded so that drawing an element with it can never overflow:
// margins, border thicknesses and sizes are non-negative, offsets may point either way.
constexpr Integer skinMaxGeometry = 0x7FFF;

[[noreturn]] void SkinRaiseGeometryError() { throw EReadError(u"Skin geometry out of range"); }

// Accepts 0 to 32767, or -32767 to 32767 when ASigned is set. The value is returned unchanged, so
// a check can wrap a read inside a setter call; a value out of range throws before the setter
// runs.
Integer SkinCheckGeometry(Integer AValue, bool ASigned) {
    if (AValue > skinMaxGeometry || AValue < (ASigned ? -skinMaxGeometry : 0)) SkinRaiseGeometryError();
    return AValue;
}

// All four sides are read before the first is checked, and one bad side rejects the whole
// rectangle.
TRect SkinReadGeometryRect(TStream* AStream, bool ASigned) {
    const TRect r = SkinReadRect(AStream);
    for (Integer side : {r.Left, r.Top, r.Right, r.Bottom}) SkinCheckGeometry(side, ASigned);
    return r;
}

TSize SkinReadSize(TStream* AStream) {
    TSize s;
    s.cx = SkinReadInteger(AStream);
    s.cy = SkinReadInteger(AStream);
    return s;
}

// The length prefix counts bytes of the ANSI form. Zero or a negative length gives an empty string
// and consumes just the four prefix bytes; a length of 1000 with 10 bytes left throws before the
// buffer is created.
String SkinReadString(TStream* AStream) {
    Integer count = SkinReadInteger(AStream);
    if (count <= 0) return String();
    SkinCheckBytesLeft(AStream, count);
    AnsiString bytes(std::size_t(count), '\0');
    AStream->ReadBuffer(bytes.data(), count);
    return AnsiToString(bytes);
}

// Here the prefix counts two-byte characters, not bytes: a prefix of 5 requires and reads 10
// bytes.
WideString SkinReadWideString(TStream* AStream) {
    Integer count = SkinReadInteger(AStream);
    if (count <= 0) return WideString();
    SkinCheckBytesLeft(AStream, Int64(count) * 2);
    WideString text(std::size_t(count), u'\0');
    AStream->ReadBuffer(text.data(), count * 2);
    return text;
}

// A list count: none for 0 or less; more than the remaining bytes can hold is damage.
Integer SkinReadCount(TStream* AStream, Int64 AMinRecordSize) {
    Integer count = SkinReadInteger(AStream);
    if (count <= 0) return 0;
    // This is a lower bound that limits the loops of the callers: 100 properties need at least 800
    // bytes. Records may be longer, so the reads inside each record still do their own checks.
    SkinCheckBytesLeft(AStream, Int64(count) * AMinRecordSize);
    return count;
}

void SkinWriteInteger(TStream* AStream, Integer AValue) { AStream->WriteBufferData(AValue); }
void SkinWriteByte(TStream* AStream, Byte AValue) { AStream->WriteBufferData(AValue); }

void SkinWriteRect(TStream* AStream, const TRect& R) {
    for (Integer v : {R.Left, R.Top, R.Right, R.Bottom}) SkinWriteInteger(AStream, v);
}

void SkinWriteSize(TStream* AStream, const TSize& S) {
    SkinWriteInteger(AStream, S.cx);
    SkinWriteInteger(AStream, S.cy);
}

// The length is taken after the conversion, because the ANSI form may have a different number of
// units than the String. Empty text is stored as a lone zero length.
void SkinWriteString(TStream* AStream, const String& AText) {
    AnsiString bytes = StringToAnsi(AText);
    SkinWriteInteger(AStream, Integer(bytes.size()));
    if (!bytes.empty()) AStream->WriteBuffer(bytes.data(), Integer(bytes.size()));
}

// Writes the number of characters but twice as many bytes, which is what SkinReadWideString
// expects.
void SkinWriteWideString(TStream* AStream, const WideString& AText) {
    SkinWriteInteger(AStream, Integer(AText.size()));
    if (!AText.empty()) AStream->WriteBuffer(AText.data(), Integer(AText.size() * 2));
}

// Image data: a PNG of n bytes; afterwards the stream stands after the n bytes whatever the
// decoder read, also when it failed.
void SkinReadImageData(TStream* AStream, TdxPNGImage* AImage) {
    Integer count = SkinReadInteger(AStream);
    // A length of zero is how SkinWriteImageData stores an empty image, so it clears the target
    // instead of failing.
    if (count <= 0) {
        AImage->Clear();
        return;
    }
    SkinCheckBytesLeft(AStream, count);
    // Taken after the length prefix, so start + count is the first byte of the next field.
    Int64 start = AStream->Position();
    ThenClosing(
        [&] {
            // The decoder sees a window of just this image. Without it, a decoder that reads ahead
            // or seeks from the end would reach the fields that follow.
            TdxSkinPartStream part(AStream, start, start + count);
            AImage->LoadFromStream(&part);
            (void)AImage->Width();  // decoded now, so damaged data fails the load
        },
        [&] { AStream->SetPosition(start + count); });
}

// The PNG is built in memory first because its length has to be written ahead of its bytes and is
// known only once encoding is done.
void SkinWriteImageData(TStream* AStream, TdxPNGImage* AImage) {
    if (AImage->Empty()) {
        SkinWriteInteger(AStream, 0);
        return;
    }
    TMemoryStream png;
    AImage->SaveToStream(&png);
    SkinWriteInteger(AStream, Integer(png.Size()));
    AStream->WriteBuffer(png.Memory(), Integer(png.Size()));
}

// Each record is a class name, a property name and then data whose layout only that class knows.
// No record length is stored, so a property of an unknown class can't be skipped and ends the
// load.
void SkinReadProperties(TStream* AStream, double AVersion, TdxSkinProperties* AProperties) {
    Integer count = SkinReadCount(AStream, skinMinPropertyRecord);
    for (Integer i = 0; i < count; ++i) {
        String className = SkinReadString(AStream);
        TClass propertyClass = FindClass(className);
        // Only the skin's own property classes may be created from a stream.
        if (!TdxSkinProperty::IsRegistered(propertyClass))
            throw EClassNotFound(Format(u"Class %s not found", {className}));
        String name = SkinReadString(AStream);
        // The property is created under its name first and then reads its own value; it must
        // consume exactly what its WriteSkinData wrote, or every later field is misread.
        AProperties->Add(name, propertyClass)->ReadSkinData(AStream, AVersion);
    }
}

// Mirror of SkinReadProperties. The class name written here is the key by which the class is found
// again, so renaming a property class breaks existing streams.
void SkinWriteProperties(TStream* AStream, TdxSkinProperties* AProperties) {
    SkinWriteInteger(AStream, AProperties->Count());
    for (Integer i = 0; i < AProperties->Count(); ++i) {
        TdxSkinProperty* property = AProperties->Items(i);
        SkinWriteString(AStream, property->ClassName());
        SkinWriteString(AStream, property->Name());
        property->WriteSkinData(AStream);
    }
}

}  // namespace

// ---- Header

bool dxSkinCheckHeader(TStream* AStream, double& AVersion) {
    Byte header[skinHeaderSize];
    // The stream is not moved back on failure. Callers that want to try something else must
    // remember the position themselves.
    if (AStream->Read(header, skinHeaderSize) != skinHeaderSize) return false;
    // The first four bytes are not compared; dxSkinWriteHeader fills them with zeros.
    if (std::memcmp(header + 4, skinSignature, sizeof skinSignature) != 0) return false;
    // Copied bytewise because offset 10 is not aligned for a double.
    std::memcpy(&AVersion, header + 10, sizeof AVersion);
    // A NaN fails this comparison too and is rejected. There is no upper limit: a higher version
    // is accepted and read with the newest layout.
    return AVersion >= 1.0;
}

// The write methods below know one layout, the one that the readers expect from version 1.1 on.
// The version stamped here must therefore stay at 1.1 or above, and any change of layout needs a
// new version and a matching branch in the readers.
void dxSkinWriteHeader(TStream* AStream) {
    Byte header[skinHeaderSize] = {};
    std::memcpy(header + 4, skinSignature, sizeof skinSignature);
    double version = dxSkinStreamVersion;
    std::memcpy(header + 10, &version, sizeof version);
    AStream->WriteBuffer(header, skinHeaderSize);
}

// ---- Property values

void TdxSkinIntegerProperty::ReadSkinData(TStream* AStream, double) { SetValue(SkinReadInteger(AStream)); }
void TdxSkinIntegerProperty::WriteSkinData(TStream* AStream) { SkinWriteInteger(AStream, FValue); }
// Any non-zero byte reads as true, while writing produces only 1 or 0.
void TdxSkinBooleanProperty::ReadSkinData(TStream* AStream, double) { SetValue(SkinReadByte(AStream) != 0); }
void TdxSkinBooleanProperty::WriteSkinData(TStream* AStream) { SkinWriteByte(AStream, FValue ? 1 : 0); }
void TdxSkinColor::ReadSkinData(TStream* AStream, double) { SetValue(SkinReadInteger(AStream)); }
void TdxSkinColor::WriteSkinData(TStream* AStream) { SkinWriteInteger(AStream, FValue); }
void TdxSkinSizeProperty::ReadSkinData(TStream* AStream, double) { SetValue(SkinReadSize(AStream)); }
void TdxSkinSizeProperty::WriteSkinData(TStream* AStream) { SkinWriteSize(AStream, FValue); }
void TdxSkinStringProperty::ReadSkinData(TStream* AStream, double) { SetValue(SkinReadString(AStream)); }
void TdxSkinStringProperty::WriteSkinData(TStream* AStream) { SkinWriteString(AStream, FValue); }
void TdxSkinWideStringProperty::ReadSkinData(TStream* AStream, double) { SetValue(SkinReadWideString(AStream)); }
void TdxSkinWideStringProperty::WriteSkinData(TStream* AStream) { SkinWriteWideString(AStream, FValue); }
void TdxSkinRectProperty::ReadSkinData(TStream* AStream, double) { FValue->SetRect(SkinReadRect(AStream)); }
void TdxSkinRectProperty::WriteSkinData(TStream* AStream) { SkinWriteRect(AStream, FValue->Rect()); }

// Eight bytes, colour and then thickness; skinMinElementRecord counts on this size for each of the
// four borders.
void TdxSkinBorder::ReadSkinData(TStream* AStream, double) {
    SetColor(SkinReadInteger(AStream));
    SetThin(SkinCheckGeometry(SkinReadInteger(AStream), false));
}

void TdxSkinBorder::WriteSkinData(TStream* AStream) {
    SkinWriteInteger(AStream, FColor);
    SkinWriteInteger(AStream, FThin);
}

// The borders carry no tag or index, so the order of FBorders is part of the format. Up to and
// including version 1.09 each border is preceded by two strings, which are read only to move past
// them.
void TdxSkinBorders::ReadSkinData(TStream* AStream, double AVersion) {
    for (auto& border : FBorders) {
        if (AVersion <= 1.09) {
            (void)SkinReadString(AStream);
            (void)SkinReadString(AStream);
        }
        border->ReadSkinData(AStream, AVersion);
    }
}

void TdxSkinBorders::WriteSkinData(TStream* AStream) {
    for (auto& border : FBorders) border->WriteSkinData(AStream);
}

void TdxSkinAlternateImageAttributes::ReadSkinData(TStream* AStream, double AVersion) {
    SetAlpha(SkinReadByte(AStream));
    // The mask keeps the enum within 0 to 3 whatever the byte holds: 6 becomes 2.
    SetGradient(TdxSkinGradientMode(SkinReadByte(AStream) & 3));
    SetGradientBeginColor(SkinReadInteger(AStream));
    SetGradientEndColor(SkinReadInteger(AStream));
    FBorders->ReadSkinData(AStream, AVersion);
    FBordersInner->ReadSkinData(AStream, AVersion);
    // Content offsets may be negative, hence the signed check, unlike the margins of an image.
    FContentOffsets->SetRect(SkinReadGeometryRect(AStream, true));
}

void TdxSkinAlternateImageAttributes::WriteSkinData(TStream* AStream) {
    SkinWriteByte(AStream, FAlpha);
    SkinWriteByte(AStream, Byte(FGradient));
    SkinWriteInteger(AStream, FGradientBeginColor);
    SkinWriteInteger(AStream, FGradientEndColor);
    FBorders->WriteSkinData(AStream);
    FBordersInner->WriteSkinData(AStream);
    SkinWriteRect(AStream, FContentOffsets->Rect());
}

// ---- Images, elements, groups

void TdxSkinImage::ReadData(TStream* AStream, double AVersion) {
    // In the oldest form an image takes 16 bytes of margins, 1 of layout, 2 of states, 1 of
    // stretch mode and 4 of data length. These are the 24 bytes assumed in skinMinElementRecord.
    FMargins->SetMargin(SkinReadGeometryRect(AStream, false));
    FImageLayout = TdxSkinImageLayout(SkinReadByte(AStream) & 1);
    // Before 1.1 the image count is not stored here; TdxSkinElement reads one count and sets it on
    // both of its images.
    if (AVersion >= 1.1) SetImageCount(SkinReadInteger(AStream));
    FStates = TdxSkinElementStates::FromBits(SkinReadWord(AStream));
    Byte stretch = SkinReadByte(AStream);
    // Values beyond the last mode fall back to smStretch instead of putting an undefined number
    // into the enum.
    FStretch = stretch <= smNoResize ? TdxSkinStretchMode(stretch) : smStretch;
    // Streams older than 1.02 have no gradient, and the three fields then keep the values they
    // had.
    if (AVersion >= 1.02) {
        FGradientBeginColor = SkinReadInteger(AStream);
        FGradientEndColor = SkinReadInteger(AStream);
        FGradient = TdxSkinGradientMode(SkinReadByte(AStream) & 3);
    }
    SkinReadImageData(AStream, FTexture.get());
    // Called last, when the texture and all the fields that describe it are in place.
    TextureChanged();
}

// Writes every field without a version test, in the order ReadData takes them for version 1.1 and
// later.
void TdxSkinImage::WriteData(TStream* AStream) {
    SkinWriteRect(AStream, FMargins->Margin());
    SkinWriteByte(AStream, Byte(FImageLayout));
    SkinWriteInteger(AStream, FImageCount);
    AStream->WriteBufferData(Word(FStates.Bits()));
    SkinWriteByte(AStream, Byte(FStretch));
    SkinWriteInteger(AStream, FGradientBeginColor);
    SkinWriteInteger(AStream, FGradientEndColor);
    SkinWriteByte(AStream, Byte(FGradient));
    SkinWriteImageData(AStream, FTexture.get());
}

void TdxSkinElement::ReadSkinData(TStream* AStream, double AVersion) {
    SetColor(SkinReadInteger(AStream));
    SetAlpha(SkinReadByte(AStream));
    // Before 1.1 one image count stands ahead of the content offset and serves both glyph and
    // image. It is held here until both have been read, since their ReadData leaves the count
    // alone for those versions.
    Integer oldImageCount = 1;
    if (AVersion < 1.1) oldImageCount = SkinReadInteger(AStream);
    FContentOffset->SetRect(SkinReadGeometryRect(AStream, true));
    FGlyph->ReadData(AStream, AVersion);
    FImage->ReadData(AStream, AVersion);
    if (AVersion < 1.1) {
        FGlyph->SetImageCount(oldImageCount);
        FImage->SetImageCount(oldImageCount);
    }
    FBorders->ReadSkinData(AStream, AVersion);
    SetTextColor(SkinReadInteger(AStream));
    // The size is checked before it is stored, so a value out of range never reaches FMinSize.
    const TSize minSize = SkinReadSize(AStream);
    SkinCheckGeometry(minSize.cx, false);
    SkinCheckGeometry(minSize.cy, false);
    FMinSize->SetSize(minSize);
    SkinReadProperties(AStream, AVersion, PropertyList());
}

void TdxSkinElement::WriteSkinData(TStream* AStream) {
    SkinWriteInteger(AStream, FColor);
    SkinWriteByte(AStream, FAlpha);
    SkinWriteRect(AStream, FContentOffset->Rect());
    FGlyph->WriteData(AStream);
    FImage->WriteData(AStream);
    FBorders->WriteSkinData(AStream);
    SkinWriteInteger(AStream, FTextColor);
    SkinWriteSize(AStream, FMinSize->Size());
    SkinWriteProperties(AStream, PropertyList());
}

// The name of an element belongs to the group's record: it is read here to create the element,
// which then reads the rest itself. The smallest element is 121 bytes, so a count of 10 needs at
// least 1210 bytes left.
void TdxSkinControlGroup::ReadSkinData(TStream* AStream, double AVersion) {
    Integer count = SkinReadCount(AStream, skinMinElementRecord);
    for (Integer i = 0; i < count; ++i) AddElement(SkinReadString(AStream))->ReadSkinData(AStream, AVersion);
    SkinReadProperties(AStream, AVersion, PropertyList());
}

void TdxSkinControlGroup::WriteSkinData(TStream* AStream) {
    SkinWriteInteger(AStream, Count());
    for (Integer i = 0; i < Count(); ++i) {
        SkinWriteString(AStream, Elements(i)->Name());
        Elements(i)->WriteSkinData(AStream);
    }
    SkinWriteProperties(AStream, PropertyList());
}

// ---- Details

void TdxSkinDetails::ReadData(TStream* AStream) {
    BeginUpdate();
    ThenClosing(
        [&] {
            FName = SkinReadString(AStream);
            FDisplayName = SkinReadString(AStream);
            FGroupName = SkinReadString(AStream);
            FNotes = SkinReadWideString(AStream);
            SkinReadImageData(AStream, FIcons[sis16].get());
            SkinReadImageData(AStream, FIcons[sis48].get());
            // An icon stored as empty is replaced through ResetIcon. This runs after both images
            // are read, so it has no effect on the stream position.
            for (auto size : {sis16, sis48})
                if (FIcons[size]->Empty()) ResetIcon(size);
        },
        [this] { EndUpdate(); });
}

void TdxSkinDetails::WriteData(TStream* AStream) {
    SkinWriteString(AStream, FName);
    SkinWriteString(AStream, FDisplayName);
    SkinWriteString(AStream, FGroupName);
    SkinWriteWideString(AStream, FNotes);
    SkinWriteImageData(AStream, FIcons[sis16].get());
    SkinWriteImageData(AStream, FIcons[sis48].get());
}

bool TdxSkinDetails::LoadFromStream(TStream* AStream) {
    // Remembers where the header begins, not where the details begin, because
    // TdxSkinBinaryReader::LoadSkin returns here to read the complete skin.
    FDataOffset = AStream->Position();
    double version;
    if (!dxSkinCheckHeader(AStream, version)) return false;
    // From 1.04 on the details directly follow the header and can be read alone. Older streams
    // keep them among the properties and elements, so the whole skin is loaded and converted to
    // obtain them.
    if (version >= 1.04) {
        ReadData(AStream);
    } else {
        TdxSkin skin;
        // The header is already consumed, and the skin's loader expects to read it itself.
        AStream->SetPosition(FDataOffset);
        skin.LoadFromStream(AStream);
        // The offset is kept across Assign so that it still names the position in this stream,
        // whatever Assign copies from the temporary skin.
        Int64 offset = FDataOffset;
        Assign(skin.Details());
        FDataOffset = offset;
    }
    return true;
}

// ---- Skins

void TdxSkin::ReadFromStream(TStream* AStream) {
    double version;
    // The header is checked before Clear, so a stream of another format throws without touching
    // the contents.
    if (!dxSkinCheckHeader(AStream, version)) throw EdxSkin(LoadResString(&sdxSkinInvalidStreamFormat));
    BeginUpdate();
    ThenClosing(
        [&] {
            Clear();
            if (version >= 1.04)
                FDetails->ReadData(AStream);
            else
                FDetails->SetName(SkinReadString(AStream));
            // The order is fixed by SaveToStream: details, colours, skin properties, then groups.
            // Nothing in the stream marks the sections, so both methods have to change together.
            SkinReadProperties(AStream, version, FColors.get());
            SkinReadProperties(AStream, version, PropertyList());
            Integer count = SkinReadCount(AStream, skinMinGroupRecord);
            for (Integer i = 0; i < count; ++i) AddGroup(SkinReadString(AStream))->ReadSkinData(AStream, version);
            // Must come last, as the conversion takes its data from the properties and groups just
            // read.
            if (version < 1.04) ConvertFromOldVersion();
        },
        [this] { EndUpdate(); });
}

// Moves what streams before 1.04 kept as ordinary properties and elements into FDetails, and
// removes the originals so that they don't remain as part of the skin.
void TdxSkin::ConvertFromOldVersion() {
    BeginUpdate();
    ThenClosing(
        [&] {
            // Returns the value of a string property and deletes the property. The default is used
            // when the name is missing or belongs to a property of another class, which is then
            // left in place. The value is taken out before the deletion, since the property is
            // gone afterwards.
            auto takeString = [this](const String& AName, const String& ADefault) {
                auto* property = dynamic_cast<TdxSkinStringProperty*>(GetPropertyByName(AName));
                if (!property) return ADefault;
                String value = property->Value();
                DeleteProperty(property);
                return value;
            };
            FDetails->SetDisplayName(takeString(u"DisplayName", Name()));
            FDetails->SetGroupName(takeString(u"SkinGroupName", LoadResString(&sdxSkinDefaultGroupName)));
            // May be null; both icons are then reset.
            TdxSkinControlGroup* common = GetGroupByName(u"Common");
            const std::pair<const Char*, TdxSkinIconSize> icons[] = {{u"SkinIcon", sis16}, {u"SkinIconLarge", sis48}};
            for (auto [name, size] : icons) {
                TdxSkinElement* element = common ? common->GetElementByName(name) : nullptr;
                if (element && !element->Image()->Texture()->Empty())
                    FDetails->Icons(size)->Assign(element->Image()->Texture());
                else
                    FDetails->ResetIcon(size);
                // Removed only after its texture has been used. An element without a texture is
                // removed as well.
                if (element) common->RemoveElement(element);
            }
        },
        [this] { EndUpdate(); });
}

void TdxSkin::LoadFromStream(TStream* AStream) {
    // Returns quietly with the stream unread and the skin unchanged; callers that need to know
    // must test CheckGdiPlusLoaded themselves, as TdxSkinBinaryReader::LoadSkin does.
    if (!CheckGdiPlusLoaded()) return;
    // Read into a skin of our own, so that a damaged stream leaves this one as it was.
    TdxSkin loaded;
    // An exception here leaves the method before Assign is reached.
    loaded.ReadFromStream(AStream);
    BeginUpdate();
    ThenClosing([&] { Assign(&loaded); }, [this] { EndUpdate(); });
}

// Writes in exactly the order of ReadFromStream. Group names are written here because the reader
// needs them to create each group before the group reads its own data.
void TdxSkin::SaveToStream(TStream* AStream) {
    dxSkinWriteHeader(AStream);
    FDetails->WriteData(AStream);
    SkinWriteProperties(AStream, FColors.get());
    SkinWriteProperties(AStream, PropertyList());
    SkinWriteInteger(AStream, GroupCount());
    for (Integer i = 0; i < GroupCount(); ++i) {
        SkinWriteString(AStream, Groups(i)->Name());
        Groups(i)->WriteSkinData(AStream);
    }
}

void TdxSkin::LoadFromFile(const String& AFileName) {
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyNone);
    LoadFromStream(&stream);
}

// fmCreate replaces an existing file, so its old contents are gone before the first byte is saved.
void TdxSkin::SaveToFile(const String& AFileName) {
    TFileStream stream(AFileName, fmCreate);
    SaveToStream(&stream);
}

// The current name of the skin selects the resource, so it has to be set before the call.
void TdxSkin::LoadFromResource(NativeUInt AInstance) {
    TResourceStream stream(AInstance, Name(), u"DXSKINS");
    LoadFromStream(&stream);
}

// Takes the first skin of a container, or the only one of a plain skin stream, as the reader
// accepts both. If the reader finds no skin, this one stays as it was and nothing is thrown.
void TdxSkin::LoadFromBinaryStream(TStream* AStream) {
    TdxSkinBinaryReader reader(AStream);
    reader.LoadSkin(this, 0);
}

void TdxSkin::SaveToBinaryStream(TStream* AStream) {
    // The skin count reaches the stream when the writer is destroyed at the end of this method, so
    // the stream must outlive it.
    TdxSkinBinaryWriter writer(AStream);
    writer.AddSkin(this);
}

void TdxSkin::LoadFromBinaryFile(const String& AFileName) {
    TFileStream stream(AFileName, fmOpenRead | fmShareDenyNone);
    LoadFromBinaryStream(&stream);
}

void TdxSkin::SaveToBinaryFile(const String& AFileName) {
    TFileStream stream(AFileName, fmCreate);
    SaveToBinaryStream(&stream);
}

// ---- TdxSkinPartStream

TdxSkinPartStream::TdxSkinPartStream(TStream* ASource, Int64 APosStart, Int64 APosEnd)
    : FPosEnd(APosEnd), FPosStart(APosStart), FSource(ASource) {
    // The window has no position of its own but uses that of the source. Moving the source while
    // the window is in use moves the window's position too.
    FSource->SetPosition(FPosStart);
}

Integer TdxSkinPartStream::Read(void* ABuffer, Integer ACount) {
    // The window ends the data: nothing past it is passed on.
    Int64 left = FPosEnd - FSource->Position();
    if (left <= 0) return 0;
    // With a window of 100 to 150 and the source at 140, a request for 64 bytes is cut to 10.
    return FSource->Read(ABuffer, Integer(std::min<Int64>(ACount, left)));
}

Integer TdxSkinPartStream::Write(const void* ABuffer, Integer ACount) {
    Integer written = FSource->Write(ABuffer, ACount);
    // The end of the window moves to where the write stopped, so that what was written can be read
    // back through it.
    FPosEnd = FSource->Position();
    return written;
}

Int64 TdxSkinPartStream::Seek(Int64 AOffset, TSeekOrigin AOrigin) {
    Int64 target;
    switch (AOrigin) {
        case soBeginning: target = FPosStart + AOffset; break;
        case soCurrent: target = FSource->Position() + AOffset; break;
        default: target = FPosEnd + AOffset; break;
    }
    // Targets outside the window are pulled to its nearest edge, and the result is relative to its
    // start. For a window of 100 to 150, offset 80 from the beginning gives 180, is limited to 150
    // and returns 50; offset -4 from the end returns 46. The clamp needs FPosStart not to exceed
    // FPosEnd.
    target = std::clamp(target, FPosStart, FPosEnd);
    FSource->SetPosition(target);
    return target - FPosStart;
}

// ---- Writer and reader

TdxSkinBinaryWriter::TdxSkinBinaryWriter(TStream* AStream) : FHeaderOffset(AStream->Position()), FStream(AStream) {
    dxSkinWriteHeader(FStream);
    // Holds the place of the count, which is not known until the destructor runs.
    SkinWriteInteger(FStream, 0);
}

// Goes back to the remembered start and writes header and count again, now with the real number.
// Both have a fixed size, so the first skin is not overwritten, and the position is then restored
// to the end of the data.
TdxSkinBinaryWriter::~TdxSkinBinaryWriter() {
    Int64 end = FStream->Position();
    FStream->SetPosition(FHeaderOffset);
    dxSkinWriteHeader(FStream);
    SkinWriteInteger(FStream, FCount);
    FStream->SetPosition(end);
}

void TdxSkinBinaryWriter::AddSkin(TdxSkin* ASkin) {
    ++FCount;
    Int64 sizeAt = FStream->Position();
    // Placeholder for the size of the entry, filled in once the skin has been written.
    SkinWriteInteger(FStream, 0);
    ASkin->SaveToStream(FStream);
    Int64 end = FStream->Position();
    FStream->SetPosition(sizeAt);
    // The size leaves out its own four bytes. With the size field at 22 and a skin of 1000 bytes,
    // end is 1026 and 1026 - 22 - 4 = 1000.
    SkinWriteInteger(FStream, Integer(end - sizeAt - 4));
    FStream->SetPosition(end);
}

TdxSkinBinaryReader::TdxSkinBinaryReader(TStream* AStream) : FSkins(std::make_unique<TcxObjectList>()), FStream(AStream) {
    // Everything is relative to where the stream stands now, which need not be its beginning.
    Int64 start = FStream->Position();
    bool isContainer = false;
    try {
        // A container and a plain skin start with the same header, so the only way to tell them
        // apart is to try the index. An exception along the way counts as not being a container.
        isContainer = ReadContainerIndex(start);
    } catch (const Exception&) {
        isContainer = false;
    }
    if (isContainer) return;
    // Drops entries that were added before the index turned out not to fit; otherwise they would
    // be listed beside the plain skin.
    FSkins->Clear();
    FStream->SetPosition(start);
    auto details = std::make_unique<TdxSkinDetails>();
    // A wrong header leaves the list empty, while damage behind a good header throws out of the
    // constructor.
    if (details->LoadFromStream(FStream)) FSkins->Add(details.release());
}

TdxSkinBinaryReader::~TdxSkinBinaryReader() = default;

bool TdxSkinBinaryReader::ReadContainerIndex(Int64 AStart) {
    FStream->SetPosition(AStart);
    double version;
    if (!dxSkinCheckHeader(FStream, version)) return false;
    Integer count;
    if (FStream->Read(&count, 4) != 4 || count < 0) return false;
    // Each entry takes at least a four-byte size and an 18-byte header, so 10 entries need 220
    // bytes. A count of zero passes and gives a valid, empty container.
    if (Int64(count) * (4 + skinHeaderSize) > SkinBytesLeft(FStream)) return false;
    for (Integer i = 0; i < count; ++i) {
        // This is where a plain skin usually drops out. Its name length was taken as the count,
        // and the first four letters of the name now appear as a size; ASCII letters give more
        // than a billion, far beyond the end of a normal stream.
        Integer size = SkinReadInteger(FStream);
        Int64 entryStart = FStream->Position();
        // An entry must hold at least a header and lie within the stream.
        if (size < skinHeaderSize || entryStart + size > FStream->Size()) return false;
        auto details = std::make_unique<TdxSkinDetails>();
        if (!details->LoadFromStream(FStream)) return false;
        FSkins->Add(details.release());
        // Reading the details stops somewhere inside the entry, so the stored size, not the
        // current position, leads to the next one.
        FStream->SetPosition(entryStart + size);
    }
    return true;
}

// Ignores case and returns the first match, so with duplicate names the later skins can be reached
// only by index.
Integer TdxSkinBinaryReader::IndexOf(const String& ASkinName) const {
    for (Integer i = 0; i < Count(); ++i)
        if (AnsiSameText(SkinDetails(i)->Name(), ASkinName)) return i;
    return -1;
}

bool TdxSkinBinaryReader::LoadSkin(TdxSkin* ASkin, Integer AIndex) {
    if (AIndex < 0 || AIndex >= Count()) return false;
    // Tested here as well because TdxSkin::LoadFromStream would return silently, and this method
    // would then report success for a skin that was not loaded.
    if (!CheckGdiPlusLoaded()) return false;
    // The offset points at the header of the skin in a container and in a plain stream alike, so
    // both are loaded the same way.
    FStream->SetPosition(SkinDetails(AIndex)->DataOffset());
    ASkin->LoadFromStream(FStream);
    return true;
}

bool TdxSkinBinaryReader::LoadSkin(TdxSkin* ASkin, const String& ASkinName) {
    // An empty name means the first skin. An unknown name gives -1, which the other overload turns
    // into false.
    return LoadSkin(ASkin, ASkinName.empty() ? 0 : IndexOf(ASkinName));
}
