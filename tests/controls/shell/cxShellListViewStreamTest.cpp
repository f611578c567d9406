// The shell list view in a form stream: its published settings, the settings objects it owns
// and its events, read back into another form of the class.

#include "controls/shell/cxShellListView.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Filer.h"
#include "platform/ui/Forms.h"

#include <gtest/gtest.h>

namespace {

// Writes a form holding a shell list view to a memory stream and reads it into a second form of
// the same class, then compares the two lists. The form's constructor makes the list, and its
// empty handlers are registered by name so that a stream can refer to them. One test covers plain
// settings and the settings objects, the other the events. Both go through StreamInto, which needs
// two separate forms so that a value found in the second can only have come from the stream or its
// own defaults.
class TFilesForm : public TForm {
    QV_CLASS(TFilesForm, TForm)
    explicit TFilesForm(TComponent* AOwner) : TForm(AOwner) {
        SetName(u"Files");
        list = new TcxShellListView(this);
        // Both forms use the same name, by which the stream's data finds the list the constructor
        // made; the tests read the result through that list.
        list->SetName(u"List");
        list->SetParent(this);
    }

    // The handlers do nothing, as no event is fired here: only the object and the method name
    // bound to an event are compared. Each signature must still fit the event type it is published
    // with.
    void ListAddFolder(TObject*, TcxShellFolder*, bool&) {}
    void ListBeforeNavigation(TcxCustomShellListView*, PItemIDList) {}
    void ListChange(TObject*, TListItem*, TItemChange) {}
    void ListCompare(TObject*, TcxShellFolder*, TcxShellFolder*, Integer&) {}
    void ListCurrentFolderChanged(TcxCustomShellListView*) {}
    void ListEdited(TObject*, TListItem*, String&) {}
    void ListEditing(TObject*, TListItem*, bool&) {}
    void ListExecuteItem(TObject*, PItemIDList, bool&) {}
    void ListSelectItem(TObject*, TListItem*, bool) {}
    void ListShellChange(TObject*, Cardinal, PItemIDList, PItemIDList) {}

    // Owned by the form, which was passed as its owner, so it is not deleted here.
    TcxShellListView* list;
};

// Runs as the program's static data is set up, before a test body starts; the constant exists only
// to make the call happen. A handler left out here could not be found by its name when a form is
// read.
const bool filesMethods = PublishMethods(TFilesForm::StaticClass(), {
    PublishedMethod<TcxShellAddFolderEvent>(u"ListAddFolder", &TFilesForm::ListAddFolder),
    PublishedMethod<TcxBeforeNavigationEvent>(u"ListBeforeNavigation", &TFilesForm::ListBeforeNavigation),
    PublishedMethod<TLVChangeEvent>(u"ListChange", &TFilesForm::ListChange),
    PublishedMethod<TcxShellCompareEvent>(u"ListCompare", &TFilesForm::ListCompare),
    PublishedMethod<TcxCurrentFolderChangedEvent>(u"ListCurrentFolderChanged", &TFilesForm::ListCurrentFolderChanged),
    PublishedMethod<TLVEditedEvent>(u"ListEdited", &TFilesForm::ListEdited),
    PublishedMethod<TLVEditingEvent>(u"ListEditing", &TFilesForm::ListEditing),
    PublishedMethod<TcxShellExecuteItemEvent>(u"ListExecuteItem", &TFilesForm::ListExecuteItem),
    PublishedMethod<TLVSelectItemEvent>(u"ListSelectItem", &TFilesForm::ListSelectItem),
    PublishedMethod<TcxShellChangeEvent>(u"ListShellChange", &TFilesForm::ListShellChange),
});

// Every event of the list with the form's handler for it.
const struct {
    const char16_t* event;
    // Must be spelled as in the PublishMethods call above. A new event needs a handler, an entry
    // there and a row here.
    const char16_t* handler;
} listEvents[] = {
    {u"OnAddFolder", u"ListAddFolder"},
    {u"OnBeforeNavigation", u"ListBeforeNavigation"},
    {u"OnChange", u"ListChange"},
    {u"OnCompare", u"ListCompare"},
    {u"OnCurrentFolderChanged", u"ListCurrentFolderChanged"},
    {u"OnEdited", u"ListEdited"},
    {u"OnEditing", u"ListEditing"},
    {u"OnExecuteItem", u"ListExecuteItem"},
    {u"OnSelectItem", u"ListSelectItem"},
    {u"OnShellChange", u"ListShellChange"},
};

void StreamInto(TFilesForm& AWritten, TFilesForm& ARead) {
    TMemoryStream stream;
    WriteComponentToStream(stream, &AWritten);
    // Writing leaves the position at the end of the data, so without this the reading would find
    // nothing.
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &ARead);
}

