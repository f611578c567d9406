// What the shell tree and list views keep in a form stream. Each table is written from the
// view's published list: the view publishes exactly its names, a fresh view reads each listed
// default and writes none of them, and every setting (a value other than its default) comes
// back from a stream read into a form without the view, so the view is made from its
// registered class.

#include "controls/shell/cxShellBrowserDialog.h"
#include "controls/shell/cxShellListView.h"
#include "controls/shell/cxShellTreeView.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Filer.h"
#include "platform/rtl/RegisteredClasses.h"
#include "platform/rtl/Streams.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "tests/support/PublishedTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

// A scratch folder for the views' roots.
class TScratchFolder {
public:
    TScratchFolder() {
        std::string templ = (std::filesystem::temp_directory_path() / "qv-published-shell-XXXXXX").string();
        if (::mkdtemp(templ.data())) path_ = templ;
    }
    ~TScratchFolder() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A form with what the views' settings refer to; the views are added by the tests.
class TShellForm : public TForm {
    QV_CLASS(TShellForm, TForm)
    explicit TShellForm(TComponent* AOwner) : TForm(AOwner) {
        SetName(u"ShellForm");
        SetBounds(0, 0, 600, 400);
        (new TImageList(this))->SetName(u"States");
        (new TPopupMenu(this))->SetName(u"Menu");
    }
    template <typename C>
    C* Add(const String& AName) {
        return QvAddControl<C>(this, AName);
    }
    TQvAnyHandler AnyHandler;
};

#define TREE_HANDLER(Event) QV_ANY_HANDLER_FOR(TShellForm, TcxShellTreeView, Event, u"Tree" #Event)
#define LIST_HANDLER(Event) QV_ANY_HANDLER_FOR(TShellForm, TcxShellListView, Event, u"List" #Event)

// The plain buttons of the folder dialog stream beside the views.
const bool plainButtonRegistered = (RegisterClass(TButton::StaticClass()), true);

const bool shellFormMethods = PublishMethods(
    TShellForm::StaticClass(),
    {
        TREE_HANDLER(OnAddFolder), TREE_HANDLER(OnChange), TREE_HANDLER(OnChanging), TREE_HANDLER(OnClick),
        TREE_HANDLER(OnCollapsed), TREE_HANDLER(OnCollapsing), TREE_HANDLER(OnDblClick), TREE_HANDLER(OnEdited),
        TREE_HANDLER(OnEditing), TREE_HANDLER(OnEnter), TREE_HANDLER(OnExit), TREE_HANDLER(OnExpanded),
        TREE_HANDLER(OnExpanding), TREE_HANDLER(OnGesture), TREE_HANDLER(OnKeyDown), TREE_HANDLER(OnKeyPress), TREE_HANDLER(OnKeyUp),
        TREE_HANDLER(OnMouseDown), TREE_HANDLER(OnMouseMove), TREE_HANDLER(OnMouseUp), TREE_HANDLER(OnShellChange),
        LIST_HANDLER(OnAddFolder), LIST_HANDLER(OnBeforeNavigation), LIST_HANDLER(OnChange), LIST_HANDLER(OnClick),
        LIST_HANDLER(OnCompare), LIST_HANDLER(OnCurrentFolderChanged), LIST_HANDLER(OnDblClick),
        LIST_HANDLER(OnEdited), LIST_HANDLER(OnEditing), LIST_HANDLER(OnEnter), LIST_HANDLER(OnExecuteItem),
        LIST_HANDLER(OnGesture),
        LIST_HANDLER(OnExit), LIST_HANDLER(OnKeyDown), LIST_HANDLER(OnKeyPress), LIST_HANDLER(OnKeyUp),
        LIST_HANDLER(OnMouseDown), LIST_HANDLER(OnMouseMove), LIST_HANDLER(OnMouseUp), LIST_HANDLER(OnSelectItem),
        LIST_HANDLER(OnShellChange),
    });

// The control settings both views keep: their colour is their own (ParentColor False) and they
// are tab stops.
std::vector<TPublishedCase> ControlCases() {
    return {
        {"Anchors", "[akLeft,akTop]", "[akLeft,akTop,akRight]"},
        {"Constraints.MaxWidth", "0", "500"},
        {"Constraints.MinHeight", "0", "20"},
        {"Enabled", "True", "False"},
        {"ParentFont", "True", "False"},
        {"ParentShowHint", "True", "False"},
        {"ShowHint", "False", "True"},
        {"PopupMenu", "", "Menu"},
        {"TabOrder", std::nullopt, "0"},
        {"TabStop", "True", "False"},
        {"Visible", "True", "False"},
        // The host's settings every control keeps.
        {"Cursor", QvInt(crDefault), QvInt(crHandPoint)},
        {"Hint", "", "Carpeta de salida"},
        {"HelpType", "htContext", "htKeyword"},
        {"HelpKeyword", "", "carpetas"},
        {"HelpContext", "0", "1501"},
    };
}

// Events both views keep, handled by the form's method named after the view and the event.
std::vector<TPublishedCase> EventCases(const std::string& APrefix, std::initializer_list<const char*> AEvents) {
    std::vector<TPublishedCase> rows;
    for (const char* event : AEvents) rows.push_back({event, "", APrefix + event});
    return rows;
}

// The tree's published list; the root is the scratch folder (set before the root kind that
// reads it).
std::vector<TPublishedCase> TreeCases(const std::string& AFolder) {
    return QvJoined({
        {
            {"AutoExpand", "False", "True"},
            {"ChangeDelay", "0", "300"},
            {"DragDropSettings.AllowDragObjects", "True", "False"},
            {"DragDropSettings.DefaultDropEffect", "deMove", "deCopy"},
            {"HideSelection", "True", "False"},
            {"Indent", std::nullopt, "25"},
            {"Options.FileMask", "", "*.csv"},
            {"Options.ShowHidden", "False", "True"},
            {"ReadOnly", "False", "True"},
            {"Root.CustomPath", "", AFolder},
            {"Root.BrowseFolder", "bfDesktop", "bfCustomPath"},
            {"ShellListView", "", "Files"},
            {"ShowButtons", "True", "False"},
            {"ShowInfoTips", "False", "True"},
            {"ShowLines", "True", "False"},
            {"ShowRoot", "True", "False"},
            {"StateImages", "", "States"},
            {"Style.Color", std::nullopt, QvInt(clYellow)},
            {"StyleDisabled.Color", std::nullopt, QvInt(clSilver)},
            {"StyleFocused.Color", std::nullopt, QvInt(clAqua)},
            {"StyleHot.Color", std::nullopt, QvInt(clLime)},
            {"TreeHotTrack", "False", "True"},
        },
        ControlCases(),
        EventCases("Tree", {"OnAddFolder", "OnChange", "OnChanging", "OnClick", "OnCollapsed", "OnCollapsing",
                            "OnDblClick", "OnEdited", "OnEditing", "OnEnter", "OnExit", "OnExpanded", "OnExpanding",
                            "OnGesture",
                            "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown", "OnMouseMove", "OnMouseUp",
                            "OnShellChange"}),
    });
}

std::vector<TPublishedCase> ListCases(const std::string& AFolder) {
    return QvJoined({
        {
            {"DragDropSettings.AllowDragObjects", "True", "False"},
            {"DragDropSettings.DropEffect", "[deCopy,deMove,deLink]", "[deCopy]"},
            {"IconOptions.Arrangement", "iaTop", "iaLeft"},
            {"IconOptions.AutoArrange", "False", "True"},
            {"IconOptions.Size", "isDefault", "isJumbo"},
            {"IconOptions.WrapText", "True", "False"},
            {"ListViewStyle", "lvsIcon", "lvsReport"},
            {"Options.AutoExecute", "True", "False"},
            {"Options.AutoNavigate", "True", "False"},
            {"Options.FileMask", "", "*.txt"},
            {"ReadOnly", "False", "True"},
            {"Root.CustomPath", "", AFolder},
            {"Root.BrowseFolder", "bfDesktop", "bfCustomPath"},
            {"ShowColumnHeaders", "True", "False"},
            {"ThumbnailOptions.Height", "96", "64"},
            {"ThumbnailOptions.ShowThumbnails", "False", "True"},
            {"ThumbnailOptions.Width", "96", "48"},
        },
        ControlCases(),
        EventCases("List", {"OnAddFolder", "OnBeforeNavigation", "OnChange", "OnClick", "OnCompare",
                            "OnCurrentFolderChanged", "OnDblClick", "OnEdited", "OnEditing", "OnEnter", "OnGesture",
                            "OnExecuteItem", "OnExit", "OnKeyDown", "OnKeyPress", "OnKeyUp", "OnMouseDown",
                            "OnMouseMove", "OnMouseUp", "OnSelectItem", "OnShellChange"}),
    });
}

// Published beside the tables: the bounds every control stores, ParentColor, which a view of
// its own colour keeps at its default, and the touch settings every control of the library
// publishes from its base (kept only when they differ from the control's own defaults). The
// cursor, hint and help settings have their rows among the control settings.
const std::vector<std::string> namesBesideTables = {"Left", "Top", "Width", "Height", "ParentColor", "Touch"};
// The tree's RightClickSelect: a new tree has it on, so it is always written (a case of its
// own below).
const std::vector<std::string> treeNamesBesideTable = {"RightClickSelect"};

struct TViewCase {
    const char* Name;
    TClass Class;
    std::function<std::vector<TPublishedCase>(const std::string&)> Cases;
    std::function<TControl*(TShellForm&)> Add;
};

const TViewCase viewCases[] = {
    {"TcxShellTreeView", TcxShellTreeView::StaticClass(), TreeCases,
     [](TShellForm& F) -> TControl* { return F.Add<TcxShellTreeView>(u"View"); }},
    {"TcxShellListView", TcxShellListView::StaticClass(), ListCases,
     [](TShellForm& F) -> TControl* { return F.Add<TcxShellListView>(u"View"); }},
};

TEST(cxShellPublishedTest, EachViewPublishesExactlyItsList) {
    for (const TViewCase& c : viewCases) {
        std::vector<std::string> names = QvTopNames(c.Cases("/"));
        names.insert(names.end(), namesBesideTables.begin(), namesBesideTables.end());
        if (c.Class == TcxShellTreeView::StaticClass())
            names.insert(names.end(), treeNamesBesideTable.begin(), treeNamesBesideTable.end());
        EXPECT_TRUE(QvPublishesExactly(c.Class, names));
    }
}

// Every shell view streams may name has a table: one registered without a table fails,
// naming it.
TEST(cxShellPublishedTest, EveryRegisteredShellViewHasATable) {
    Integer checked = 0;
    for (TClass cls : RegisteredClasses()) {
        const std::string name = QvAsText(cls->ClassName());
        if (name.rfind("TcxShell", 0) != 0) continue;
        ++checked;
        EXPECT_TRUE(cls == TcxShellBrowserDialog::StaticClass() ||
                    std::any_of(std::begin(viewCases), std::end(viewCases),
                                [&](const TViewCase& c) { return c.Class == cls; }))
            << name << " is registered without a table";
    }
    EXPECT_EQ(checked, 3) << "the tree, the list and the folder dialog";
}

// The folder dialog's ten settings, with their stream defaults.
std::vector<TPublishedCase> DialogCases(const std::string& AFolder) {
    return {
        {"FolderLabelCaption", "", "Carpeta actual"},
        {"LookAndFeel.Kind", std::nullopt, "lfOffice11"},
        {"Options.ContextMenus", "True", "False"},
        {"Options.ShowFolders", "True", "False"},
        {"Options.ShowHidden", "False", "True"},
        {"Options.ShowNonFolders", "False", "True"},
        {"Options.ShowToolTip", "True", "False"},
        {"Options.TrackShellChanges", "True", "False"},
        {"Path", "", AFolder + "/salida"},
        {"Root.CustomPath", "", AFolder},
        {"Root.BrowseFolder", "bfDesktop", "bfCustomPath"},
        {"ShowButtons", "True", "False"},
        {"ShowInfoTips", "False", "True"},
        {"ShowLines", "True", "False"},
        {"ShowRoot", "True", "False"},
        {"Title", "", "Carpeta del fichero 347"},
    };
}

// The dialog publishes exactly its ten settings; a fresh one reads their defaults and writes
// none of them; a form holding one set away from every default reads back into a form without
// it, the dialog made from its registered class.
TEST(cxShellPublishedTest, TheFolderDialogKeepsItsSettings) {
    EXPECT_TRUE(QvPublishesExactly(TcxShellBrowserDialog::StaticClass(), QvTopNames(DialogCases("/"))));
    {
        TShellForm form(nullptr);
        auto* fresh = new TcxShellBrowserDialog(&form);
        fresh->SetName(u"Folder");
        QvExpectDefaults(fresh, DialogCases("/"));
        TMemoryStream stream;
        WriteComponentToStream(stream, &form);
        EXPECT_FALSE(QvStreamHoldsName(stream, "ShowButtons"));
        EXPECT_FALSE(QvStreamHoldsName(stream, "Title"));
    }
    TScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    TMemoryStream stream;
    {
        TShellForm written(nullptr);
        auto* dialog = new TcxShellBrowserDialog(&written);
        dialog->SetName(u"Folder");
        QvSetValues(dialog, DialogCases(folder.Path()), &written);
        WriteComponentToStream(stream, &written);
    }
    TShellForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    auto* back = dynamic_cast<TcxShellBrowserDialog*>(read.FindComponent(u"Folder"));
    ASSERT_NE(back, nullptr);
    QvExpectValues(back, DialogCases(folder.Path()));
}

// The folder dialog's tab order: a tree that stored its place first, read back beside a plain
// button that stored none, keeps the first place.
TEST(cxShellPublishedTest, ATreeKeepsTheFirstTabPlaceBesideAPlainButton) {
    TMemoryStream stream;
    {
        TShellForm written(nullptr);
        auto* ok = new TButton(&written);
        ok->SetName(u"Ok");
        ok->SetParent(&written);
        auto* tree = written.Add<TcxShellTreeView>(u"Folders");
        tree->SetTabOrder(0);
        ASSERT_EQ(tree->TabOrder(), 0);
        WriteComponentToStream(stream, &written);
    }
    TShellForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    auto* tree = dynamic_cast<TcxShellTreeView*>(read.FindComponent(u"Folders"));
    auto* ok = dynamic_cast<TButton*>(read.FindComponent(u"Ok"));
    ASSERT_TRUE(tree && ok);
    EXPECT_EQ(tree->TabOrder(), 0);
    EXPECT_EQ(ok->TabOrder(), 1);
}

// A new tree selects on a right click: the form keeps the setting either way, and a tree read
// back selects on a right click exactly when the written one did.
TEST(cxShellPublishedTest, ATreeKeepsItsRightClickSelection) {
    for (const bool select : {true, false}) {
        SCOPED_TRACE(select ? "on" : "off");
        TMemoryStream stream;
        {
            TShellForm written(nullptr);
            auto* view = written.Add<TcxShellTreeView>(u"View");
            EXPECT_TRUE(view->RightClickSelect());
            view->SetRightClickSelect(select);
            WriteComponentToStream(stream, &written);
        }
        EXPECT_TRUE(QvStreamHoldsName(stream, "RightClickSelect"));
        TShellForm read(nullptr);
        stream.SetPosition(0);
        ReadComponentFromStream(stream, &read);
        auto* back = dynamic_cast<TcxShellTreeView*>(read.FindComponent(u"View"));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->RightClickSelect(), select);
    }
}

