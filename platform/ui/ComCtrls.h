#pragma once
// TRichEdit: a memo over the system's rich edit control, with the character attributes of
// the selection and of the default text, and printing of its text on pages of the printer.

#include "platform/rtl/DateTime.h"
#include "platform/ui/StdCtrls.h"
#include "platform/win/Locale.h"
#include "platform/ui/ImgList.h"
#include "platform/win/RichEdit.h"
#include "platform/win/ListView.h"
#include "platform/win/TreeView.h"

#include <list>
#include <map>
#include <unordered_map>
#include <memory>
#include <vector>

class TCustomRichEdit;

enum TAttributeType { atSelected, atDefaultText };

// The character format of the selection (atSelected: what typing there gets when nothing is
// selected) or of the default text, read from and written to the window.
class TTextAttributes : public TPersistent {
    QV_CLASS(TTextAttributes, TPersistent)
    TTextAttributes(TCustomRichEdit* AOwner, TAttributeType AType) : richEdit_(AOwner), type_(AType) {}

    // From a TFont or other attributes.
    void Assign(TPersistent* Source) override;
    TColor Color();
    void SetColor(TColor Value);
    String Name();
    void SetName(const String& Value);
    // Points.
    Integer Size();
    void SetSize(Integer Value);
    // Pixels on the screen.
    Integer Height();
    void SetHeight(Integer Value);
    TFontStyles Style();
    void SetStyle(TFontStyles Value);
    TFontCharset Charset();
    void SetCharset(TFontCharset Value);

private:
    CHARFORMAT2W Get();
    void Set(CHARFORMAT2W& Format);

    TCustomRichEdit* richEdit_;
    TAttributeType type_;
};

class TCustomRichEdit : public TCustomMemo {
    QV_CLASS(TCustomRichEdit, TCustomMemo)
    explicit TCustomRichEdit(TComponent* AOwner);
    ~TCustomRichEdit() override;

    TTextAttributes* SelAttributes() const { return selAttributes_.get(); }
    void SetSelAttributes(TTextAttributes* Value) { selAttributes_->Assign(Value); }
    TTextAttributes* DefAttributes() const { return defAttributes_.get(); }
    void SetDefAttributes(TTextAttributes* Value) { defAttributes_->Assign(Value); }
    // Prints the text on the printer's pages, wrapped to the page width, as a job with the
    // caption as its title.
    virtual void Print(const String& Caption);

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void CMFontChanged(TMessage& Message) override;
    void CMColorChanged(TMessage& Message) override;

private:
    std::unique_ptr<TTextAttributes> selAttributes_;
    std::unique_ptr<TTextAttributes> defAttributes_;
};

class TRichEdit : public TCustomRichEdit {
    QV_CLASS(TRichEdit, TCustomRichEdit)
    explicit TRichEdit(TComponent* AOwner) : TCustomRichEdit(AOwner) {}
};

// ---- Tree view

class TCustomTreeView;
class TTreeNodes;

// A node of a tree view. Nodes are objects of their own: while the view has no window (or
// while it re-creates it, when CreateWndRestores holds) they keep their text, data, images
// and states, and the window's items are made from them.
class TTreeNode : public TPersistent {
    QV_CLASS(TTreeNode, TPersistent)
    explicit TTreeNode(TTreeNodes* AOwner);
    ~TTreeNode() override;

