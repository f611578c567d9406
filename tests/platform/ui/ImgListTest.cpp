/*
 * Fills image lists with cells of flat colour and identifies each image afterwards by the colour
 * it draws. Cells builds the strips and ColourOf draws one image and reads its centre pixel, so
 * order and content are checked through real drawing. Change notices are counted by handlers, both
 * singly and inside update brackets, including a handler that throws. The remaining tests cover
 * masks, streams, bitmap resources and dragging, with failures either raised as exceptions or
 * returned as false or -1.
 */
#include "platform/ui/ImgList.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/win/SysColors.h"
#include "platform/win/Windows.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A bitmap of width × height cells side by side, cell k filled with colours[k].
std::unique_ptr<TBitmap> Cells(Integer cell, std::initializer_list<TColor> colours, Integer height = -1) {
    // A negative height asks for square cells: three colours with cell 16 give a 48 by 16 strip.
    auto b = std::make_unique<TBitmap>();
    b->SetSize(cell * static_cast<Integer>(colours.size()), height < 0 ? cell : height);
    Integer k = 0;
    for (TColor c : colours) {
        b->Canvas()->Brush()->SetColor(c);
        // FillRect leaves out the right and bottom edges, so cell k ends where cell k + 1 begins
        // without overlap.
        b->Canvas()->FillRect(Rect(k * cell, 0, (k + 1) * cell, b->Height()));
        ++k;
    }
    return b;
}

// The colour image i draws on white.
TColor ColourOf(TCustomImageList& list, Integer i, bool enabled = true) {
    TBitmap target;
    // One pixel larger each way than an image, which leaves room for the shifted highlight of
    // disabled drawing.
    target.SetSize(list.Width() + 1, list.Height() + 1);
    target.Canvas()->Brush()->SetColor(clWhite);
    target.Canvas()->FillRect(Rect(0, 0, target.Width(), target.Height()));
    list.Draw(target.Canvas(), 0, 0, i, enabled);
    // If nothing was drawn here the result is white, a colour that no test passing through this
    // helper puts in a cell.
    return target.Canvas()->Pixels(list.Width() / 2, list.Height() / 2);
}

// Opens the stream procedures to the tests.
class TStreamedImageList : public TImageList {
public:
    using TImageList::TImageList;
    using TCustomImageList::ReadData;
    using TCustomImageList::WriteData;
};

TEST(ImgListTest, ChangeLinksHearOfChangesUntilEitherSideIsFreed) {
    auto list = std::make_unique<TImageList>(nullptr);
    int heard = 0, own = 0;
    TChangeLink link;
    link.SetOnChange([&](TObject* sender) {
        EXPECT_EQ(list.get(), sender);
        ++heard;
    });
    list->SetOnChange([&](TObject*) { ++own; });
    list->RegisterChanges(&link);
    EXPECT_EQ(list.get(), link.Sender());
    // The strip is a temporary that dies at the end of the statement, so the list must take its
    // own copy of the pixels.
    list->Add(Cells(16, {clRed}).get(), nullptr);
    EXPECT_EQ(1, heard);
    EXPECT_EQ(1, own);

    // Changes inside an update bracket are told once at its end.
    list->BeginUpdate();
    list->Add(Cells(16, {clRed}).get(), nullptr);
    list->Add(Cells(16, {clRed}).get(), nullptr);
    EXPECT_EQ(1, heard);
    list->EndUpdate();
    EXPECT_EQ(2, heard);

    {
        TChangeLink shortLived;
        // If this link stayed registered after its block, the Delete below would notify a
        // destroyed object.
        list->RegisterChanges(&shortLived);
    }  // unregisters itself
    list->Delete(0);
    EXPECT_EQ(3, heard);

    // The link was declared after the list and would normally be destroyed first; freeing the list
    // here tests the opposite order, in which the list has to clear the link's Sender.
    list.reset();
    EXPECT_EQ(nullptr, link.Sender());  // the link outlives the list safely
}