// A view written as the root of a stream of its own reads back: its inner view is a part the
// view makes itself, not a child the stream names.
TEST(cxShellPublishedTest, AViewWrittenAsTheRootOfItsOwnStreamReadsBack) {
    for (const TViewCase& c : viewCases) {
        SCOPED_TRACE(c.Name);
        TShellForm writtenHost(nullptr), readHost(nullptr);
        std::unique_ptr<TControl> written(c.Class->Create<TControl>(nullptr));
        written->SetName(u"Raiz");
        written->SetParent(&writtenHost);
        written->SetHint(u"pista");
        TMemoryStream stream;
        WriteComponentToStream(stream, written.get());
        stream.SetPosition(0);
        std::unique_ptr<TControl> read(c.Class->Create<TControl>(nullptr));
        read->SetParent(&readHost);
        try {
            ReadComponentFromStream(stream, read.get());
        } catch (const Exception& e) {
            ADD_FAILURE() << "the read raised " << QvAsText(e.Message());
            continue;
        }
        EXPECT_EQ(read->Hint(), u"pista");
        EXPECT_EQ(read->ComponentCount(), written->ComponentCount()) << "its own parts, none twice";
    }
}

TEST(cxShellPublishedTest, AFreshViewReadsItsDefaultsAndWritesNone) {
    for (const TViewCase& c : viewCases) {
        SCOPED_TRACE(c.Name);
        TShellForm form(nullptr);
        QvExpectDefaultsNotWritten(&form, c.Add(form), c.Cases("/"));
    }
}

