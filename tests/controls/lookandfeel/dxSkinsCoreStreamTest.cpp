/*
 * Checks how skins are written to and read from streams, containers, files and resources, and what
 * a failed load leaves behind. A test either saves a skin from MakeSkinTestSkin or builds the
 * bytes with TSkinBytes, loads them, and compares skins with SkinsEqual or looks at single values.
 * A plain stream is a header, details, colours, properties and groups, each list starting with its
 * count; a group holds its elements and then its own properties. A container has a count after its
 * header and a size before each skin. The damage tests sort results by exception type, so the type
 * thrown is part of what they fix.
 */
#include "controls/lookandfeel/dxSkinsCore.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/win/Modules.h"
#include "tests/controls/lookandfeel/SkinTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Copies the whole stream from its start, whatever its position is.
TBytes BytesOf(TMemoryStream& AStream) {
    const Byte* data = static_cast<const Byte*>(AStream.Memory());
    return TBytes(data, data + AStream.Size());
}

TBytes SavedSkin(TdxSkin* ASkin) {
    TMemoryStream stream;
    ASkin->SaveToStream(&stream);
    return BytesOf(stream);
}

// Takes over AImage and deletes it, so that a caller can pass a new texture straight in.
TBytes PngOf(TdxPNGImage* AImage) {
    std::unique_ptr<TdxPNGImage> image(AImage);
    TMemoryStream stream;
    image->SaveToStream(&stream);
    return BytesOf(stream);
}

// Skin stream bytes built field by field, for versions our writer no longer writes and for
// damage at a known place.
// The geometry an element record carries; a test puts extreme values in it.
struct TSkinGeometry {
    TRect contentOffset{};
    TRect imageMargins{};
    Integer borderThin = 1;
    TSize minSize{};
};

// Each building method appends and returns the object, so that calls chain in stream order. Header
// has to come first: it sets version, by which Image, Borders, Element and Details choose their
// fields.
struct TSkinBytes {
    TBytes bytes;
    double version = 1.1;

    TSkinBytes& Raw(const TBytes& ABytes) {
        bytes.insert(bytes.end(), ABytes.begin(), ABytes.end());
        return *this;
    }
    TSkinBytes& Int(Integer AValue) {
        const Byte* p = reinterpret_cast<const Byte*>(&AValue);
        return Raw(TBytes(p, p + 4));
    }
    TSkinBytes& Byte1(Byte AValue) { return Raw({AValue}); }
    TSkinBytes& Word2(Word AValue) { return Raw({Byte(AValue), Byte(AValue >> 8)}); }
    // The number is a count of bytes and no terminator follows: a name of three letters takes 4 +
    // 3 = 7 bytes.
    TSkinBytes& Str(const std::string& AText) {
        Int(Integer(AText.size()));
        return Raw(TBytes(AText.begin(), AText.end()));
    }
    // Four zero bytes, six of signature and eight of version make 18. Tests below rely on that
    // length and on the signature being at 4 to 9.
    TSkinBytes& Header(double AVersion) {
        version = AVersion;
        Raw({0, 0, 0, 0, 'd', 'x', 'S', 'k', 'i', 'n'});
        const Byte* p = reinterpret_cast<const Byte*>(&AVersion);
        return Raw(TBytes(p, p + 8));
    }
    TSkinBytes& Rect(Integer L, Integer T, Integer R, Integer B) { return Int(L).Int(T).Int(R).Int(B); }
    TSkinBytes& ImageData(const TBytes& APng) { return Int(Integer(APng.size())).Raw(APng); }
    // The image count is written from 1.1 on and the three gradient fields from 1.02 on; a 1.0
    // record has neither. An empty APng writes a length of 0 and no bytes.
    TSkinBytes& Image(const TBytes& APng = {}, Word AStates = 1, const TRect& AMargins = {}) {
        Rect(AMargins.Left, AMargins.Top, AMargins.Right, AMargins.Bottom).Byte1(ilHorizontal);
        if (version >= 1.1) Int(1);
        Word2(AStates).Byte1(smStretch);
        if (version >= 1.02) Int(clNone).Int(clNone).Byte1(gmHorizontal);
        return ImageData(APng);
    }
    // Up to 1.09 two strings stand before the colour and width of each border.
    TSkinBytes& Borders(Integer AThin = 1) {
        for (Integer i = 0; i < 4; ++i) {
            if (version <= 1.09) Str("ignored").Str("");
            Int(clNone).Int(AThin);
        }
        return *this;
    }
    // An element record after its name, without properties of its own.
    TSkinBytes& Element(const TBytes& AImagePng = {}, Integer AOldImageCount = 1, const TSkinGeometry& AGeometry = {}) {
        Int(clDefault).Byte1(255);
        // Before 1.1 one count serves both of the element's images; from 1.1 on each image record
        // has its own, written as 1 by Image.
        if (version < 1.1) Int(AOldImageCount);
        const TRect& offset = AGeometry.contentOffset;
        // The first image record is the glyph, left empty; the second is the element's image and
        // takes the PNG and the margins.
        Rect(offset.Left, offset.Top, offset.Right, offset.Bottom).Image().Image(AImagePng, 1, AGeometry.imageMargins);
        Borders(AGeometry.borderThin).Int(clDefault).Int(AGeometry.minSize.cx).Int(AGeometry.minSize.cy);
        return Int(0);
    }
    TSkinBytes& Details(const std::string& AName) {
        Str(AName);
        // Display name, group name, the length of the notes and the sizes of the two icons, all
        // empty. Before 1.04 the details are the name alone.
        if (version >= 1.04) Str("").Str("").Int(0).Int(0).Int(0);
        return *this;
    }
};