TEST(ImgListTest, AddInsertMoveAndDeleteKeepImagesInOrder) {
    TImageList list(nullptr);
    // Add returns the index of the first new image and cuts the strip by the list's cell width: 48
    // pixels make three images of 16.
    EXPECT_EQ(0, list.Add(Cells(16, {clRed, clLime, clBlue}).get(), nullptr));
    EXPECT_EQ(3, list.Count());
    // A bitmap smaller than the cell is refused.
    EXPECT_THROW(list.Add(Cells(8, {clRed}).get(), nullptr), EInvalidOperation);

    // Inserting a strip of two at 1 puts both there, in order.
    list.Insert(1, Cells(16, {clYellow, clAqua}).get(), nullptr);
    const TColor afterInsert[] = {clRed, clYellow, clAqua, clLime, clBlue};
    for (Integer i = 0; i < 5; ++i) EXPECT_EQ(afterInsert[i], ColourOf(list, i)) << i;
    list.Insert(5, Cells(16, {clBlack}).get(), nullptr);  // Count appends
    EXPECT_EQ(clBlack, ColourOf(list, 5));
    // There are six images now, so 6 would still append and 7 is the first index refused.
    EXPECT_THROW(list.Insert(7, Cells(16, {clBlack}).get(), nullptr), EInvalidOperation);

    // The image ends up at index 3 itself; yellow, aqua and lime each move down by one to fill the
    // gap.
    list.Move(0, 3);
    const TColor afterMove[] = {clYellow, clAqua, clLime, clRed, clBlue, clBlack};
    for (Integer i = 0; i < 6; ++i) EXPECT_EQ(afterMove[i], ColourOf(list, i)) << i;

    // clNone means no mask colour, so the whole cell is opaque.
    list.ReplaceMasked(2, Cells(16, {clFuchsia}).get(), clNone);
    EXPECT_EQ(clFuchsia, ColourOf(list, 2));
    // Unlike Insert, Delete and Move need an existing image: with six of them the last valid index
    // is 5.
    EXPECT_THROW(list.Delete(6), EInvalidOperation);
    EXPECT_THROW(list.Move(0, 6), EInvalidOperation);
    list.Delete(0);
    EXPECT_EQ(5, list.Count());
    list.Clear();
    EXPECT_EQ(0, list.Count());
}

// Each step's changes are told once, as its update ends; an application's handler that
// refuses there reaches the caller and the list is unlocked, so the next change is told.
TEST(ImgListTest, AHandlerRaisingAsAStepsChangesAreToldReachesTheCallerAndLaterChangesAreTold) {
    TImageList source(nullptr);
    source.Add(Cells(16, {clRed, clBlue, clNavy}).get(), nullptr);
    TIcon noIcon;
    TImageList list(nullptr);
    // Done before the handler is installed, so these images are not counted.
    list.Add(Cells(16, {clLime, clLime}).get(), nullptr);
    bool armed = false;
    int told = 0;
    list.SetOnChange([&](TObject*) {
        ++told;
        if (!armed) return;
        // Disarmed before throwing, so the handler refuses once and the Delete that follows can be
        // counted normally.
        armed = false;
        throw Exception(u"refused by the application");
    });
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // The steps work on the same list in turn and do not start from a fresh one.
    const Step steps[] = {
        {"assign", [&] { list.Assign(&source); }},
        {"add images", [&] { list.AddImages(&source); }},
        {"insert", [&] { list.Insert(0, Cells(16, {clYellow}).get(), nullptr); }},
        {"insert masked", [&] { list.InsertMasked(0, Cells(16, {clYellow}).get(), clNone); }},
        {"replace masked", [&] { list.ReplaceMasked(0, Cells(16, {clAqua}).get(), clNone); }},
        {"replace by an empty icon", [&] { list.ReplaceIcon(0, &noIcon); }},
    };
    for (const Step& s : steps) {
        armed = true;
        told = 0;
        EXPECT_THROW(s.run(), Exception) << s.name;
        EXPECT_EQ(told, 1) << s.name;
        // With at least two images, the Delete below still leaves image 0 for a later step to
        // replace.
        ASSERT_GT(list.Count(), 1) << s.name;
        list.Delete(list.Count() - 1);
        // The second notice proves the update bracket was closed despite the exception; a list
        // left locked would keep told at 1.
        EXPECT_EQ(told, 2) << s.name;
    }
}

TEST(ImgListTest, MaskedAddAndDisabledDrawing) {
    TImageList list(nullptr);
    list.SetSize(4, 4);
    // A white square with a red centre; white is the mask colour.
    auto image = Cells(4, {clWhite});
    image->Canvas()->Brush()->SetColor(clRed);
    // Covers pixels 1 and 2 each way, as 3 is excluded, leaving a white border one pixel wide.
    image->Canvas()->FillRect(Rect(1, 1, 3, 3));
    list.AddMasked(image.get(), clWhite);

    TBitmap target;
    target.SetSize(6, 6);
    target.Canvas()->Brush()->SetColor(clLime);
    target.Canvas()->FillRect(Rect(0, 0, 6, 6));
    list.Draw(target.Canvas(), 0, 0, 0);
    // The white border is masked out, so the lime background shows through at the corner.
    EXPECT_EQ(clLime, target.Canvas()->Pixels(0, 0));
    EXPECT_EQ(clRed, target.Canvas()->Pixels(1, 1));

    // Disabled: the shape in the shadow colour, its highlight one pixel down and right.
    target.Canvas()->FillRect(Rect(0, 0, 6, 6));
    list.Draw(target.Canvas(), 0, 0, 0, false);
    // The shadow covers (1, 1) to (2, 2) and the highlight (2, 2) to (3, 3). They overlap at (2,
    // 2), so each is sampled at a pixel the other does not reach.
    EXPECT_EQ(static_cast<TColor>(GetSysColor(COLOR_BTNSHADOW)), target.Canvas()->Pixels(1, 1));
    EXPECT_EQ(static_cast<TColor>(GetSysColor(COLOR_BTNHIGHLIGHT)), target.Canvas()->Pixels(3, 3));
    EXPECT_EQ(clLime, target.Canvas()->Pixels(0, 0));
}

