// The popup window (placement against the work area, sizing to its children, closing on lost
// activation), the drag image that lets clicks through and the size frame's ring.

#include "ControlsTestSupport.h"

#include "platform/ui/ExtCtrls.h"

#include <memory>
#include <vector>

namespace {

// Opens popup windows, a drag image and a size frame over a test form and checks where they land,
// what they draw and how they react to injected clicks. The fixture makes a fresh popup for each
// of its tests; a test gives it an owner parent, owner bounds and a size, then either asks for the
// computed position or calls Popup and pumps messages before looking at the result. The drag image
// and size frame tests use the plain form fixture and keep their windows on the stack.
class cxPopupWindowTest : public TControlsFormTest {
protected:
    void SetUp() override {
        TControlsFormTest::SetUp();
        popup = std::make_unique<TcxPopupWindow>();
    }
    // The popup goes first because it still refers to the form as its owner parent, and the base
    // fixture's clean-up comes after.
    void TearDown() override {
        popup.reset();
        TControlsFormTest::TearDown();
    }
    std::unique_ptr<TcxPopupWindow> popup;
};

TEST_F(cxPopupWindowTest, PlacementAgainstTheWorkArea) {
    ASSERT_EQ(Screen->WorkAreaRect(), Rect(0, 0, 1920, 1050));
    // With the form at the origin, owner bounds given in its client coordinates equal screen
    // coordinates, so the table can be read as screen positions.
    form->SetBounds(0, 0, 1920, 1050);
    struct TCase {
        const char* what;
        TRect owner;
        TcxPopupDirection direction;
        TcxPopupAlignHorz horz;
        TcxPopupAlignVert vert;
        Integer width, height;
        TPoint expected;
    };
    // Below the owner, centring gives 500 + (300 - 200) / 2 = 550. With the owner's bottom at 1020
    // only 30 pixels are left below, so a height of 100 flips above to 1000 - 100 = 900. With the
    // owner from 10 to 1000 neither side fits; below has 50 against 10, so the popup stays at 1000
    // and may run past the area. Beside the owner the vertical position is clamped instead: 40 -
    // 100 = -60 becomes 0.
    const TCase cases[] = {
        {"below, left edges", Rect(500, 500, 800, 520), pdVertical, pahLeft, pavBottom, 200, 100, {500, 520}},
        {"below, right edges", Rect(500, 500, 800, 520), pdVertical, pahRight, pavBottom, 200, 100, {600, 520}},
        {"below, centred", Rect(500, 500, 800, 520), pdVertical, pahCenter, pavBottom, 200, 100, {550, 520}},
        {"above", Rect(500, 500, 800, 520), pdVertical, pahLeft, pavTop, 200, 100, {500, 400}},
        {"vertically centred", Rect(500, 500, 800, 520), pdVertical, pahLeft, pavCenter, 200, 100, {500, 460}},
        {"flips above with more room there", Rect(500, 1000, 800, 1020), pdVertical, pahLeft, pavBottom, 200, 100,
         {500, 900}},
        {"stays below, unclamped", Rect(500, 10, 800, 1000), pdVertical, pahLeft, pavBottom, 200, 100, {500, 1000}},
        {"flips below from the top", Rect(500, 50, 800, 70), pdVertical, pahLeft, pavTop, 200, 100, {500, 70}},
        {"wider than the area: left wins", Rect(500, 500, 800, 520), pdVertical, pahLeft, pavBottom, 2000, 100,
         {0, 520}},
        {"clamped at the right", Rect(1800, 500, 1900, 520), pdVertical, pahLeft, pavBottom, 200, 100, {1720, 520}},
        {"beside, on the left", Rect(500, 500, 800, 520), pdHorizontal, pahLeft, pavTop, 200, 100, {300, 500}},
        {"beside, on the right", Rect(500, 500, 800, 520), pdHorizontal, pahRight, pavBottom, 200, 100, {800, 420}},
        {"flips right from the left edge", Rect(50, 500, 150, 520), pdHorizontal, pahLeft, pavTop, 200, 100,
         {150, 500}},
        {"flips left from the right edge", Rect(1800, 500, 1900, 520), pdHorizontal, pahRight, pavTop, 200, 100,
         {1600, 500}},
        {"beside, centred, clamped both ways", Rect(1800, 1000, 1900, 1040), pdHorizontal, pahCenter, pavTop, 200,
         100, {1720, 950}},
        {"beside, clamped at the top", Rect(500, 20, 800, 40), pdHorizontal, pahLeft, pavBottom, 200, 100,
         {300, 0}},
    };
    popup->SetOwnerParent(form);
    for (const TCase& c : cases) {
        popup->SetOwnerBounds(c.owner);
        popup->SetDirection(c.direction);
        popup->SetAlignHorz(c.horz);
        popup->SetAlignVert(c.vert);
        // Only the size matters here; the position comes from PopupPosition, which is asked
        // without showing the popup.
        popup->SetBounds(0, 0, c.width, c.height);
        EXPECT_EQ(popup->PopupPosition(), c.expected) << c.what;
        EXPECT_EQ(popup->AlignHorz(), c.horz) << "the properties are not changed by a flip";
        EXPECT_EQ(popup->AlignVert(), c.vert);
    }
}

TEST_F(cxPopupWindowTest, TheFrameAndSpacingSurroundTheChildren) {
    popup->SetBorderStyle(pbs3D);
    // The 3D frame takes 2 pixels and the space another 2, so the child starts at 4 and the popup
    // measures 50 + 2 * 4 by 30 + 2 * 4.
    popup->SetBorderSpace(2);
    auto* child = new TPanel(popup.get());
    child->SetBounds(0, 0, 50, 30);
    child->SetParent(popup.get());
    popup->SetOwnerParent(form);
    popup->SetOwnerBounds(Rect(10, 10, 100, 30));
    popup->Popup();
    Pump();
    EXPECT_EQ(child->BoundsRect(), Rect(4, 4, 54, 34));
    EXPECT_EQ(popup->Width(), 58);
    EXPECT_EQ(popup->Height(), 38);
    EXPECT_EQ(popup->ClientBounds(), Rect(4, 4, 54, 34));
    EXPECT_EQ(popup->Left(), form->Left() + 10);
    EXPECT_EQ(popup->Top(), form->Top() + 30);
    // Changing the style takes the old inset of 4 off the child at once; the inset of the new
    // style isn't added at this point, hence the position 0, 0.
    popup->SetBorderStyle(pbsFlat);
    EXPECT_EQ(child->BoundsRect(), Rect(0, 0, 50, 30)) << "the children move back by the old offsets";
    popup->SetBorderSpace(2);
    EXPECT_EQ(child->BoundsRect(), Rect(0, 0, 50, 30)) << "an unchanged value moves nothing";
    popup->CloseUp();
}

TEST_F(cxPopupWindowTest, LosingTheActivationClosesThePopupWhileTheOwnerLooksActive) {
    ShowForm();
    std::vector<WPARAM> ncActivations;
    TWndMethod formProc = form->WindowProc();
    // Records the message and still hands it to the original procedure, without which the form
    // would stop working as a window. The lambda refers to locals of this test, so it has to be
    // removed before they go out of scope.
    form->SetWindowProc([&](TMessage& m) {
        if (m.Msg == WM_NCACTIVATE) ncActivations.push_back(m.WParam);
        formProc(m);
    });
    popup->SetOwnerParent(form);
    popup->SetOwnerBounds(Rect(10, 10, 100, 30));
    popup->SetBounds(0, 0, 100, 60);
    popup->Popup();
    Pump();
    ASSERT_TRUE(popup->Visible());
    EXPECT_EQ(GetActiveWindow(), popup->Handle());
    ASSERT_FALSE(ncActivations.empty());
    // Only the last message counts, since the form may first be told that it lost the activation.
    EXPECT_EQ(ncActivations.back(), static_cast<WPARAM>(TRUE)) << "the owner's caption stays active";

    // The popup covers (10, 30) to (110, 90) in the form's client area, so this point is on the
    // form and clear of the popup.
    InjectMouseButton(VK_LBUTTON, true, form->ClientToScreen({300, 250}));
    InjectMouseButton(VK_LBUTTON, false, form->ClientToScreen({300, 250}));
    Pump();
    EXPECT_FALSE(popup->Visible()) << "a click on another window closes it";

    popup->Popup();
    Pump();
    ASSERT_TRUE(popup->Visible());
    ncActivations.clear();
    DeactivateApplication();
    Pump();
    EXPECT_FALSE(popup->Visible()) << "so does deactivating the application";
    form->SetWindowProc(nullptr);
}

TEST_F(cxPopupWindowTest, PopupFramesAreDrawn) {
    struct TCase {
        TcxPopupBorderStyle style;
        Integer width;
    };
    // With no border space set, the left edge of the client area equals the frame width alone.
    for (const TCase& c : {TCase{pbsNone, 0}, TCase{pbsUltraFlat, 1}, TCase{pbsFlat, 1}, TCase{pbs3D, 2}}) {
        popup->SetBorderStyle(c.style);
        EXPECT_EQ(popup->ClientBounds().Left, c.width);
    }
    popup->SetBorderStyle(pbsUltraFlat);
    popup->SetFrameColor(clRed);
    popup->SetColor(clWhite);
    popup->SetOwnerParent(form);
    popup->SetBounds(0, 0, 40, 30);
    popup->Popup();
    Pump();
    HDC dc = GetDC(popup->Handle());
    EXPECT_EQ(GetPixel(dc, 0, 10), static_cast<COLORREF>(ColorToRGB(clRed)));
    // The last pixel of a 40 by 30 window, which shows that the frame reaches the right and bottom
    // edges.
    EXPECT_EQ(GetPixel(dc, 39, 29), static_cast<COLORREF>(ColorToRGB(clRed)));
    EXPECT_EQ(GetPixel(dc, 5, 5), static_cast<COLORREF>(ColorToRGB(clWhite)));
    ReleaseDC(popup->Handle(), dc);
    popup->CloseUp();
}

TEST_F(TControlsFormTest, ClicksPassThroughADragImage) {
    auto* target = Child<TcxControl>(form, Bounds(10, 10, 200, 150));
    int downs = 0;
    target->SetOnMouseDown([&](TObject*, TMouseButton, TShiftState, Integer, Integer) { ++downs; });
    ShowForm();
    TcxCustomDragImage image;
    EXPECT_TRUE(image.AlphaBlended());
    EXPECT_EQ(image.AlphaBlendValue(), 180);
    image.Init(Rect(0, 0, 80, 40), {10, 5});
    EXPECT_EQ(image.PositionOffset(), Point(10, 5));
    TPoint pointer = target->ClientToScreen({50, 50});
    image.MoveTo(pointer);
    image.SetVisible(true);
    Pump();
    EXPECT_TRUE(image.IsVisible());
    // The image is placed so that its offset point lies under the pointer: 10 left and 5 up, which
    // leaves 80 - 10 = 70 to the right and 40 - 5 = 35 below.
    EXPECT_EQ(image.BoundsRect(), Rect(pointer.X - 10, pointer.Y - 5, pointer.X + 70, pointer.Y + 35));
    // The pointer is inside the image's rectangle, so the click reaches the target only if the
    // image lets it through.
    InjectMouseButton(VK_LBUTTON, true, pointer);
    InjectMouseButton(VK_LBUTTON, false, pointer);
    Pump();
    EXPECT_EQ(downs, 1) << "the control under the image gets the click";
    image.SetVisible(false);
    EXPECT_FALSE(image.IsVisible());
}

TEST_F(TControlsFormTest, ASizeFrameIsARingUnlessTooSmallOrFilled) {
    ShowForm();
    TcxSizeFrame frame(4);
    frame.HandleNeeded();
    frame.DrawSizeFrame(Rect(100, 100, 200, 160));
    auto region = TcxRegion::CreateFromWindow(frame.Handle());
    // Region coordinates start at the window's corner, not the screen's. For 100 by 60 with a ring
    // of 4, the right side begins at 96 and the bottom at 56, so (3, 30) and (96, 56) are still
    // ring while (4, 4) is the first pixel inside.
    EXPECT_TRUE(region->PtInRegion(0, 0));
    EXPECT_TRUE(region->PtInRegion(3, 30));
    EXPECT_TRUE(region->PtInRegion(96, 56));
    EXPECT_FALSE(region->PtInRegion(4, 4)) << "the inside of the ring is cut out";
    EXPECT_FALSE(region->PtInRegion(50, 30));

    // The rectangle is 6 wide, but two sides of 4 need 8, so no ring fits and the earlier region
    // stays.
    frame.DrawSizeFrame(Rect(100, 100, 106, 120));
    auto small = TcxRegion::CreateFromWindow(frame.Handle());
    EXPECT_TRUE(small->IsEqual(region.get())) << "a frame too small for its ring keeps its shape";

    frame.SetFillSelection(true);
    frame.DrawSizeFrame(Rect(100, 100, 200, 160));
    auto filled = TcxRegion::CreateFromWindow(frame.Handle());
    EXPECT_TRUE(filled->PtInRegion(50, 30)) << "a filled selection covers the whole rectangle";
    EXPECT_EQ(filled->BoundsRect(), Rect(0, 0, 100, 60));
}

}  // namespace
