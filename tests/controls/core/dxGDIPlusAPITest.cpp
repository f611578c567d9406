/*
 * Checks how GDI+ is bound, started and shut down by placing logging and counting functions in
 * front of the real module's exports, to which they pass the calls on. The fixture drops the live
 * binding and registers these fakes, each of its tests binds again, and TearDown returns to the
 * real module so that later tests find GDI+ running. The remaining tests cover error statuses,
 * colours and image encoders.
 */
#include "controls/core/dxGDIPlusAPI.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the fakes put in front of the real module saw.
std::vector<std::string> gdiPlusCalls;
int allocations = 0, releases = 0;

// Filled in by LoggingStartup, so it is null until GDI+ has been started through the fake.
NotificationUnhookProc realUnhook = nullptr;
void LoggingUnhook(ULONG_PTR token) {
    gdiPlusCalls.push_back("unhook");
    realUnhook(token);
}
GpStatus LoggingStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
    gdiPlusCalls.push_back(input->SuppressBackgroundThread ? "startup without thread" : "startup");
    GpStatus status = GdiplusStartup(token, input, output);
    // The real start-up has to fill the output first; then its unhook function is saved and
    // replaced by the logging one. The output record must exist, as GDI+ itself demands when the
    // background thread is suppressed.
    realUnhook = output->NotificationUnhook;
    output->NotificationUnhook = &LoggingUnhook;
    return status;
}
void LoggingShutdown(ULONG_PTR token) {
    gdiPlusCalls.push_back("shutdown");
    GdiplusShutdown(token);
}
void* CountingAlloc(std::size_t size) {
    ++allocations;
    return GdipAlloc(size);
}
void CountingFree(void* pointer) {
    ++releases;
    GdipFree(pointer);
}

// Binds GDI+ again with some names replaced or hidden, and binds the real module at the end.
class GdiPlusBindingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        gdiPlusCalls.clear();
        allocations = releases = 0;
        dxGDIPlusAPIFinalization();  // shuts the binding of the core units down
        scope_ = std::make_unique<TModuleExportScope>();
        scope_->RegisterFunction(u"gdiplus", "GdiplusStartup", &LoggingStartup);
        scope_->RegisterFunction(u"gdiplus", "GdiplusShutdown", &LoggingShutdown);
        scope_->RegisterFunction(u"gdiplus", "GdipAlloc", &CountingAlloc);
        scope_->RegisterFunction(u"gdiplus", "GdipFree", &CountingFree);
    }
    void TearDown() override {
        // The shut-down runs while the fakes are still registered. Only when they are gone does a
        // new binding find the real functions.
        dxGDIPlusAPIFinalization();
        scope_.reset();
        dxGDIPlusAPIInitialization();
        // Initialisation alone does not start GDI+; this call does, and leaves it running for
        // later tests.
        EXPECT_TRUE(CheckGdiPlusLoaded());
    }
    std::unique_ptr<TModuleExportScope> scope_;
};

TEST_F(GdiPlusBindingFixture, BindsEveryNameStartsOnceAndStopsInOrder) {
    dxGDIPlusAPIInitialization();
    // The first CheckGdiPlusLoaded starts GDI+ and the second finds it running, hence a single
    // entry in the log.
    EXPECT_FALSE(dxGpIsAvailable());
    ASSERT_TRUE(CheckGdiPlusLoaded());
    EXPECT_TRUE(CheckGdiPlusLoaded());
    for (int i = 0; i < GdiPlusFunctionCount; ++i) EXPECT_NE(dxGpBoundEntry(i), nullptr) << GdiPlusFunctionNames[i];
    EXPECT_EQ(gdiPlusCalls, std::vector<std::string>{"startup without thread"});
    dxGDIPlusAPIFinalization();
    // The unhook call has to come before the shutdown.
    EXPECT_EQ(gdiPlusCalls, (std::vector<std::string>{"startup without thread", "unhook", "shutdown"}));
    EXPECT_FALSE(dxGpIsAvailable());
    EXPECT_EQ(dxGpModule(), nullptr);
}