    TTreeNodes* Owner() const { return owner_; }
    TCustomTreeView* TreeView() const;
    HTREEITEM ItemId() const { return itemId_; }
    TTreeNode* Parent() const { return parent_; }
    Integer Level() const;
    // Position among its siblings.
    Integer Index() const;
    // Position in the whole tree, counting every node before it depth first.
    Integer AbsoluteIndex() const;
    Integer Count() const { return static_cast<Integer>(children_.size()); }
    // ERangeError "List index out of bounds (%d)" outside 0 .. Count - 1.
    TTreeNode* Item(Integer Index) const;
    TTreeNode* getFirstChild() const { return children_.empty() ? nullptr : children_.front().get(); }
    TTreeNode* GetLastChild() const { return children_.empty() ? nullptr : children_.back().get(); }
    TTreeNode* getNextSibling() const;
    TTreeNode* getPrevSibling() const;
    // Depth first: the first child, else the next sibling of the nearest node that has one.
    TTreeNode* GetNext() const;
    TTreeNode* GetPrev() const;
    bool HasAsParent(TTreeNode* Value) const;

    const String& Text() const { return text_; }
    void SetText(const String& Value);
    void* Data() const { return data_; }
    void SetData(void* Value) { data_ = Value; }
    Integer ImageIndex() const { return imageIndex_; }
    void SetImageIndex(Integer Value);
    Integer SelectedIndex() const { return selectedIndex_; }
    void SetSelectedIndex(Integer Value);
    // 0 .. 14, -1 none.
    Integer OverlayIndex() const { return overlayIndex_; }
    void SetOverlayIndex(Integer Value);
    bool Cut() const { return cut_; }
    void SetCut(bool Value);
    bool DropTarget() const;
    void SetDropTarget(bool Value);
    // A node without children may still show a button (children loaded on expansion).
    bool HasChildren() const;
    void SetHasChildren(bool Value);
    bool Expanded() const;
    void SetExpanded(bool Value);
    void Expand(bool Recurse);
    void Collapse(bool Recurse);
    bool Selected() const;
    void SetSelected(bool Value);
    bool Focused() const { return Selected(); }
    bool IsVisible() const;
    void MakeVisible();
    TRect DisplayRect(bool TextOnly) const;
    bool EditText();
    void EndEdit(bool Cancel);
    // Deletes the node and its children, each told to OnDeletion first.
    void Delete();
    void DeleteChildren();
    bool Deleting() const { return deleting_; }
    void Assign(TPersistent* Source) override;

private:
    friend class TTreeNodes;
    friend class TCustomTreeView;
    UINT StateBits() const;
    void Update(UINT mask);

    TTreeNodes* owner_;
    TTreeNode* parent_ = nullptr;
    std::vector<std::unique_ptr<TTreeNode>> children_;
    HTREEITEM itemId_ = nullptr;
    String text_;
    void* data_ = nullptr;
    Integer imageIndex_ = -1, selectedIndex_ = -1, overlayIndex_ = -1;
    bool cut_ = false, hasChildren_ = false, expanded_ = false, deleting_ = false;
};

class TTreeNodes : public TPersistent {
    QV_CLASS(TTreeNodes, TPersistent)
    explicit TTreeNodes(TCustomTreeView* AOwner) : owner_(AOwner) {}
    ~TTreeNodes() override;

    TCustomTreeView* Owner() const { return owner_; }
    // Every node, depth first.
    Integer Count() const;
    TTreeNode* Item(Integer Index) const;
    TTreeNode* GetFirstNode() const { return roots_.empty() ? nullptr : roots_.front().get(); }
    // The node of a window item; null for anything else.
    TTreeNode* GetNode(HTREEITEM ItemId) const;

    // Siblings go after the last sibling of Sibling (at the top level without one).
    TTreeNode* Add(TTreeNode* Sibling, const String& S) { return AddObject(Sibling, S, nullptr); }
    TTreeNode* AddObject(TTreeNode* Sibling, const String& S, void* Ptr);
    TTreeNode* AddFirst(TTreeNode* Sibling, const String& S);
    TTreeNode* AddChild(TTreeNode* Parent, const String& S) { return AddChildObject(Parent, S, nullptr); }
    TTreeNode* AddChildObject(TTreeNode* Parent, const String& S, void* Ptr);
    TTreeNode* AddChildFirst(TTreeNode* Parent, const String& S);
    // Before Sibling (at the end of the top level without one).
    TTreeNode* Insert(TTreeNode* Sibling, const String& S);
    void Delete(TTreeNode* Node);
    void Clear();
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TTreeNode;
    friend class TCustomTreeView;
    TTreeNode* InsertAt(TTreeNode* Parent, std::size_t Position, const String& S, void* Ptr);
    std::vector<std::unique_ptr<TTreeNode>>& SiblingsOf(TTreeNode* Parent) { return Parent ? Parent->children_ : roots_; }
    // Makes the window items of a node and its children.
    void CreateItems(TTreeNode* Node, HTREEITEM After);
    void Detach(TTreeNode* Node);