void LoadBytes(TdxSkin* ASkin, const TBytes& ABytes) {
    TBytesStream stream(ABytes);
    ASkin->LoadFromStream(&stream);
}

// The parts of two skins that a stream carries, compared item by item.
::testing::AssertionResult SkinsEqual(TdxSkin* A, TdxSkin* B) {
    auto fail = [](const std::string& what) { return ::testing::AssertionFailure() << what; };
    TdxSkinDetails *da = A->Details(), *db = B->Details();
    if (da->Name() != db->Name() || da->DisplayName() != db->DisplayName() || da->GroupName() != db->GroupName() ||
        da->Notes() != db->Notes())
        return fail("details differ");
    for (auto size : {sis16, sis48})
        if (!da->Icons(size)->Compare(db->Icons(size))) return fail("icons differ");
    if (!A->ColorList()->Compare(B->ColorList())) return fail("colours differ");
    if (!A->PropertyList()->Compare(B->PropertyList())) return fail("properties differ");
    // Counts are compared before the loop because B is read by A's indexes; the same goes for the
    // elements below. Groups and elements are matched by position, so a changed order is a
    // difference.
    if (A->GroupCount() != B->GroupCount()) return fail("group counts differ");
    for (Integer g = 0; g < A->GroupCount(); ++g) {
        TdxSkinControlGroup *ga = A->Groups(g), *gb = B->Groups(g);
        if (ga->Name() != gb->Name() || ga->Count() != gb->Count() || !ga->PropertyList()->Compare(gb->PropertyList()))
            return fail("group " + std::to_string(g) + " differs");
        for (Integer e = 0; e < ga->Count(); ++e)
            if (!ga->Elements(e)->Compare(gb->Elements(e)))
                return fail("element " + std::to_string(g) + "/" + std::to_string(e) + " differs");
    }
    return ::testing::AssertionSuccess();
}

// One round trip is checked three ways: equal contents, a few known values, and the same bytes
// when saved again. The known values matter because two skins that had both lost something would
// still compare equal.
TEST(SkinStream, ASavedSkinLoadsBackEqual) {
    std::unique_ptr<TdxSkin> skin(MakeSkinTestSkin());
    skin->Details()->ResetIcon(sis16);
    // The texture lives only until the end of this statement, so the icon has to be left with a
    // picture of its own.
    skin->Details()->Icons(sis48)->Assign(std::unique_ptr<TdxPNGImage>(MakeSkinTestTexture(8, 8, {0xFF00FF00})).get());
    TBytes saved = SavedSkin(skin.get());
    TdxSkin loaded(u"Other");
    LoadBytes(&loaded, saved);
    EXPECT_TRUE(SkinsEqual(skin.get(), &loaded));
    EXPECT_EQ(loaded.Name(), u"Harbour");
    EXPECT_EQ(loaded.Details()->Notes(), u"Notes \u0416\u4E2D") << "notes are UTF-16";
    TdxSkinElement* button = loaded.GetGroupByName(u"Common")->GetElementByName(u"Button");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Image()->StateCount(), 5);
    EXPECT_EQ(button->Size(), (TSize{12, 10}));
    EXPECT_EQ(SavedSkin(&loaded), saved) << "saving again gives the same bytes";

    // A skin without icons gets the default ones.
    TdxSkin bare(u"Bare"), bareLoaded;
    LoadBytes(&bareLoaded, SavedSkin(&bare));
    TdxSkinDetails defaults;
    defaults.ResetIcon(sis16);
    defaults.ResetIcon(sis48);
    EXPECT_FALSE(bareLoaded.Details()->Icons(sis16)->Empty());
    EXPECT_TRUE(bareLoaded.Details()->Icons(sis16)->Compare(defaults.Icons(sis16)));
    EXPECT_TRUE(bareLoaded.Details()->Icons(sis48)->Compare(defaults.Icons(sis48)));
    EXPECT_EQ(bareLoaded.Details()->Icons(sis48)->Width(), 48);
}