TEST_F(GdiPlusBindingFixture, ALateNameMissingKeepsGdiPlusFromStarting) {
    // One missing function is enough to give up: start-up is not called and even the last entry
    // stays unbound.
    scope_->Hide(u"gdiplus", "GdipEmfToWmfBits");
    dxGDIPlusAPIInitialization();
    EXPECT_FALSE(CheckGdiPlusLoaded());
    EXPECT_FALSE(dxGpIsAvailable());
    EXPECT_TRUE(gdiPlusCalls.empty());
    EXPECT_EQ(dxGpBoundEntry(GdiPlusFunctionCount - 1), nullptr);
    dxGDIPlusAPIFinalization();
    EXPECT_TRUE(gdiPlusCalls.empty());  // never started, so never shut down
}

TEST_F(GdiPlusBindingFixture, WrappersGoBackToTheAllocatorTheyCameFrom) {
    dxGDIPlusAPIInitialization();
    auto before = std::make_unique<TdxGpBase>();  // made while unavailable
    EXPECT_FALSE(before->GdiPlusAllocated());
    ASSERT_TRUE(CheckGdiPlusLoaded());
    auto during = std::make_unique<TdxGpBase>();
    EXPECT_TRUE(during->GdiPlusAllocated());
    EXPECT_EQ(allocations, 1);
    // This wrapper was made without GdipAlloc, so it must not go to GdipFree, although GDI+ has
    // become available since. The count stays at zero.
    before.reset();
    EXPECT_EQ(releases, 0);
    during.reset();
    EXPECT_EQ(releases, 1);
    TdxGpBase onTheStack;  // not made by the class's allocation
    EXPECT_FALSE(onTheStack.GdiPlusAllocated());
}

TEST(GdiPlusBinding, StatusesBecomeExceptionsWithTheirCode) {
    EXPECT_NO_THROW(CheckGpStatus(Ok));
    try {
        CheckGpStatus(InvalidParameter);
        FAIL();
    } catch (const EdxGdipException& e) {
        EXPECT_EQ(e.Message(), u"Invalid operation in GDI+ (Code: 2)");
        EXPECT_EQ(e.Status(), InvalidParameter);
    }
    EXPECT_THROW(CheckGpStatus(GdiplusNotInitialized), EdxException);
}

TEST(GdiPlusBinding, ColoursBecomeArgb) {
    struct TCase {
        TColor color;
        Byte alpha;
        ARGB expected;
    };
    // TColor has red in its lowest byte, ARGB in its third: 0x00332211 with alpha 0x80 becomes
    // 0x80112233. clNone gives zero even with full alpha.
    for (const TCase& c : {TCase{clRed, 255, 0xFFFF0000}, TCase{clNone, 255, 0}, TCase{TColor(0x00332211), 0x80, 0x80112233},
                           TCase{clBlack, 0, 0x00000000}, TCase{clWindow, 255, 0xFFFFFFFF}}) {
        EXPECT_EQ(ColorToGpColor(c.color, c.alpha), c.expected) << std::hex << c.color;
    }
}

TEST(GdiPlusBinding, EncodersAreFoundByMimeType) {
    ASSERT_TRUE(CheckGdiPlusLoaded());
    EnsureImageEncoders();
    EXPECT_EQ(PNGCodec, EncoderPNG);
    EXPECT_EQ(BMPCodec, EncoderBMP);
    EXPECT_EQ(JPEGCodec, EncoderJPEG);
    EXPECT_EQ(TIFFCodec, EncoderTIFF);
    EXPECT_EQ(GIFCodec, EncoderGIF);
    CLSID clsid;
    // The MIME type is matched in any case; an unknown one gives a status, not an exception.
    EXPECT_EQ(GetEncoderClsid(u"IMAGE/PNG", clsid), Ok);
    EXPECT_EQ(clsid, EncoderPNG);
    EXPECT_EQ(GetEncoderClsid(u"image/webp", clsid), GenericError);
    // The right and bottom edges are exclusive: 7 - 2 = 5 wide and 5 - 3 = 2 high.
    GpBitmap* bitmap = CreateGpBitmapForRect(Rect(2, 3, 7, 5));
    REAL width = 0, height = 0;
    dxGp().GdipGetImageDimension(bitmap, &width, &height);
    EXPECT_EQ(width, 5);
    EXPECT_EQ(height, 2);
    // The bitmap is a bare GDI+ object, which the caller has to dispose of.
    dxGp().GdipDisposeImage(bitmap);
    EXPECT_THROW(CreateGpBitmap(0, 4), EdxGdipException);
}

}  // namespace
