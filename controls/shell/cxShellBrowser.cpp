/*
 * Runs a folder picker whose tree selection drives everything else in the window. The constructor
 * builds the controls and wires the handlers; after that a change of selection rewrites the path
 * text and decides whether OK is enabled. A resize shortens the path again for the new width and
 * moves the grip rectangle, which painting and hit testing both read. Showing the window gives the
 * tree the focus, and activation selects the root if nothing is selected yet.
 */
#include "controls/shell/cxShellBrowser.h"

#include "controls/core/cxGraphics.h"
#include "controls/editors/cxEditConsts.h"
#include "platform/rtl/ResStrings.h"
#include "platform/ui/FileCtrl.h"
#include "platform/win/Messages.h"

TcxShellBrowserDlg::TcxShellBrowserDlg(TComponent* AOwner) : TForm(AOwner) {
    SetCaption(u"Browse for Folder");
    SetBorderIcons(TBorderIcons{biSystemMenu});
    SetPosition(poScreenCenter);
    SetClientWidth(308);
    SetClientHeight(358);
    Constraints()->SetMinWidth(250);
    Constraints()->SetMinHeight(300);

    lblFolder = new TcxLabel(this);
    lblFolder->SetParent(this);
    lblFolder->SetLeft(12);
    lblFolder->SetTop(8);
    lblFolder->SetCaption(u"Current Folder");
    lblFolder->Properties()->SetTransparent(true);

    cxTeFolder = new TcxTextEdit(this);
    cxTeFolder->SetParent(this);
    cxTeFolder->SetBounds(12, 24, 284, cxTeFolder->Height());
    cxTeFolder->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
    cxTeFolder->Properties()->SetReadOnly(true);

    cxStv = new TcxShellTreeView(this);
    cxStv->SetParent(this);
    cxStv->SetBounds(12, 56, 284, 261);
    cxStv->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
    cxStv->SetHideSelection(false);
    cxStv->SetIndent(19);
    cxStv->Options()->SetShowNonFolders(false);
    cxStv->SetRightClickSelect(true);
    cxStv->SetOnChange([this](TObject* Sender, TTreeNode* Node) { cxStvChange(Sender, Node); });

    cxButton1 = new TcxButton(this);
    cxButton1->SetParent(this);
    cxButton1->SetBounds(139, 323, 75, 25);
    cxButton1->SetAnchors(TAnchors{akRight, akBottom});
    cxButton1->SetDefault(true);
    cxButton1->SetModalResult(mrOk);

    // Left without the cancel flag, as the window has always been: Escape is not Cancel here.
    cxButton2 = new TcxButton(this);
    cxButton2->SetParent(this);
    cxButton2->SetBounds(219, 323, 75, 25);
    cxButton2->SetAnchors(TAnchors{akRight, akBottom});
    cxButton2->SetModalResult(mrCancel);

    cxStv->SetTabOrder(0);
    cxTeFolder->SetTabOrder(1);
    cxButton1->SetTabOrder(2);
    cxButton2->SetTabOrder(3);
    SetOnPaint([this](TObject* Sender) { FormPaint(Sender); });
    // FormResize and FormPaint both dereference FLookAndFeel, which is created just below, so
    // nothing that resizes or paints the form may be put in between.
    SetOnResize([this](TObject* Sender) { FormResize(Sender); });

    FLookAndFeel = std::make_unique<TcxLookAndFeel>(this);
    cxStv->Style()->LookAndFeel()->SetMasterLookAndFeel(FLookAndFeel.get());
    cxTeFolder->Style()->LookAndFeel()->SetMasterLookAndFeel(FLookAndFeel.get());
    cxButton1->LookAndFeel()->SetMasterLookAndFeel(FLookAndFeel.get());
    cxButton2->LookAndFeel()->SetMasterLookAndFeel(FLookAndFeel.get());
    cxButton1->SetCaption(LoadResString(&cxSEditButtonOK));
    cxButton2->SetCaption(LoadResString(&cxSEditButtonCancel));
    SetDoubleBuffered(true);
    // Nothing is selected until the tree has its window: OK waits for a folder.
    cxButton1->SetEnabled(false);
}