    TCustomTreeView* owner_;
    std::vector<std::unique_ptr<TTreeNode>> roots_;
    Integer updateCount_ = 0;
};

using TTVChangingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowChange)>;
using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVExpandingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowExpansion)>;
using TTVCollapsingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowCollapse)>;
using TTVExpandedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;
using TTVEditingEvent = std::function<void(TObject* Sender, TTreeNode* Node, bool& AllowEdit)>;
using TTVEditedEvent = std::function<void(TObject* Sender, TTreeNode* Node, String& S)>;

class TCustomTreeView : public TWinControl {
    QV_CLASS(TCustomTreeView, TWinControl)
    explicit TCustomTreeView(TComponent* AOwner);
    ~TCustomTreeView() override;

    TTreeNodes* Items() const { return items_.get(); }
    TTreeNode* Selected() const;
    void SetSelected(TTreeNode* Value);
    TTreeNode* DropTarget() const;
    void SetDropTarget(TTreeNode* Value);
    TTreeNode* TopItem() const;
    void SetTopItem(TTreeNode* Value);
    TTreeNode* GetNodeAt(Integer X, Integer Y);
    bool IsEditing();
    void FullExpand();
    void FullCollapse();

    // Keep the nodes while the window is re-created (default); otherwise re-creation deletes
    // them, each told to OnDeletion.
    bool CreateWndRestores() const { return createWndRestores_; }
    void SetCreateWndRestores(bool Value) { createWndRestores_ = Value; }
    bool ShowButtons() const { return HasStyle(TVS_HASBUTTONS); }
    void SetShowButtons(bool Value) { SetStyle(TVS_HASBUTTONS, Value); }
    bool HotTrack() const { return HasStyle(TVS_TRACKSELECT); }
    void SetHotTrack(bool Value) { SetStyle(TVS_TRACKSELECT, Value); }
    bool ShowLines() const { return HasStyle(TVS_HASLINES); }
    void SetShowLines(bool Value) { SetStyle(TVS_HASLINES, Value); }
    bool ShowRoot() const { return HasStyle(TVS_LINESATROOT); }
    void SetShowRoot(bool Value) { SetStyle(TVS_LINESATROOT, Value); }
    bool ReadOnly() const { return !HasStyle(TVS_EDITLABELS); }
    void SetReadOnly(bool Value) { SetStyle(TVS_EDITLABELS, !Value); }
    bool HideSelection() const { return !HasStyle(TVS_SHOWSELALWAYS); }
    void SetHideSelection(bool Value) { SetStyle(TVS_SHOWSELALWAYS, !Value); }
    bool ToolTips() const { return !HasStyle(TVS_NOTOOLTIPS); }
    void SetToolTips(bool Value) { SetStyle(TVS_NOTOOLTIPS, !Value); }
    bool RightClickSelect() const { return rightClickSelect_; }
    void SetRightClickSelect(bool Value) { rightClickSelect_ = Value; }
    bool AutoExpand() const { return autoExpand_; }
    void SetAutoExpand(bool Value) { autoExpand_ = Value; }
    Integer ChangeDelay() const { return changeDelay_; }
    void SetChangeDelay(Integer Value) { changeDelay_ = Value; }
    Integer Indent();
    void SetIndent(Integer Value);
    TCustomImageList* Images() const { return images_; }
    void SetImages(TCustomImageList* Value);
    TCustomImageList* StateImages() const { return stateImages_; }
    void SetStateImages(TCustomImageList* Value);