TEST(cxShellPublishedTest, EverySettingComesBackFromAStream) {
    TScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    for (const TViewCase& c : viewCases) {
        SCOPED_TRACE(c.Name);
        const std::function<TControl*(TShellForm&)> addBesideItsList = [&c](TShellForm& form) {
            form.Add<TcxShellListView>(u"Files");  // the list the tree drives
            return c.Add(form);
        };
        QvExpectSettingsComeBack(addBesideItsList, c.Class, c.Cases(folder.Path()), u"View");
    }
}

// A form holding a tree that drives a list, both rooted at a folder of their own, written and
// read into a fresh form: every published value of both equal, the link between them too.
TEST(cxShellPublishedTest, AFormWithBothViewsComesBackWhole) {
    TScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    TMemoryStream stream;
    TShellForm written(nullptr);
    auto* list = written.Add<TcxShellListView>(u"Files");
    list->SetBounds(200, 0, 300, 300);
    list->SetListViewStyle(lvsReport);
    list->Root()->SetCustomPath(Utf8ToString(folder.Path()));
    list->Root()->SetBrowseFolder(bfCustomPath);
    auto* tree = written.Add<TcxShellTreeView>(u"Folders");
    tree->SetBounds(0, 0, 200, 300);
    tree->Root()->SetCustomPath(Utf8ToString(folder.Path()));
    tree->Root()->SetBrowseFolder(bfCustomPath);
    tree->SetShellListView(list);
    tree->Options()->SetShowNonFolders(false);
    WriteComponentToStream(stream, &written);

    TShellForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    for (const Char* name : {u"Files", u"Folders"}) {
        SCOPED_TRACE(QvAsText(name));
        TComponent* back = read.FindComponent(name);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->ClassType(), written.FindComponent(name)->ClassType());
        QvExpectSameProperties(written.FindComponent(name), back);
    }
    auto* backTree = dynamic_cast<TcxShellTreeView*>(read.FindComponent(u"Folders"));
    EXPECT_EQ(backTree->ShellListView(), read.FindComponent(u"Files"));
}

}  // namespace