TcxShellBrowserDlg::~TcxShellBrowserDlg() {
    // The tree reports its selection going while it is taken apart; nothing is shown then.
    cxStv->SetOnChange(nullptr);
    // The controls still point at the look-and-feel as their master while they go.
    DestroyComponents();
}

void TcxShellBrowserDlg::DoShow() {
    // The tree takes the keys first; it can hold the focus only once the window shows.
    if (!ActiveControl() && cxStv->CanFocus()) SetActiveControl(cxStv);
    // The grip rectangle and the shortened path must be right for the first paint, even if no
    // resize comes before it.
    FormResize(this);
    TForm::DoShow();
}

void TcxShellBrowserDlg::Activate() {
    // No folder given (or none the tree could find): the window starts on the root.
    TcxInnerShellTreeView* tree = cxStv->InnerTreeView();
    // Activation also happens when the user returns to the window, so a selection already made is
    // left alone.
    if (tree->HandleAllocated() && !tree->Selected()) cxStv->SetAbsolutePIDL(nullptr);
    TForm::Activate();
}

bool TcxShellBrowserDlg::IsFolderChoosable() { return !cxStv->AbsolutePath().empty(); }

void TcxShellBrowserDlg::CreateParams(TCreateParams& Params) {
    TForm::CreateParams(Params);
    // This assigns rather than adds, so extended styles chosen by the base class are dropped.
    Params.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
}

void TcxShellBrowserDlg::CreateWnd() {
    TForm::CreateWnd();
    // A null icon takes away the window's big icon. It is sent here because a recreated window
    // handle needs it again.
    SendMessage(Handle(), WM_SETICON, ICON_BIG, 0);
}

void TcxShellBrowserDlg::WndProc(TMessage& Message) {
    TForm::WndProc(Message);
    if (Message.Msg == WM_NCHITTEST) {
        // The coordinates are signed: on a monitor left of the primary one a low word of 0xFFF6
        // means -10, and without the cast it would read as 65526 and miss the grip.
        const TPoint p = ScreenToClient(Point(static_cast<short>(LOWORD(Message.LParam)),
                                              static_cast<short>(HIWORD(Message.LParam))));
        // The base class has already answered, and its result stands outside the grip. Inside it,
        // this answer makes the system size the window from its corner.
        if (PtInRect(&FSizeGripRect, p)) Message.Result = HTBOTTOMRIGHT;
    }
}

void TcxShellBrowserDlg::ShowFolderPath() {
    TCanvas* canvas = Canvas();
    // MinimizeName measures with the canvas, so the canvas needs the form's font first or the path
    // would be cut for the wrong width.
    canvas->Font()->Assign(Font());
    cxTeFolder->SetText(MinimizeName(cxStv->AbsolutePath(), canvas, cxTeFolder->Width()));
}

void TcxShellBrowserDlg::cxStvChange(TObject*, TTreeNode*) {
    ShowFolderPath();
    cxButton1->SetEnabled(IsFolderChoosable());
}

void TcxShellBrowserDlg::FormResize(TObject*) {
    ShowFolderPath();
    const TSize grip = FLookAndFeel->Painter()->SizeGripSize();
    const TRect client = ClientRect();
    // With a client area of 308 by 358 and a grip of 16 by 16 this gives (292, 342, 308, 358).
    FSizeGripRect = Rect(client.Right - grip.cx, client.Bottom - grip.cy, client.Right, client.Bottom);
    Invalidate();
}

void TcxShellBrowserDlg::FormPaint(TObject*) {
    TcxCanvas canvas(Canvas());
    FLookAndFeel->Painter()->DrawSizeGrip(&canvas, FSizeGripRect, clNone, coBottomRight);
}