    void SetOnChange(TTVChangedEvent Value) { onChange_ = std::move(Value); }
    void SetOnChanging(TTVChangingEvent Value) { onChanging_ = std::move(Value); }
    void SetOnExpanding(TTVExpandingEvent Value) { onExpanding_ = std::move(Value); }
    void SetOnExpanded(TTVExpandedEvent Value) { onExpanded_ = std::move(Value); }
    void SetOnCollapsing(TTVCollapsingEvent Value) { onCollapsing_ = std::move(Value); }
    void SetOnCollapsed(TTVExpandedEvent Value) { onCollapsed_ = std::move(Value); }
    void SetOnDeletion(TTVExpandedEvent Value) { onDeletion_ = std::move(Value); }
    void SetOnEditing(TTVEditingEvent Value) { onEditing_ = std::move(Value); }
    void SetOnEdited(TTVEditedEvent Value) { onEdited_ = std::move(Value); }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    virtual bool CanChange(TTreeNode* Node);
    virtual void Change(TTreeNode* Node);
    virtual bool CanExpand(TTreeNode* Node);
    virtual void Expand(TTreeNode* Node);
    virtual bool CanCollapse(TTreeNode* Node);
    virtual void Collapse(TTreeNode* Node);
    virtual bool CanEdit(TTreeNode* Node);
    virtual void Edit(const TVITEMW& Item);
    virtual void Delete(TTreeNode* Node);
    // With TVS_INFOTIP (and tool tips on), the hint over a node is the text the parent gives
    // through TVN_GETINFOTIPW, and it lasts while the pointer stays on that node's row.
    void CMHintShow(TMessage& Message) override;
    // The window draws its background in Color and its labels in the font's colour.
    void CMColorChanged(TMessage& Message) override;
    void CMFontChanged(TMessage& Message) override;
    virtual void CNNotify(TMessage& Message);

private:
    friend class TTreeNode;
    friend class TTreeNodes;
    bool HasStyle(DWORD Bit) const { return (style_ & Bit) != 0; }
    void SetStyle(DWORD Bit, bool On);
    void ImageListChange(TObject* Sender);
    TTreeNode* NodeOf(const TVITEMW& Item) const;

    std::unique_ptr<TTreeNodes> items_;
    DWORD style_ = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_EDITLABELS;
    bool createWndRestores_ = true, rightClickSelect_ = false, autoExpand_ = false;
    bool restoring_ = false;     // window items are being made from the nodes
    bool destroyingWnd_ = false;  // the window's own deletion reports are not the nodes' 
    Integer changeDelay_ = 0, indent_ = 19;
    TTreeNode* selected_ = nullptr;  // kept while there is no window
    TCustomImageList* images_ = nullptr;
    TCustomImageList* stateImages_ = nullptr;
    TChangeLink imageLink_, stateImageLink_;
    TTVChangedEvent onChange_, onExpanded_, onCollapsed_, onDeletion_;
    TTVChangingEvent onChanging_;
    TTVExpandingEvent onExpanding_;
    TTVCollapsingEvent onCollapsing_;
    TTVEditingEvent onEditing_;
    TTVEditedEvent onEdited_;
};

class TTreeView : public TCustomTreeView {
    QV_CLASS(TTreeView, TCustomTreeView)
    explicit TTreeView(TComponent* AOwner) : TCustomTreeView(AOwner) {}
};

// ---- List view

class TCustomListView;
class TListItems;

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TIconArrangement { iaTop, iaLeft };
enum TItemChange { ctText, ctImage, ctState };