// Each stream must be refused with EdxSkin. The name and colour set beforehand show that the check
// comes before the skin is cleared.
TEST(SkinStream, TheHeaderIsCheckedBeforeAnythingChanges) {
    struct Case {
        const char* what;
        TBytes bytes;
    };
    TSkinBytes older, wrongSign, shortHeader;
    // Details and three empty lists follow the header, so the stream is not simply too short.
    older.Header(0.9).Details("X").Int(0).Int(0).Int(0);
    wrongSign.Header(1.1);
    // Byte 9 is the signature's last letter, after four zero bytes and five letters.
    wrongSign.bytes[9] = 'N';
    // One byte short of a whole header.
    shortHeader.Header(1.1).bytes.resize(17);
    const Case cases[] = {{"version 0.9", older.bytes}, {"another signature", wrongSign.bytes}, {"17 bytes", shortHeader.bytes},
                          {"nothing", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TdxSkin skin(u"Kept");
        skin.AddColor(u"C", clRed);
        try {
            LoadBytes(&skin, c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const EdxSkin& e) {
            EXPECT_EQ(e.Message(), u"Invalid stream format");
        }
        EXPECT_EQ(skin.Name(), u"Kept");
        EXPECT_EQ(skin.ColorCount(), 1);
    }
}

// In these layouts the display name and group name are ordinary properties, and the small icon is
// the texture of an element named SkinIcon. The load moves them into Details and out of the lists,
// so one property and one element are left. Without those properties the display name is the
// skin's own name and the group is Custom Skins.
TEST(SkinStream, OldVersionsAreConverted) {
    TBytes iconPng = PngOf(MakeSkinTestTexture(16, 16, {0xFF3060C0}));
    struct Case {
        const char* what;
        double version;
        bool withNames;
        const Char* displayName;
        const Char* groupName;
    };
    const Case cases[] = {{"1.0 with name properties", 1.0, true, u"Old Times", u"Museum"},
                          {"1.0 without", 1.0, false, u"Old", u"Custom Skins"},
                          {"1.02 with gradient fields", 1.02, false, u"Old", u"Custom Skins"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSkinBytes b;
        b.Header(c.version).Details("Old");
        b.Int(1).Str("TdxSkinColor").Str("Back").Int(0x00FF8040);
        b.Int(c.withNames ? 3 : 1);
        if (c.withNames) b.Str("TdxSkinStringProperty").Str("DisplayName").Str("Old Times");
        if (c.withNames) b.Str("TdxSkinStringProperty").Str("SkinGroupName").Str("Museum");
        b.Str("TdxSkinIntegerProperty").Str("Keep").Int(7);
        b.Int(1).Str("Common").Int(2);
        b.Str("SkinIcon").Element(iconPng);
        b.Str("Button").Element({}, 3);
        b.Int(0);
        TdxSkin skin;
        LoadBytes(&skin, b.bytes);
        EXPECT_EQ(skin.Name(), u"Old");
        EXPECT_EQ(skin.Details()->DisplayName(), c.displayName);
        EXPECT_EQ(skin.Details()->GroupName(), c.groupName);
        ASSERT_EQ(skin.PropertyCount(), 1) << "the name properties are taken out";
        EXPECT_EQ(skin.Properties(0)->Name(), u"Keep");
        EXPECT_EQ(skin.GetColorByName(u"Back")->Value(), TColor(0x00FF8040));
        TdxSkinControlGroup* common = skin.GetGroupByName(u"Common");
        ASSERT_EQ(common->Count(), 1) << "the icon element is taken out";
        TdxSkinElement* button = common->Elements(0);
        EXPECT_EQ(button->Image()->ImageCount(), 3) << "the element's count goes to both images";
        EXPECT_EQ(button->Glyph()->ImageCount(), 3);
        // Decoded from the same bytes, so that pictures are compared and not PNG files.
        TdxPNGImage icon;
        TBytesStream iconStream(iconPng);
        icon.LoadFromStream(&iconStream);
        EXPECT_TRUE(skin.Details()->Icons(sis16)->Compare(&icon)) << "the small icon comes from the element";
        // The stream gives no large icon, so the default one is expected.
        TdxSkinDetails defaults;
        defaults.ResetIcon(sis48);
        EXPECT_TRUE(skin.Details()->Icons(sis48)->Compare(defaults.Icons(sis48)));

        // The reader lists such a stream through a conversion of its own.
        TBytesStream stream(b.bytes);
        TdxSkinBinaryReader reader(&stream);
        ASSERT_EQ(reader.Count(), 1);
        EXPECT_EQ(reader.SkinDetails(0)->DisplayName(), c.displayName);
    }
}

// The block's length covers the PNG and seven bytes more. The load has to go to the end that the
// length gives; were it to go on where the PNG stops, the padding would be read as the fields
// after the image, and the group's property would not come out as 42.
TEST(SkinStream, AnImageBlockLongerThanItsPngStillEndsWhereItSays) {
    TBytes png = PngOf(MakeSkinTestTexture(6, 6, {0xFFC0C0C0}));
    TBytes padded = png;
    padded.insert(padded.end(), {'p', 'a', 'd', 'd', 'i', 'n', 'g'});
    TSkinBytes b;
    b.Header(1.1).Details("Padded").Int(0).Int(0);
    b.Int(1).Str("G").Int(1).Str("E").Element(padded);
    b.Int(1).Str("TdxSkinIntegerProperty").Str("After").Int(42);
    TdxSkin skin;
    LoadBytes(&skin, b.bytes);
    TdxSkinControlGroup* group = skin.GetGroupByName(u"G");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Elements(0)->Image()->Texture()->Width(), 6);
    auto* after = dynamic_cast<TdxSkinIntegerProperty*>(group->GetPropertyByName(u"After"));
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Value(), 42);
}

// A stream that refuses to be placed at one position, as a failing disk or socket would.
class TSeekRefusingStream : public TBytesStream {
public:
    TSeekRefusingStream(TBytes ABytes, Int64 ARefused) : TBytesStream(std::move(ABytes)), FRefused(ARefused) {}
    Int64 Seek(Int64 AOffset, TSeekOrigin AOrigin) override {
        // Refuses one absolute position alone. Relative moves and other targets go through, so the
        // load gets as far as the end of the image block.
        if (AOrigin == soBeginning && AOffset == FRefused) throw Exception(u"seek refused");
        return TBytesStream::Seek(AOffset, AOrigin);
    }

private:
    Int64 FRefused;
};

// A load ends its update by telling the listeners, and ends an image block by placing the stream
// after it; either may fail. The error reaches the caller, and the object is out of its update:
// its next change is told again.
TEST(SkinStream, AFailingListenerOrStreamAtTheEndOfALoadReachesTheCaller) {
    std::unique_ptr<TdxSkin> source(MakeSkinTestSkin());
    const TBytes saved = SavedSkin(source.get());
    TSkinBytes padded;
    padded.Header(1.1).Details("Padded").Int(0).Int(0);
    TBytes png = PngOf(MakeSkinTestTexture(6, 6, {0xFFC0C0C0}));
    png.insert(png.end(), {'p', 'a', 'd', 'd', 'i', 'n', 'g'});
    padded.Int(1).Str("G").Int(1).Str("E").Element(png).Int(0);
    // The place where the PNG is found plus its length is the first byte after the block, which is
    // where the load seeks to.
    const Int64 afterImageBlock =
        std::search(padded.bytes.begin(), padded.bytes.end(), png.begin(), png.end()) - padded.bytes.begin() +
        Int64(png.size());

    // Both listeners share these by reference: raise decides whether they throw, and told counts a
    // call even when they do.
    bool raise = true;
    int told = 0;
    auto listen = [&] {
        ++told;
        if (raise) throw Exception(u"listener failed");
    };
    TdxSkin skin(u"Kept");
    skin.SetOnChange([&](TObject*, TdxSkinChanges) { listen(); });
    TdxSkinDetails details;
    details.SetOnChange([&](TObject*) { listen(); });
    struct Case {
        const char* what;
        std::function<void()> load;
        std::function<void()> changeAgain;
        const Char* nameAfter;
    };
    // The first and third case share one skin, so their order matters. In the first the listener
    // throws when the new contents are in place, so the name is already Harbour; in the third the
    // load breaks off midway, so the name stays Harbour and does not become Padded. The second
    // works on details and has no skin name to check.
    const Case cases[] = {
        {"the skin's listener", [&] { LoadBytes(&skin, saved); }, [&] { skin.AddColor(u"Again", clRed); },
         u"Harbour"},
        {"the details' listener",
         [&] {
             TBytesStream stream(saved);
             details.LoadFromStream(&stream);
         },
         [&] { details.SetName(u"Again"); }, nullptr},
        {"the stream placed after an image",
         [&] {
             // The loop has just switched raise on; it goes off here so that only the stream can
             // fail.
             raise = false;
             TSeekRefusingStream stream(padded.bytes, afterImageBlock);
             skin.LoadFromStream(&stream);
         },
         [&] { skin.AddColor(u"Once more", clBlue); }, u"Harbour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        raise = true;
        EXPECT_THROW(c.load(), Exception);
        raise = false;
        // Counting starts after the load. An object still inside its update would not report the
        // next change, and told would stay 0.
        told = 0;
        c.changeAgain();
        EXPECT_EQ(told, 1);
        if (c.nameAfter) {
            EXPECT_EQ(skin.Name(), c.nameAfter) << "the load is whole or none";
        }
    }
    EXPECT_EQ(details.Name(), u"Again");
}

// The skin's name and TdxSkinStringProperty are stored as ANSI text, where U+0416 turns into a
// question mark; the notes and TdxSkinWideStringProperty keep it.
TEST(SkinStream, PlainStringsAreAnsiAndWideStringsKeepEverything) {
    TdxSkin skin(u"Caf\u00E9 \u0416");
    skin.Details()->SetNotes(u"Caf\u00E9 \u0416");
    static_cast<TdxSkinWideStringProperty*>(skin.AddProperty(u"W", TdxSkinWideStringProperty::StaticClass()))
        ->SetValue(u"\u0416");
    static_cast<TdxSkinStringProperty*>(skin.AddProperty(u"S", TdxSkinStringProperty::StaticClass()))->SetValue(u"\u0416");
    TdxSkin loaded;
    LoadBytes(&loaded, SavedSkin(&skin));
    EXPECT_EQ(loaded.Name(), u"Caf\u00E9 ?") << "the ANSI page keeps e-acute and loses the Cyrillic letter";
    EXPECT_EQ(loaded.Details()->Notes(), u"Caf\u00E9 \u0416");
    EXPECT_EQ(static_cast<TdxSkinWideStringProperty*>(loaded.GetPropertyByName(u"W"))->Value(), u"\u0416");
    EXPECT_EQ(static_cast<TdxSkinStringProperty*>(loaded.GetPropertyByName(u"S"))->Value(), u"?");
}

TEST(SkinContainer, ListsItsSkinsAndLoadsOneByName) {
    TMemoryStream stream;
    std::vector<std::unique_ptr<TdxSkin>> skins;
    {
        // The block ends the writer before its stream is read. The skins outlive it for the
        // comparisons below.
        TdxSkinBinaryWriter writer(&stream);
        for (const Char* name : {u"Harbour", u"Lagoon", u"Reef"}) {
            skins.emplace_back(MakeSkinTestSkin(name));
            writer.AddSkin(skins.back().get());
        }
    }
    EXPECT_EQ(stream.Position(), stream.Size()) << "the writer leaves the stream at the end of its data";
    stream.SetPosition(0);
    TdxSkinBinaryReader reader(&stream);
    ASSERT_EQ(reader.Count(), 3);
    EXPECT_EQ(reader.SkinDetails(1)->Name(), u"Lagoon");
    EXPECT_EQ(reader.SkinDetails(2)->DisplayName(), u"Reef (test)");
    // Names are matched without regard to case, here and in LoadSkin; an unknown one gives -1.
    EXPECT_EQ(reader.IndexOf(u"REEF"), 2);
    EXPECT_EQ(reader.IndexOf(u"Atoll"), -1);

    TdxSkin loaded;
    EXPECT_TRUE(reader.LoadSkin(&loaded, u"lagoon"));
    EXPECT_TRUE(SkinsEqual(&loaded, skins[1].get()));
    EXPECT_TRUE(reader.LoadSkin(&loaded, u""));
    EXPECT_EQ(loaded.Name(), u"Harbour") << "an empty name is the first skin";
    // An unknown name, index 3, which is one past the end, and -1 return false and do not throw.
    // The skin keeps what the last good load gave it.
    EXPECT_FALSE(reader.LoadSkin(&loaded, u"Atoll"));
    EXPECT_FALSE(reader.LoadSkin(&loaded, 3));
    EXPECT_FALSE(reader.LoadSkin(&loaded, -1));
    EXPECT_EQ(loaded.Name(), u"Harbour") << "nothing loaded";

    // The skin's own container routines.
    TMemoryStream single;
    skins[2]->SaveToBinaryStream(&single);
    single.SetPosition(0);
    TdxSkin fromBinary;
    fromBinary.LoadFromBinaryStream(&single);
    EXPECT_TRUE(SkinsEqual(&fromBinary, skins[2].get()));
}

// A container can be listed without GDI+ but not loaded. LoadSkin says so by returning false,
// while LoadFromBinaryStream just returns; both leave the skin alone.
TEST(SkinContainer, WithoutGdiPlusNothingLoadsAndLoadSkinSaysSo) {
    TdxSkin iconless(u"Iconless");
    iconless.AddColor(u"C", clRed);
    TMemoryStream stream;
    iconless.SaveToBinaryStream(&stream);
    TdxSkin skin(u"Kept");
    {
        // GDI+ bound again with one of its names missing, so it is not available.
        dxGDIPlusAPIFinalization();
        TModuleExportScope scope;
        // The name has to be hidden before the initialisation below, which is what looks the names
        // up.
        scope.Hide(u"gdiplus", "GdipEmfToWmfBits");
        dxGDIPlusAPIInitialization();
        ASSERT_FALSE(CheckGdiPlusLoaded());
        // A reader starts at the stream's position, so the stream goes back to 0 before each use.
        stream.SetPosition(0);
        TdxSkinBinaryReader reader(&stream);
        EXPECT_EQ(reader.Count(), 1);
        EXPECT_FALSE(reader.LoadSkin(&skin, 0));
        stream.SetPosition(0);
        skin.LoadFromBinaryStream(&stream);
        // The partial binding is dropped while the name is still hidden, and GDI+ is bound again
        // after the block, when scope has given the name back. Without this the later load here
        // would fail too.
        dxGDIPlusAPIFinalization();
    }
    dxGDIPlusAPIInitialization();
    ASSERT_TRUE(CheckGdiPlusLoaded());
    EXPECT_EQ(skin.Name(), u"Kept");
    EXPECT_EQ(skin.ColorCount(), 0);
    stream.SetPosition(0);
    EXPECT_TRUE(TdxSkinBinaryReader(&stream).LoadSkin(&skin, 0));
    EXPECT_EQ(skin.Name(), u"Iconless");
}

TEST(SkinContainer, APlainSkinStreamReadsAsOneSkin) {
    std::unique_ptr<TdxSkin> skin(MakeSkinTestSkin(u"Solo"));
    TBytes saved = SavedSkin(skin.get());
    // Behind some other data: the reader starts where the stream stands.
    TBytes prefixed = {1, 2, 3};
    prefixed.insert(prefixed.end(), saved.begin(), saved.end());
    TBytesStream stream(prefixed);
    stream.SetPosition(3);
    TdxSkinBinaryReader reader(&stream);
    ASSERT_EQ(reader.Count(), 1);
    EXPECT_EQ(reader.SkinDetails(0)->Name(), u"Solo");
    TdxSkin loaded;
    EXPECT_TRUE(reader.LoadSkin(&loaded, 0));
    EXPECT_TRUE(SkinsEqual(&loaded, skin.get()));

    // These are 19 bytes, one more than a header takes, so it is the signature that fails and not
    // the length. The reader then lists nothing and does not throw.
    TBytesStream noise(TBytes{'n', 'o', 't', ' ', 'a', ' ', 's', 'k', 'i', 'n', ' ', 'a', 't', ' ', 'a', 'l', 'l', '!', '!'});
    EXPECT_EQ(TdxSkinBinaryReader(&noise).Count(), 0);
}

TEST(SkinStream, FilesResourcesAndImageFiles) {
    // mkdtemp writes the chosen name over the six X, so this has to be an array that can be
    // changed.
    char pattern[] = "/tmp/qv-skins-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const String dir = Utf8ToString(pattern);
    std::unique_ptr<TdxSkin> skin(MakeSkinTestSkin(u"Filed"));

    skin->SaveToFile(dir + u"/plain.skin");
    skin->SaveToBinaryFile(dir + u"/container.skins");
    TdxSkin fromFile, fromBinaryFile;
    fromFile.LoadFromFile(dir + u"/plain.skin");
    fromBinaryFile.LoadFromBinaryFile(dir + u"/container.skins");
    EXPECT_TRUE(SkinsEqual(&fromFile, skin.get()));
    EXPECT_TRUE(SkinsEqual(&fromBinaryFile, skin.get()));

    // A program's skin resource is named after the skin.
    RegisterResource(u"Filed", u"DXSKINS", SavedSkin(skin.get()));
    // With true as the last argument the constructor loads the resource named like the skin; a
    // missing one throws, as the line after next shows.
    TdxSkin fromResource(u"Filed", 0, true);
    EXPECT_TRUE(SkinsEqual(&fromResource, skin.get()));
    EXPECT_THROW(TdxSkin(u"NoSuchSkin", 0, true), EResNotFound);

    // Images are written as PNG files, the extension made ".png"; an empty one writes nothing.
    TdxSkinElement* button = skin->GetGroupByName(u"Common")->GetElementByName(u"Button");
    button->Image()->SaveToFile(dir + u"/button.bmp");
    EXPECT_TRUE(FileExists(dir + u"/button.png"));
    EXPECT_FALSE(FileExists(dir + u"/button.bmp"));
    // This element's image is empty in the test skin, so it serves as the case that writes no file
    // and then as the target for SetName.
    TdxSkinElement* header = skin->GetGroupByName(u"Grid")->GetElementByName(u"Header");
    header->Image()->SaveToFile(dir + u"/header.png");
    EXPECT_FALSE(FileExists(dir + u"/header.png"));
    // SetName with a path loads that file. Name does not return the path afterwards but a name
    // made from the element.
    header->Image()->SetName(dir + u"/button.png");
    EXPECT_EQ(header->Image()->SourceName(), dir + u"/button.png") << "loading a file records it as the source";
    EXPECT_EQ(header->Image()->Name(), u"Header_Image.png");
    EXPECT_TRUE(header->Image()->Texture()->Compare(button->Image()->Texture()));
    std::filesystem::remove_all(pattern);
}

// ---- Damaged input

enum TDamageOutcome { doReadError, doClassNotFound, doGdiPlusError, doLoads };

const char* OutcomeName(TDamageOutcome AOutcome) {
    switch (AOutcome) {
        case doReadError: return "read error";
        case doClassNotFound: return "class not found";
        case doGdiPlusError: return "image error";
        default: return "loads";
    }
}

// An exception of another type passes through and fails the test.
TDamageOutcome LoadOutcome(TdxSkin* ASkin, const TBytes& ABytes) {
    try {
        LoadBytes(ASkin, ABytes);
        return doLoads;
    } catch (const EReadError&) {
        return doReadError;
    } catch (const EClassNotFound&) {
        return doClassNotFound;
    } catch (const EdxGdipException&) {
        return doGdiPlusError;
    }
}

TEST(SkinStreamDamage, DamagedFieldsFailTheLoadAndLeaveTheSkinAsItWas) {
    TBytes png = PngOf(MakeSkinTestTexture(4, 4, {0xFF808080}));
    // Writes the header and empty details. What a case adds next is the number of colours, then of
    // properties, then of groups.
    auto start = [](TSkinBytes& b) { b.Header(1.1).Details("D"); };
    struct Case {
        const char* what;
        std::function<void(TSkinBytes&)> build;
        TDamageOutcome outcome;
    };
    // Lengths and counts come from the stream, so a huge one has to end as a read error.
    // 0x40000000 characters of notes are 0x80000000 bytes, more than a signed 32-bit number holds.
    // Negative counts, INT32_MIN included, read as empty. A class that is unknown, or registered
    // but no property, gives EClassNotFound.
    const Case cases[] = {
        {"name longer than the stream", [](TSkinBytes& b) { b.Header(1.1).Int(0x7FFFFFFF); }, doReadError},
        {"notes of two giga-characters", [](TSkinBytes& b) { b.Header(1.1).Str("D").Str("").Str("").Int(0x40000000); },
         doReadError},
        {"icon of a huge size", [](TSkinBytes& b) { b.Header(1.1).Str("D").Str("").Str("").Int(0).Int(0x7FFFFFF0); },
         doReadError},
        {"huge colour count", [&](TSkinBytes& b) { start(b); b.Int(0x10000000); }, doReadError},
        {"huge group count", [&](TSkinBytes& b) { start(b); b.Int(0).Int(0).Int(0x7FFFFFFF).Str("G"); }, doReadError},
        {"huge element count",
         [&](TSkinBytes& b) { start(b); b.Int(0).Int(0).Int(1).Str("G").Int(1000000).Str("E").Element(); }, doReadError},
        {"negative counts are empty lists", [&](TSkinBytes& b) { start(b); b.Int(-1).Int(-7).Int(INT32_MIN); }, doLoads},
        {"negative name length is an empty name", [](TSkinBytes& b) { b.Header(1.1).Int(-3).Str("").Str("").Int(-1).Int(-1).Int(0).Int(0).Int(0).Int(0); },
         doLoads},
        {"unknown property class", [&](TSkinBytes& b) { start(b); b.Int(1).Str("TdxSkinNoSuchProperty").Str("P"); }, doClassNotFound},
        {"a registered class that is no property",
         [&](TSkinBytes& b) { start(b); b.Int(0).Int(1).Str("TdxSkinElement").Str("P").Int(0); }, doClassNotFound},
        {"a property without its value", [&](TSkinBytes& b) { start(b); b.Int(1).Str("TdxSkinColor").Str("C"); }, doReadError},
        {"texture that is no PNG",
         [&](TSkinBytes& b) {
             start(b);
             b.Int(0).Int(0).Int(1).Str("G").Int(1).Str("E").Element({'b', 'r', 'o', 'k', 'e', 'n', ' ', 'p', 'n', 'g'}).Int(0);
         },
         doGdiPlusError},
        {"texture cut short",
         [&](TSkinBytes& b) {
             // The block's length matches its 40 bytes, so the stream is in order and the decoder
             // is what fails.
             start(b);
             b.Int(0).Int(0).Int(1).Str("G").Int(1).Str("E").Element(TBytes(png.begin(), png.begin() + 40)).Int(0);
         },
         doGdiPlusError},
        {"well-formed", [&](TSkinBytes& b) { start(b); b.Int(0).Int(0).Int(1).Str("G").Int(1).Str("E").Element(png).Int(0); },
         doLoads},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TSkinBytes b;
        c.build(b);
        // Each case gets a new skin, since a load that succeeds replaces the contents.
        std::unique_ptr<TdxSkin> skin(MakeSkinTestSkin());
        std::unique_ptr<TdxSkin> before(skin->Clone());
        TDamageOutcome outcome = LoadOutcome(skin.get(), b.bytes);
        EXPECT_STREQ(OutcomeName(outcome), OutcomeName(c.outcome));
        if (outcome != doLoads) { EXPECT_TRUE(SkinsEqual(skin.get(), before.get())) << "a failed load changes nothing"; }
    }
}

// Geometry that drawing could not add up is refused at load, before anything changes; the
// largest values allowed still load and draw.
TEST(SkinStreamDamage, ExtremeElementGeometryIsRefusedAtLoad) {
    // Two margins of 0x7FFF add up to 65534, far inside 32 bits, while adding to INT32_MAX or
    // negating INT32_MIN would overflow.
    const Integer huge = INT32_MIN, large = 0x7FFF;
    struct Case {
        const char* what;
        TSkinGeometry geometry;
        TDamageOutcome outcome;
    };
    // The geometry fields are content offset, image margins, border width and minimum size. An
    // offset may be negative, as in the last case, but a margin of -1 is refused.
    const Case cases[] = {
        {"image margin of -2^31", {{}, {huge, 0, 0, 0}, 1, {}}, doReadError},
        {"image margin of 2^31 - 1", {{}, {0, 0, 0, INT32_MAX}, 1, {}}, doReadError},
        {"negative image margin", {{}, {0, -1, 0, 0}, 1, {}}, doReadError},
        {"border of -2^31", {{}, {}, huge, {}}, doReadError},
        {"border of 2^31 - 1", {{}, {}, INT32_MAX, {}}, doReadError},
        {"content offset of -2^31", {{huge, 0, 0, 0}, {}, 1, {}}, doReadError},
        {"minimum size of -2^31", {{}, {}, 1, {huge, 0}}, doReadError},
        {"the largest values", {{-large, large, -large, large}, {large, large, large, large}, large, {large, large}},
         doLoads},
    };
    TBytes png = PngOf(MakeSkinTestTexture(4, 4, {0xFF808080}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TSkinBytes b;
        b.Header(1.1).Details("D").Int(0).Int(0).Int(1).Str("G").Int(1).Str("E").Element(png, 1, c.geometry).Int(0);
        std::unique_ptr<TdxSkin> skin(MakeSkinTestSkin());
        std::unique_ptr<TdxSkin> before(skin->Clone());
        TDamageOutcome outcome = LoadOutcome(skin.get(), b.bytes);
        EXPECT_STREQ(OutcomeName(outcome), OutcomeName(c.outcome));
        if (outcome != doLoads) {
            EXPECT_TRUE(SkinsEqual(skin.get(), before.get())) << "a refused load changes nothing";
            continue;
        }
        TdxSkinElement* element = skin->GetGroupByName(u"G")->GetElementByName(u"E");
        ASSERT_NE(element, nullptr);
        TcxBitmap32 canvas(64, 32, true);
        // No pixel is checked: with margins far larger than 64 x 32 the drawing just has to come
        // to an end without an error.
        element->Draw(canvas.Canvas()->Handle(), TRect{0, 0, 64, 32});
    }
}

TEST(SkinStreamDamage, EveryTruncationIsAReadErrorOrAnInvalidHeader) {
    std::unique_ptr<TdxSkin> source(MakeSkinTestSkin());
    TBytes saved = SavedSkin(source.get());
    std::unique_ptr<TdxSkin> skin(MakeSkinTestSkin(u"Kept"));
    std::unique_ptr<TdxSkin> before(skin->Clone());
    // One skin serves for all lengths, so a change left by a failed load would show in the
    // comparison at the end. Image errors are not caught here: a cut inside a picture has to be
    // noticed as missing bytes, before decoding.
    for (std::size_t length = 0; length < saved.size(); ++length) {
        TBytes cut(saved.begin(), saved.begin() + std::ptrdiff_t(length));
        try {
            LoadBytes(skin.get(), cut);
            ADD_FAILURE() << "a stream cut at " << length << " loaded";
        } catch (const EReadError&) {
            EXPECT_GE(length, 18u);
        } catch (const EdxSkin&) {
            EXPECT_LT(length, 18u) << "only a cut header is an invalid format";
        }
    }
    EXPECT_TRUE(SkinsEqual(skin.get(), before.get()));
}

TEST(SkinStreamDamage, DamagedContainerEntriesFallBackToAPlainSkinAtTheStart) {
    std::unique_ptr<TdxSkin> skin(MakeSkinTestSkin(u"Entry"));
    TMemoryStream good;
    { TdxSkinBinaryWriter writer(&good); writer.AddSkin(skin.get()); }
    TBytes bytes = BytesOf(good);
    // The container's header takes 18 bytes and the count 4, so the first entry's size is at 22
    // and its skin stream at 26.
    const Integer sizeAt = 18 + 4;
    struct Case {
        const char* what;
        std::function<void(TBytes&)> damage;
    };
    // Numbers are stored low byte first, so 0x10 in the fourth byte adds 0x10000000 to a small
    // one. The last case changes byte 5 of the entry, the second letter of its signature.
    const Case cases[] = {
        {"size 0", [&](TBytes& b) { std::memset(&b[sizeAt], 0, 4); }},
        {"size -1", [&](TBytes& b) { std::memset(&b[sizeAt], 0xFF, 4); }},
        {"size past the end", [&](TBytes& b) { b[sizeAt + 3] = 0x10; }},
        {"count past the end", [&](TBytes& b) { b[18 + 3] = 0x10; }},
        {"entry without a header", [&](TBytes& b) { b[sizeAt + 4 + 5] = 'X'; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TBytes damaged = bytes;
        c.damage(damaged);
        TBytesStream stream(damaged);
        // Read as a plain skin, a container's count and sizes make no sense as details.
        EXPECT_THROW(TdxSkinBinaryReader reader(&stream), EReadError);
    }
}

}  // namespace
