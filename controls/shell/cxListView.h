#pragma once
// The host list view made to live inside an edit container, with its column header painted by
// the container's look-and-feel painter, and the list container with its icon options.

#include "controls/shell/cxInnerView.h"

#include <memory>

QV_ENUM_NAMES(TIconArrangement, u"iaTop", u"iaLeft")

// The order a column is sorted in, as its header shows it.
enum TdxSortOrder { soNone, soAscending, soDescending };

// The inner list view's header asks it for one section's look with this message (wParam the
// section's display position, lParam a THeaderItemInfo).
inline constexpr UINT DXM_LVHEADERITEMINFO = 0x809B;

struct THeaderItemInfo {
    Integer ImageIndex = -1;
    TRect Rect;
    TAlignment SectionAlignment = taLeftJustify;
    TdxSortOrder SortOrder = soNone;
    TcxButtonState State = cxbsNormal;
    String Text;
};

class TcxListViewContainer;
class TcxWindowProcLinkedObject;

extern template class TcxContainerInnerView<TListView, TcxListViewContainer>;

class TcxBaseInnerListView : public TcxContainerInnerView<TListView, TcxListViewContainer> {
    QV_CLASS(TcxBaseInnerListView, TListView)
    explicit TcxBaseInnerListView(TComponent* AOwner);
    ~TcxBaseInnerListView() override;

    // Paints the whole header on the device context.
    virtual void DrawHeader(HDC DC);
    virtual TdxSortOrder GetColumnSortOrder(Integer AColumn);
    virtual void InvalidateHeader();
    virtual bool IsScrollBarsUpdateMessage(const TMessage& Message);

    HWND HeaderHandle() const { return FHeaderHandle; }
    Integer PressedHeaderItemIndex() const { return FPressedHeaderItemIndex; }

protected:
    void WndProc(TMessage& Message) override;
    void DestroyWnd() override;

private:
    void HeaderWndProc(TMessage& Message);
    void ReleaseHeader();
    void GetHeaderItemInfo(Integer AIndex, THeaderItemInfo& AInfo);
    TRect HeaderSectionRect(Integer AIndex);
    bool AnyColumnImage();
    void DrawHeaderSection(TcxCanvas* ACanvas, Integer AIndex, Integer AHeaderWidth);

    HWND FHeaderHandle = nullptr;
    Integer FPressedHeaderItemIndex = -1;
    TcxWindowProcLinkedObject* FWindowProcObject = nullptr;
};

class TcxIconOptions : public TPersistent {
    QV_CLASS(TcxIconOptions, TPersistent)
    explicit TcxIconOptions(TcxListViewContainer* AOwner);
    void Assign(TPersistent* Source) override;

    TIconArrangement Arrangement() const;
    void SetArrangement(TIconArrangement Value);
    bool AutoArrange() const;
    void SetAutoArrange(bool Value);
    bool WrapText() const;
    void SetWrapText(bool Value);
    TcxListViewContainer* ListViewContainer() const { return FListViewContainer; }

private:
    TIconOptions* FInnerIconOptions;
    TcxListViewContainer* FListViewContainer;
};

// Makes the inner view and the icon options of a container (a descendant's own classes).
using TcxInnerListViewFactory = TcxBaseInnerListView* (*)(TComponent* AOwner);
using TcxIconOptionsFactory = TcxIconOptions* (*)(TcxListViewContainer* AOwner);

class TcxListViewContainer : public TcxInnerViewContainer {
    QV_CLASS(TcxListViewContainer, TcxCustomEditContainer)
    explicit TcxListViewContainer(TComponent* AOwner) : TcxListViewContainer(AOwner, nullptr, nullptr) {}
    ~TcxListViewContainer() override;

    TcxBaseInnerListView* InnerListView() const { return FInnerListView; }
    TcxIconOptions* IconOptions() const { return FIconOptions.get(); }
    void SetIconOptions(TcxIconOptions* Value) { FIconOptions->Assign(Value); }
    bool ReadOnly() const { return FInnerListView->ReadOnly(); }
    void SetReadOnly(bool Value) { WriteReadOnly(Value); }
    TViewStyle ViewStyle() const { return FInnerListView->ViewStyle(); }
    void SetViewStyle(TViewStyle Value) { WriteViewStyle(Value); }

    // The painter of the inner view's header.
    TcxCustomLookAndFeelPainter* HeaderPainter() { return Style()->LookAndFeel()->Painter(); }

protected:
    TcxListViewContainer(TComponent* AOwner, TcxInnerListViewFactory AFactory, TcxIconOptionsFactory AOptionsFactory);
    virtual TClass GetIconOptionsClass();
    virtual TClass GetInnerListViewClass();
    virtual void InitializeInnerListView();
    virtual void WriteReadOnly(bool Value);
    virtual void WriteViewStyle(TViewStyle Value);

    void HandleScroll(TScrollBarKind AScrollBarKind, WORD AScrollCode, Integer& AScrollPos) override;
    void LookAndFeelChanged(TcxLookAndFeel* Sender, TcxLookAndFeelValues AChangedValues) override;
    // In the report style a point over the column header is the header's, not the control's.
    void CMHitTest(TMessage& Message) override;

    TcxBaseInnerListView* FInnerListView = nullptr;
    std::unique_ptr<TcxIconOptions> FIconOptions;
};