// A column of the report view.
class TListColumn : public TObject {
    QV_CLASS(TListColumn, TObject)
    explicit TListColumn(TCustomListView* AOwner) : owner_(AOwner) {}
    Integer Index() const;
    const String& Caption() const { return caption_; }
    void SetCaption(const String& Value);
    Integer Width();
    void SetWidth(Integer Value);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment Value);
    // The image of the column's header section in the small images (-1 none).
    Integer ImageIndex() const { return imageIndex_; }
    void SetImageIndex(Integer Value);

private:
    friend class TCustomListView;
    TCustomListView* owner_;
    String caption_;
    Integer imageIndex_ = -1;
    Integer width_ = 50;
    TAlignment alignment_ = taLeftJustify;
};

// An item. In owner-data mode the view hands out items from a small pool, each filled anew by
// OnData at every question: an item handed out stays its row while its holder asks the view
// about a few other rows, and stays a valid object for as long as the view stands, however
// often the owner's data changes (SetCount, Clear); past that it may be refilled with another
// row, never freed.
class TListItem : public TPersistent {
    QV_CLASS(TListItem, TPersistent)
    explicit TListItem(TListItems* AOwner) : owner_(AOwner) {}

    TListItems* Owner() const { return owner_; }
    Integer Index() const { return index_; }
    const String& Caption() const { return caption_; }
    void SetCaption(const String& Value);
    TStrings* SubItems();
    Integer ImageIndex() const { return imageIndex_; }
    void SetImageIndex(Integer Value);
    void* Data() const { return data_; }
    void SetData(void* Value) { data_ = Value; }
    bool Selected() const { return GetState(LVIS_SELECTED); }
    void SetSelected(bool Value) { SetState(LVIS_SELECTED, Value); }
    bool Focused() const { return GetState(LVIS_FOCUSED); }
    void SetFocused(bool Value) { SetState(LVIS_FOCUSED, Value); }
    void MakeVisible(bool PartialOK);
    void Delete();
    // Starts editing the caption in place; false when the view refuses.
    bool EditCaption();
    void CancelEdit();

private:
    friend class TListItems;
    friend class TCustomListView;
    bool GetState(UINT Bit) const;
    void SetState(UINT Bit, bool On);
    void Update();

    TListItems* owner_;
    Integer index_ = -1;
    String caption_;
    std::unique_ptr<TStrings> subItems_;
    Integer imageIndex_ = -1;
    void* data_ = nullptr;
};

class TListItems : public TPersistent {
    QV_CLASS(TListItems, TPersistent)
    explicit TListItems(TCustomListView* AOwner);
    ~TListItems() override;

    TCustomListView* Owner() const { return owner_; }
    // In owner-data mode the count the view shows (SetCount), otherwise the items held.
    Integer Count() const;
    void SetCount(Integer Value);
    // ERangeError "List index out of bounds (%d)" outside 0 .. Count - 1; in owner-data mode
    // the item kept for the index, filled anew by OnData.
    TListItem* Item(Integer Index);
    TListItem* Add();
    TListItem* Insert(Integer Index);
    void Delete(Integer Index);
    void Clear();

private:
    friend class TListItem;
    friend class TCustomListView;
    void Reindex(Integer From);
    // The window's drawing asks about rows no one holds: a scratch item filled by OnData.
    void FetchInto(TListItem& AItem, Integer Index);

    // The owner-data item for the index: the one handed out for it last, else the pool's
    // least recently handed out one.
    TListItem* OwnerDataItem(Integer Index);

    // How many owner-data items are kept: enough for every row a program holds at once, few
    // enough that asking about every row of a huge list keeps no memory per row.
    static constexpr std::size_t OwnerDataPoolSize = 256;
    struct TPooledItem {
        std::unique_ptr<TListItem> Item;
        std::list<std::size_t>::iterator Turn;  // its place in handedOrder_
        bool Indexed = false;                   // stands for its index in byIndex_
    };

