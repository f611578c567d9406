#pragma once
// The host tree view made to live inside an edit container: no border of its own, its input
// handed to the container first, and the container's library scroll bars following it.

#include "controls/shell/cxInnerView.h"

#include <functional>

class TcxTreeViewContainer;

extern template class TcxContainerInnerView<TTreeView, TcxTreeViewContainer>;

class TcxBaseInnerTreeView : public TcxContainerInnerView<TTreeView, TcxTreeViewContainer> {
    QV_CLASS(TcxBaseInnerTreeView, TTreeView)
    explicit TcxBaseInnerTreeView(TComponent* AOwner);

protected:
    void WndProc(TMessage& Message) override;

private:
    void PaintSizeGrip();
    // The rows drawn on a bitmap and copied to the window in one go, so the window never
    // shows the background between the rows' drawing.
    void PaintOffScreen();
    // A press that starts the container's automatic drag; answers whether it did.
    bool StartContainerDrag(TMessage& Message);
};

// TInnerTreeViewWndProcEvent: offered every message of the inner view first; ADone keeps it
// from the view.
using TcxInnerTreeViewWndProcEvent = std::function<void(TTreeView* ATreeView, TMessage& Message, bool& ADone)>;

// Makes the inner view of a container (a descendant's own class).
using TcxInnerTreeViewFactory = TcxBaseInnerTreeView* (*)(TComponent* AOwner);

class TcxTreeViewContainer : public TcxInnerViewContainer {
    QV_CLASS(TcxTreeViewContainer, TcxCustomEditContainer)
    explicit TcxTreeViewContainer(TComponent* AOwner) : TcxTreeViewContainer(AOwner, nullptr) {}
    ~TcxTreeViewContainer() override;

    TcxBaseInnerTreeView* InnerTreeView() const { return FInnerTreeView; }
    const TcxInnerTreeViewWndProcEvent& OnInnerTreeViewWndProc() const { return FOnInnerTreeViewWndProc; }
    void SetOnInnerTreeViewWndProc(TcxInnerTreeViewWndProcEvent Value) { FOnInnerTreeViewWndProc = std::move(Value); }

    // Forwarded to the inner tree.
    bool AutoExpand() const { return FInnerTreeView->AutoExpand(); }
    void SetAutoExpand(bool Value) { FInnerTreeView->SetAutoExpand(Value); }
    Integer ChangeDelay() const { return FInnerTreeView->ChangeDelay(); }
    void SetChangeDelay(Integer Value) { FInnerTreeView->SetChangeDelay(Value); }
    bool HideSelection() const { return FInnerTreeView->HideSelection(); }
    void SetHideSelection(bool Value) { FInnerTreeView->SetHideSelection(Value); }
    bool ReadOnly() const { return FInnerTreeView->ReadOnly(); }
    void SetReadOnly(bool Value) { WriteReadOnly(Value); }
    bool RightClickSelect() const { return FInnerTreeView->RightClickSelect(); }
    void SetRightClickSelect(bool Value) { FInnerTreeView->SetRightClickSelect(Value); }
    bool ShowButtons() const { return FInnerTreeView->ShowButtons(); }
    void SetShowButtons(bool Value) { FInnerTreeView->SetShowButtons(Value); }
    bool ShowLines() const { return FInnerTreeView->ShowLines(); }
    void SetShowLines(bool Value) { FInnerTreeView->SetShowLines(Value); }
    bool ShowRoot() const { return FInnerTreeView->ShowRoot(); }
    void SetShowRoot(bool Value) { FInnerTreeView->SetShowRoot(Value); }
    // The tree's labels underlined under the pointer.
    bool TreeHotTrack() const { return FInnerTreeView->HotTrack(); }
    void SetTreeHotTrack(bool Value) { FInnerTreeView->SetHotTrack(Value); }
    TCustomImageList* StateImages() const { return FInnerTreeView->StateImages(); }
    void SetStateImages(TCustomImageList* Value) { FInnerTreeView->SetStateImages(Value); }

    // InnerTreeViewWndProc: the event's answer.
    virtual bool InnerTreeViewWndProc(TMessage& Message);

protected:
    // A constructor runs only its own class's virtual operations: a descendant with an inner
    // view of its own class hands its factory here.
    TcxTreeViewContainer(TComponent* AOwner, TcxInnerTreeViewFactory AFactory);
    virtual TClass GetInnerTreeViewClass();
    virtual void InitializeInnerTreeView();
    virtual void WriteReadOnly(bool Value);

    void HandleScroll(TScrollBarKind AScrollBarKind, WORD AScrollCode, Integer& AScrollPos) override;

    TcxBaseInnerTreeView* FInnerTreeView = nullptr;

private:
    TcxInnerTreeViewWndProcEvent FOnInnerTreeViewWndProc;
};
