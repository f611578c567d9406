// The shell tree view in a form stream: its published settings and events, read back into
// another form of the class.

#include "controls/shell/cxShellTreeView.h"
#include "platform/rtl/Filer.h"
#include "platform/ui/Forms.h"

#include <gtest/gtest.h>

namespace {

class TFolderForm : public TForm {
    QV_CLASS(TFolderForm, TForm)
    explicit TFolderForm(TComponent* AOwner) : TForm(AOwner) {
        SetName(u"Folders");
        tree = new TcxShellTreeView(this);
        tree->SetName(u"Tree");
        tree->SetParent(this);
    }

    void TreeChange(TObject*, TTreeNode*) {}
    void TreeExpanding(TObject*, TTreeNode*, bool&) {}

    TcxShellTreeView* tree;
};

const bool folderMethods = PublishMethods(TFolderForm::StaticClass(), {
    PublishedMethod<TTVChangedEvent>(u"TreeChange", &TFolderForm::TreeChange),
    PublishedMethod<TTVExpandingEvent>(u"TreeExpanding", &TFolderForm::TreeExpanding),
});

TEST(cxShellTreeViewStream, PublishedSettingsAndEventsRoundTrip) {
    TFolderForm written(nullptr);
    TcxShellTreeView* tree = written.tree;
    tree->SetAutoExpand(true);
    tree->SetChangeDelay(300);
    tree->SetHideSelection(false);
    tree->SetIndent(25);
    tree->SetReadOnly(true);
    tree->SetShowButtons(false);
    tree->SetShowInfoTips(true);
    tree->SetShowLines(false);
    tree->SetShowRoot(false);
    tree->SetTreeHotTrack(true);
    tree->Options()->SetFileMask(u"*.csv");
    tree->SetOnChange(MethodOf<TTVChangedEvent>(&written, u"TreeChange"));
    tree->SetOnExpanding(MethodOf<TTVExpandingEvent>(&written, u"TreeExpanding"));
    TMemoryStream stream;
    WriteComponentToStream(stream, &written);

    TFolderForm read(nullptr);
    stream.SetPosition(0);
    ReadComponentFromStream(stream, &read);
    TcxShellTreeView* back = read.tree;
    EXPECT_TRUE(back->AutoExpand());
    EXPECT_EQ(back->ChangeDelay(), 300);
    EXPECT_FALSE(back->HideSelection());
    EXPECT_EQ(back->Indent(), 25);
    EXPECT_TRUE(back->ReadOnly());
    EXPECT_FALSE(back->ShowButtons());
    EXPECT_TRUE(back->ShowInfoTips());
    EXPECT_FALSE(back->ShowLines());
    EXPECT_FALSE(back->ShowRoot());
    EXPECT_TRUE(back->TreeHotTrack());
    EXPECT_EQ(u"*.csv", back->Options()->FileMask());
    EXPECT_EQ(MethodOfEvent(back->OnChange()), (TMethod{&read, u"TreeChange"}));
    EXPECT_EQ(MethodOfEvent(back->OnExpanding()), (TMethod{&read, u"TreeExpanding"}));
}

}  // namespace