    TCustomListView* owner_;
    std::vector<std::unique_ptr<TListItem>> items_;
    Integer ownerCount_ = 0;
    std::vector<TPooledItem> pool_;
    std::unordered_map<Integer, std::size_t> byIndex_;  // index -> place in pool_
    std::list<std::size_t> handedOrder_;                // places in pool_, least recently handed out first
};

// How the icon views lay out their items: the window styles LVS_ALIGNLEFT, LVS_AUTOARRANGE and
// LVS_NOLABELWRAP of the view.
class TIconOptions : public TPersistent {
    QV_CLASS(TIconOptions, TPersistent)
    explicit TIconOptions(TCustomListView* AOwner) : owner_(AOwner) {}

    TIconArrangement Arrangement() const { return arrangement_; }
    void SetArrangement(TIconArrangement Value);
    bool AutoArrange() const { return autoArrange_; }
    void SetAutoArrange(bool Value);
    bool WrapText() const { return wrapText_; }
    void SetWrapText(bool Value);

private:
    TCustomListView* owner_;
    TIconArrangement arrangement_ = iaTop;
    bool autoArrange_ = false;
    bool wrapText_ = true;
};

using TLVChangeEvent = std::function<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVColumnClickEvent = std::function<void(TObject* Sender, TListColumn* Column)>;
using TLVDeletedEvent = std::function<void(TObject* Sender, TListItem* Item)>;
using TLVOwnerDataEvent = std::function<void(TObject* Sender, TListItem* Item)>;
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVEditingEvent = std::function<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = std::function<void(TObject* Sender, TListItem* Item, String& S)>;
using TLVCompareEvent = std::function<void(TObject* Sender, TListItem* Item1, TListItem* Item2, Integer Data, Integer& Compare)>;
// Gets the two items (as their addresses) and the sort's data; negative puts the first first.
using TLVCompare = Integer (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
// Enumerations whose names other units share live in this unit's namespace, reached from
// here and from any unit that includes only this one by the using-directive below, and
// through the unit's name where two such units meet.
namespace ComCtrls {
enum TSortType { stNone, stData, stText, stBoth };
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };
}  // namespace ComCtrls
using namespace ComCtrls;
enum TItemFind { ifData, ifPartialString, ifExactString, ifNearest };
using TLVOwnerDataFindEvent = std::function<void(TObject* Sender, TItemFind Find, const String& FindString,
                                                 const TPoint& FindPosition, void* FindData, Integer StartIndex,
                                                 TSearchDirection Direction, bool Wrap, Integer& Index)>;

class TCustomListView : public TWinControl {
    QV_CLASS(TCustomListView, TWinControl)
    explicit TCustomListView(TComponent* AOwner);
    ~TCustomListView() override;

    TListItems* Items() const { return items_.get(); }
    Integer ColumnCount() const { return static_cast<Integer>(columns_.size()); }
    TListColumn* Column(Integer Index) const;
    TListColumn* AddColumn();
    // Removes the column (its window column too); ERangeError outside 0 .. ColumnCount - 1.
    void DeleteColumn(Integer Index);
    TViewStyle ViewStyle() const { return viewStyle_; }
    void SetViewStyle(TViewStyle Value);
    TIconOptions* IconOptions() const { return iconOptions_.get(); }
    bool OwnerData() const { return ownerData_; }
    // Switching recreates the window and empties the items.
    void SetOwnerData(bool Value);
    bool ShowColumnHeaders() const { return showColumnHeaders_; }
    void SetShowColumnHeaders(bool Value);
    bool ColumnClick() const { return columnClick_; }
    void SetColumnClick(bool Value);
    bool MultiSelect() const { return multiSelect_; }
    void SetMultiSelect(bool Value);
    TCustomImageList* LargeImages() const { return largeImages_; }
    void SetLargeImages(TCustomImageList* Value);
    TCustomImageList* SmallImages() const { return smallImages_; }
    void SetSmallImages(TCustomImageList* Value);
    TListItem* Selected();
    void SetSelected(TListItem* Value);
    TListItem* ItemFocused();
    TListItem* GetItemAt(Integer X, Integer Y);
    Integer SelCount();
    TListItem* TopItem();
    Integer VisibleRowCount();