// A setting that keeps its default would pass even if the stream lost it, so a setting added here
// needs a value that a new form does not have.
TEST(cxShellListViewStream, PublishedSettingsAndTheirObjectsRoundTrip) {
    TFilesForm written(nullptr);
    TcxShellListView* list = written.list;
    list->SetListViewStyle(lvsReport);
    list->SetReadOnly(true);
    list->SetShowColumnHeaders(false);
    list->Options()->SetAutoExecute(false);
    list->Options()->SetAutoNavigate(false);
    list->Options()->SetContextMenus(false);
    list->Options()->SetFileMask(u"*.txt;*.png");
    list->Options()->SetShowHidden(true);
    // The path is in place before bfCustomPath makes the root use it.
    list->Root()->SetCustomPath(u"/tmp");
    list->Root()->SetBrowseFolder(bfCustomPath);
    list->ThumbnailOptions()->SetWidth(120);
    list->ThumbnailOptions()->SetHeight(80);
    list->ThumbnailOptions()->SetShowThumbnails(true);
    list->IconOptions()->SetArrangement(iaLeft);
    list->IconOptions()->SetAutoArrange(true);
    list->IconOptions()->SetWrapText(false);
    list->IconOptions()->SetSize(isExtraLarge);
    list->DragDropSettings()->SetAllowDragObjects(false);
    list->DragDropSettings()->SetDefaultDropEffect(deCopy);
    // Two members, so that the set must come back whole, not just the default effect.
    list->DragDropSettings()->SetDropEffect(TcxDropEffectSet{deCopy, deLink});
    list->DragDropSettings()->SetScroll(true);

    TFilesForm read(nullptr);
    StreamInto(written, read);
    TcxShellListView* back = read.list;
    EXPECT_EQ(lvsReport, back->ListViewStyle());
    EXPECT_TRUE(back->ReadOnly());
    EXPECT_FALSE(back->ShowColumnHeaders());
    EXPECT_FALSE(back->Options()->AutoExecute());
    EXPECT_FALSE(back->Options()->AutoNavigate());
    EXPECT_FALSE(back->Options()->ContextMenus());
    EXPECT_EQ(u"*.txt;*.png", back->Options()->FileMask());
    EXPECT_TRUE(back->Options()->ShowHidden());
    EXPECT_EQ(bfCustomPath, back->Root()->BrowseFolder());
    EXPECT_EQ(u"/tmp", back->Root()->CustomPath());
    EXPECT_EQ(120, back->ThumbnailOptions()->Width());
    EXPECT_EQ(80, back->ThumbnailOptions()->Height());
    EXPECT_TRUE(back->ThumbnailOptions()->ShowThumbnails());
    EXPECT_EQ(iaLeft, back->IconOptions()->Arrangement());
    EXPECT_TRUE(back->IconOptions()->AutoArrange());
    EXPECT_FALSE(back->IconOptions()->WrapText());
    EXPECT_EQ(isExtraLarge, back->IconOptions()->Size());
    EXPECT_FALSE(back->DragDropSettings()->AllowDragObjects());
    EXPECT_EQ(deCopy, back->DragDropSettings()->DefaultDropEffect());
    // The extra parentheses keep the macro from splitting the braces at their comma.
    EXPECT_EQ((TcxDropEffectSet{deCopy, deLink}), back->DragDropSettings()->DropEffect());
    EXPECT_TRUE(back->DragDropSettings()->Scroll());
    // The list keeps owning its settings objects: reading copies into them.
    EXPECT_EQ(back->InnerListView()->Options(), back->Options());
    EXPECT_EQ(back->InnerListView()->Root(), back->Root());
}

TEST(cxShellListViewStream, EveryEventRoundTripsByItsHandlersName) {
    TFilesForm written(nullptr);
    for (const auto& e : listEvents) {
        const TPropInfo* prop = GetPropInfo(written.list, e.event);
        // Stops the test at an event that is not published, as the pointer is used right below.
        ASSERT_NE(nullptr, prop) << StringToUtf8(e.event) << " is not published";
        ASSERT_EQ(tkMethod, prop->Kind);
        // A method value here is an object and a method's name, so any handler can be bound
        // through the property without its C++ type.
        prop->SetMethod(written.list, TMethod{&written, e.handler});
    }
    TFilesForm read(nullptr);
    StreamInto(written, read);
    for (const auto& e : listEvents) {
        SCOPED_TRACE(StringToUtf8(e.event));
        // The name is the same but the object must be the form that was read: a handler still
        // bound to the written form would call into the wrong one.
        EXPECT_EQ(GetPropInfo(read.list, e.event)->GetMethod(read.list), (TMethod{&read, e.handler}));
    }
    // The typed events hold the read form's handlers, as code that fires them sees them.
    EXPECT_EQ(MethodOfEvent(read.list->OnCompare()), (TMethod{&read, u"ListCompare"}));
    EXPECT_EQ(MethodOfEvent(read.list->OnExecuteItem()), (TMethod{&read, u"ListExecuteItem"}));
}

}  // namespace