TEST(ImgListTest, AssignCopiesSettingsAndImages) {
    TImageList source(nullptr), copy(nullptr);
    source.SetSize(8, 8);
    source.SetBkColor(clYellow);
    source.SetDrawingStyle(dsTransparent);
    source.Add(Cells(8, {clRed, clBlue}).get(), nullptr);
    copy.Assign(&source);
    EXPECT_EQ(8, copy.Width());
    EXPECT_EQ(clYellow, copy.BkColor());
    EXPECT_EQ(dsTransparent, copy.DrawingStyle());
    ASSERT_EQ(2, copy.Count());
    EXPECT_EQ(clBlue, ColourOf(copy, 1));
    // The source has images 0 and 1 only; a bad index here returns -1 and does not raise.
    EXPECT_EQ(-1, copy.AddImage(&source, 2));
}

TEST(ImgListTest, StreamedDataComesBackAndGarbageRaises) {
    TStreamedImageList list(nullptr), back(nullptr);
    list.SetSize(8, 8);
    list.Add(Cells(8, {clRed, clLime}).get(), nullptr);
    TMemoryStream data;
    list.WriteData(&data);
    // Writing leaves the position at the end, so the stream is rewound before reading.
    data.SetPosition(0);
    back.ReadData(&data);
    EXPECT_EQ(2, back.Count());
    // The cell size travels with the data: back was never given one.
    EXPECT_EQ(8, back.Height());
    EXPECT_EQ(clLime, ColourOf(back, 1));

    TMemoryStream garbage;
    garbage.Write("not a list", 10);
    garbage.SetPosition(0);
    EXPECT_THROW(back.ReadData(&garbage), EReadError);
    // Reading must therefore find the data bad before it gives up the images it already holds.
    EXPECT_EQ(2, back.Count());  // unchanged
}

TEST(ImgListTest, BitmapResourcesLoadAsCellsOfTheGivenWidth) {
    auto strip = Cells(10, {clRed, clLime, clBlue});
    TMemoryStream file;
    strip->SaveToStream(&file);
    // A resource is the file without its 14-byte file header.
    const Byte* bytes = static_cast<const Byte*>(file.Memory());
    RegisterResource(u"IMGLISTSTRIP", RT_BITMAP, TBytes(bytes + 14, bytes + file.Size()));

    TImageList list(nullptr);
    // The width comes from the call, so the 30 pixel strip is cut into three images and the list
    // takes on cells 10 wide.
    ASSERT_TRUE(list.GetResource(rtBitmap, u"IMGLISTSTRIP", 10, {}, clNone));
    EXPECT_EQ(3, list.Count());
    EXPECT_EQ(10, list.Width());
    EXPECT_EQ(clBlue, ColourOf(list, 2));
    // Loading again appends to the three images already there, giving six.
    ASSERT_TRUE(list.ResourceLoad(rtBitmap, u"IMGLISTSTRIP", clNone));
    EXPECT_EQ(6, list.Count());
    EXPECT_FALSE(list.GetResource(rtBitmap, u"NOSUCHRESOURCE", 10, {}, clNone));
    EXPECT_EQ(6, list.Count());
}

TEST(ImgListTest, DraggingMovesTheDragImageWithThePointer) {
    TImageList list(nullptr);
    list.SetSize(8, 8);
    list.Add(Cells(8, {clRed, clBlue}).get(), nullptr);
    // The hot spot (4, 4) is the centre of the 8 by 8 image.
    ASSERT_TRUE(list.SetDragImage(1, 4, 4));
    // There is no image 2. The refused call must leave the earlier image and hot spot in force, as
    // the rectangle below shows.
    EXPECT_FALSE(list.SetDragImage(2, 0, 0));
    ASSERT_TRUE(list.BeginDrag(nullptr, 40, 30));
    EXPECT_TRUE(list.Dragging());
    HWND window = ImageList_DragWindow();
    ASSERT_NE(nullptr, window);
    TRect r;
    GetWindowRect(window, &r);
    // The pointer less the hot spot gives the corner: 40 - 4 = 36 and 30 - 4 = 26, with 8 more for
    // the far edges.
    EXPECT_EQ(Rect(36, 26, 44, 34), r);
    list.DragMove(50, 60);
    GetWindowRect(window, &r);
    EXPECT_EQ(Rect(46, 56, 54, 64), r);
    list.HideDragImage();
    // Hiding removes the window from view but does not end the drag, so EndDrag below still
    // succeeds.
    EXPECT_EQ(nullptr, ImageList_DragWindow());
    list.ShowDragImage();
    EXPECT_TRUE(list.EndDrag());
    EXPECT_FALSE(list.Dragging());
    EXPECT_FALSE(IsWindow(window));
    // With no drag in progress a second call reports false.
    EXPECT_FALSE(list.EndDrag());
}

}  // namespace