    // Captions are edited in place unless the view is read-only.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool Value);
    bool IsEditing();
    // Orders the items (not in owner-data mode, where the data is the owner's): by SortProc,
    // else by OnCompare, else as SortType says (captions by default). Selection and focus go
    // along with their items.
    bool CustomSort(TLVCompare SortProc, LPARAM lParam);
    bool AlphaSort();
    ComCtrls::TSortType SortType() const { return sortType_; }
    // Anything but stNone sorts at once.
    void SetSortType(ComCtrls::TSortType Value);

    void SetOnChange(TLVChangeEvent Value) { onChange_ = std::move(Value); }
    void SetOnColumnClick(TLVColumnClickEvent Value) { onColumnClick_ = std::move(Value); }
    void SetOnDeletion(TLVDeletedEvent Value) { onDeletion_ = std::move(Value); }
    void SetOnData(TLVOwnerDataEvent Value) { onData_ = std::move(Value); }
    void SetOnDataFind(TLVOwnerDataFindEvent Value) { onDataFind_ = std::move(Value); }
    void SetOnSelectItem(TLVSelectItemEvent Value) { onSelectItem_ = std::move(Value); }
    void SetOnEditing(TLVEditingEvent Value) { onEditing_ = std::move(Value); }
    void SetOnEdited(TLVEditedEvent Value) { onEdited_ = std::move(Value); }
    const TLVEditedEvent& OnEdited() const { return onEdited_; }
    void SetOnCompare(TLVCompareEvent Value) { onCompare_ = std::move(Value); }

protected:
    void CreateParams(TCreateParams& Params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Dispatch(TMessage& Message) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // With LVS_EX_INFOTIP, the hint over an item is the text the parent gives through
    // LVN_GETINFOTIPW, and it lasts while the pointer stays on that item.
    void CMHintShow(TMessage& Message) override;
    virtual void CNNotify(TMessage& Message);
    virtual bool CanEdit(TListItem* Item);
    // The end of an edit: OnEdited may change the text, which becomes the caption.
    virtual void Edit(const LVITEMW& Item);
    virtual void Change(TListItem* Item, TItemChange Change);
    virtual void ColClick(TListColumn* Column);
    virtual void Delete(TListItem* Item);
    virtual bool OwnerDataFetch(TListItem* Item);

private:
    friend class TListItem;
    friend class TListItems;
    friend class TListColumn;
    friend class TIconOptions;
    DWORD StyleBits() const;
    void UpdateStyle();
    void InsertColumnItem(Integer Index);
    void ImageListChange(TObject* Sender);
    LRESULT Send(UINT Msg, WPARAM W, LPARAM L);

    std::unique_ptr<TListItems> items_;
    std::unique_ptr<TIconOptions> iconOptions_;
    std::vector<std::unique_ptr<TListColumn>> columns_;
    TViewStyle viewStyle_ = vsIcon;
    bool ownerData_ = false, showColumnHeaders_ = true, columnClick_ = true, multiSelect_ = false;
    bool destroyingWnd_ = false;
    TCustomImageList* largeImages_ = nullptr;
    TCustomImageList* smallImages_ = nullptr;
    TChangeLink largeLink_, smallLink_;
    TLVChangeEvent onChange_;
    TLVColumnClickEvent onColumnClick_;
    TLVDeletedEvent onDeletion_;
    TLVOwnerDataEvent onData_;
    TLVOwnerDataFindEvent onDataFind_;
    TLVSelectItemEvent onSelectItem_;
    TLVEditingEvent onEditing_;
    TLVEditedEvent onEdited_;
    TLVCompareEvent onCompare_;
    bool readOnly_ = false;
    ComCtrls::TSortType sortType_ = ComCtrls::stNone;
};

class TListView : public TCustomListView {
    QV_CLASS(TListView, TCustomListView)
    explicit TListView(TComponent* AOwner) : TCustomListView(AOwner) {}
};

// ---- Month calendar: one month in the classic look (a title band with the month and the
// year between two arrow buttons, the day names, six weeks of days, and today's date
// underneath), answering the month-calendar messages of the platform.

constexpr UINT MCM_FIRST = 0x1000;
constexpr UINT MCM_GETCURSEL = MCM_FIRST + 1;
constexpr UINT MCM_SETCURSEL = MCM_FIRST + 2;
constexpr UINT MCM_GETMINREQRECT = MCM_FIRST + 9;
constexpr UINT MCM_HITTEST = MCM_FIRST + 14;

constexpr UINT MCHT_NOWHERE = 0x00000000;
constexpr UINT MCHT_TITLE = 0x00010000;
constexpr UINT MCHT_CALENDAR = 0x00020000;
constexpr UINT MCHT_TODAYLINK = 0x00030000;
constexpr UINT MCHT_NEXT = 0x01000000;
constexpr UINT MCHT_PREV = 0x02000000;
constexpr UINT MCHT_TITLEBK = MCHT_TITLE;
constexpr UINT MCHT_TITLEMONTH = MCHT_TITLE | 0x0001;
constexpr UINT MCHT_TITLEYEAR = MCHT_TITLE | 0x0002;
constexpr UINT MCHT_TITLEBTNNEXT = MCHT_TITLE | MCHT_NEXT | 0x0003;
constexpr UINT MCHT_TITLEBTNPREV = MCHT_TITLE | MCHT_PREV | 0x0003;
constexpr UINT MCHT_CALENDARBK = MCHT_CALENDAR;
constexpr UINT MCHT_CALENDARDATE = MCHT_CALENDAR | 0x0001;
constexpr UINT MCHT_CALENDARDATENEXT = MCHT_CALENDARDATE | MCHT_NEXT;
constexpr UINT MCHT_CALENDARDATEPREV = MCHT_CALENDARDATE | MCHT_PREV;
constexpr UINT MCHT_CALENDARDAY = MCHT_CALENDAR | 0x0002;

// The classic structure is 32 bytes: cbSize, pt, uHit and the date.
struct MCHITTESTINFO {
    UINT cbSize = 32;
    TPoint pt;
    UINT uHit = 0;
    SYSTEMTIME st;
};

class TMonthCalendar : public TWinControl {
    QV_CLASS(TMonthCalendar, TWinControl)
    explicit TMonthCalendar(TComponent* AOwner);

    TDate Date() const { return date_; }
    void SetDate(TDate Value);
    // The first day of the month shown.
    TDate VisibleMonth() const { return month_; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);
    // The smallest rectangle that shows a whole month.
    TRect MinRequiredRect();
    // The hit code (MCHT_*) of a client point and the date there, if any.
    UINT HitTest(TPoint P, TDate* HitDate = nullptr);

protected:
    void CreateParams(TCreateParams& Params) override;
    void Dispatch(TMessage& Message) override;
    void KeyDown(Word& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
    void PaintWindow(HDC DC) override;
    virtual void AdjustSizeToMin();
    // The autosized extent beyond the minimum rectangle (a border of a descendant).
    virtual Integer AutoSizeExtra() { return 0; }

private:
    struct TLayout {
        Integer CellWidth, CellHeight, TitleHeight, GridTop, TodayTop, Width, Height;
        TRect PrevButton, NextButton;
    };
    TLayout Layout();
    Integer FirstWeekDay();  // 0 Sunday .. 6 Saturday
    TDate FirstCellDate();
    void ShowMonth(TDate AnyDay);

    TDate date_ = 0;
    TDate month_ = 0;
    bool autoSize_ = false;
};
