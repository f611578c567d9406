// TTreeView, its nodes and node list over the tree view control. The nodes are the truth:
// the window's items carry a node in their parameter and are made from the nodes whenever the
// window is (re-)created.

#include "platform/ui/ComCtrls.h"
#include "platform/ui/ComCtrlsDispatch.h"

#include "platform/rtl/Format.h"
#include "platform/win/Windows.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps a tree of nodes and mirrors it in a Windows tree view control. Parents own their children
// and the node list owns the roots; an item handle in the node and a node pointer in the item join
// the two sides. Setters store a value in the node and then send it to the item if there is one,
// so the tree also works without a window. Notifications come back through CNNotify, which raises
// the events and, for deleted items, frees the nodes. The flags restoring_ and destroyingWnd_ mute
// that path while the window is rebuilt or torn down.
HWND WindowOf(const TCustomTreeView* tree) {
    auto* t = const_cast<TCustomTreeView*>(tree);
    return t && t->HandleAllocated() ? t->Handle() : nullptr;
}

// Without a window the message is dropped and 0 comes back, which callers read as "none" or
// "failed". This lets the setters run before the window exists.
LRESULT Send(const TCustomTreeView* tree, UINT msg, WPARAM w, LPARAM l) {
    HWND hwnd = WindowOf(tree);
    return hwnd ? SendMessage(hwnd, msg, w, l) : 0;
}

}  // namespace

// ---- TTreeNode

TTreeNode::TTreeNode(TTreeNodes* AOwner) : owner_(AOwner) {}
TTreeNode::~TTreeNode() = default;

TCustomTreeView* TTreeNode::TreeView() const { return owner_ ? owner_->Owner() : nullptr; }

// Counts the ancestors: a root is at level 0, its grandchild at level 2.
Integer TTreeNode::Level() const {
    Integer level = 0;
    for (TTreeNode* p = parent_; p; p = p->parent_) ++level;
    return level;
}

// Searches the siblings from the start, so the cost grows with their number; -1 means the node
// isn't in its parent's list.
Integer TTreeNode::Index() const {
    auto& siblings = owner_->SiblingsOf(parent_);
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<Integer>(i);
    return -1;
}

// Counts the nodes that come before this one from top to bottom, collapsed ones included: after a
// first root with two children, the second root has index 3.
Integer TTreeNode::AbsoluteIndex() const {
    Integer index = 0;
    for (TTreeNode* n = owner_->GetFirstNode(); n && n != this; n = n->GetNext()) ++index;
    return index;
}

TTreeNode* TTreeNode::Item(Integer Index) const {
    if (Index < 0 || Index >= Count()) throw ERangeError(Format(u"List index out of bounds (%d)", {Index}));
    return children_[static_cast<std::size_t>(Index)].get();
}

TTreeNode* TTreeNode::getNextSibling() const {
    auto& siblings = owner_->SiblingsOf(parent_);
    Integer i = Index();
    return i + 1 < static_cast<Integer>(siblings.size()) ? siblings[static_cast<std::size_t>(i + 1)].get() : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const {
    Integer i = Index();
    return i > 0 ? owner_->SiblingsOf(parent_)[static_cast<std::size_t>(i - 1)].get() : nullptr;
}

// Steps through the tree depth first: the first child if there is one, otherwise the next sibling
// of this node or of the nearest ancestor that has one. Null marks the end, and the full walks of
// the list rest on this order.
TTreeNode* TTreeNode::GetNext() const {
    if (!children_.empty()) return children_.front().get();
    for (const TTreeNode* n = this; n; n = n->parent_)
        if (TTreeNode* next = n->getNextSibling()) return next;
    return nullptr;
}

// The reverse of GetNext: the node just before is the deepest last descendant of the previous
// sibling, or the parent when this is the first child.
TTreeNode* TTreeNode::GetPrev() const {
    TTreeNode* prev = getPrevSibling();
    if (!prev) return parent_;
    while (prev->GetLastChild()) prev = prev->GetLastChild();
    return prev;
}

// Looks at the whole chain of ancestors, not just the direct parent. A node isn't its own parent,
// and null gives false.
bool TTreeNode::HasAsParent(TTreeNode* Value) const {
    for (TTreeNode* p = parent_; p; p = p->parent_)
        if (p == Value) return true;
    return false;
}

UINT TTreeNode::StateBits() const {
    UINT state = cut_ ? TVIS_CUT : 0;
    // Overlay masks count from 1 with 0 for none, so index 0 is sent as 1, while -1 adds nothing.
    if (overlayIndex_ >= 0) state |= INDEXTOOVERLAYMASK(static_cast<UINT>(overlayIndex_) + 1);
    return state;
}

// Sends the values named by the mask to the item. Without an item there is nothing to do: the
// fields keep the values, and CreateItems passes them on later.
void TTreeNode::Update(UINT mask) {
    if (!itemId_) return;
    TVITEMW item;
    item.mask = mask | TVIF_HANDLE;
    item.hItem = itemId_;
    item.pszText = text_.data();
    item.iImage = imageIndex_;
    item.iSelectedImage = selectedIndex_;
    item.cChildren = HasChildren() ? 1 : 0;
    item.state = StateBits();
    // Limits the change to the cut and overlay bits, so the item's selected and expanded states
    // stay as they are.
    item.stateMask = TVIS_CUT | TVIS_OVERLAYMASK;
    Send(TreeView(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeNode::SetText(const String& Value) {
    text_ = Value;
    Update(TVIF_TEXT);
}

void TTreeNode::SetImageIndex(Integer Value) {
    imageIndex_ = Value;
    Update(TVIF_IMAGE);
}

void TTreeNode::SetSelectedIndex(Integer Value) {
    selectedIndex_ = Value;
    Update(TVIF_SELECTEDIMAGE);
}

void TTreeNode::SetOverlayIndex(Integer Value) {
    // The item's state has four bits for the overlay, so 15 is the highest mask and 14 the highest
    // index; -1 stands for none.
    overlayIndex_ = std::clamp(Value, -1, 14);
    Update(TVIF_STATE);
}

void TTreeNode::SetCut(bool Value) {
    cut_ = Value;
    Update(TVIF_STATE);
}

bool TTreeNode::DropTarget() const { return TreeView() && TreeView()->DropTarget() == this; }

// Switching off clears the highlight only if this node has it, so another node's highlight isn't
// lost.
void TTreeNode::SetDropTarget(bool Value) {
    if (Value) TreeView()->SetDropTarget(this);
    else if (DropTarget()) TreeView()->SetDropTarget(nullptr);
}

// The flag lets a node show its button before it has children, for instance when they are to be
// added in the expanding event.
bool TTreeNode::HasChildren() const { return hasChildren_ || !children_.empty(); }

void TTreeNode::SetHasChildren(bool Value) {
    hasChildren_ = Value;
    Update(TVIF_CHILDREN);
}

// While there is an item the window's state counts; expanded_ is the saved one for times without a
// window.
bool TTreeNode::Expanded() const {
    if (itemId_ && WindowOf(TreeView()))
        return (Send(TreeView(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(itemId_), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    return expanded_;
}

void TTreeNode::SetExpanded(bool Value) {
    if (itemId_ && WindowOf(TreeView())) {
        // The control does the work here, and expanded_ follows when it reports the change to
        // CNNotify.
        Send(TreeView(), TVM_EXPAND, Value ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(itemId_));
        return;
    }
    // Without a window the rule is kept by hand: a node with nothing below it doesn't become
    // expanded.
    expanded_ = Value && HasChildren();
}

// The node opens before its children are visited, so children that an expanding handler adds are
// opened as well.
void TTreeNode::Expand(bool Recurse) {
    SetExpanded(true);
    if (Recurse)
        for (auto& child : children_) child->Expand(true);
}

// Works from the bottom up, so nodes deeper down are closed too and don't reappear open when this
// one is expanded again.
void TTreeNode::Collapse(bool Recurse) {
    if (Recurse)
        for (auto& child : children_) child->Collapse(true);
    SetExpanded(false);
}

bool TTreeNode::Selected() const { return TreeView() && TreeView()->Selected() == this; }

// Deselecting acts only when this node is the selected one; otherwise it would clear somebody
// else's selection.
void TTreeNode::SetSelected(bool Value) {
    if (Value) TreeView()->SetSelected(this);
    else if (Selected()) TreeView()->SetSelected(nullptr);
}

// DisplayRect gives an empty rectangle when there is no item or the control reports none for it,
// and that counts as not visible.
bool TTreeNode::IsVisible() const {
    TRect r = DisplayRect(false);
    return r.Bottom > r.Top;
}

void TTreeNode::MakeVisible() {
    if (itemId_) Send(TreeView(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(itemId_));
}

TRect TTreeNode::DisplayRect(bool TextOnly) const {
    TRect r{};
    if (!itemId_) return r;
    // The message takes the item in the rectangle's first bytes: copied there, as the rectangle
    // is no item.
    static_assert(sizeof itemId_ <= sizeof r);
    std::memcpy(static_cast<void*>(&r), &itemId_, sizeof itemId_);
    // After a failure the rectangle still holds the bytes of the handle, so a fresh empty one is
    // returned instead.
    if (!Send(TreeView(), TVM_GETITEMRECT, TextOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(&r))) return TRect{};
    return r;
}

// The message returns the edit control's window, so nonzero means that editing began; CNNotify may
// refuse it first.
bool TTreeNode::EditText() {
    return itemId_ && Send(TreeView(), TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(itemId_)) != 0;
}

// The message names no item: it ends whatever edit is under way in the tree, even if that is
// another node's.
void TTreeNode::EndEdit(bool Cancel) { Send(TreeView(), TVM_ENDEDITLABELNOW, Cancel ? TRUE : FALSE, 0); }

void TTreeNode::Delete() { owner_->Delete(this); }

// Takes the first child again on each pass, as deleting it removes it from the list; an iterator
// kept across the calls would be invalid.
void TTreeNode::DeleteChildren() {
    while (!children_.empty()) owner_->Delete(children_.front().get());
}

// Copies the node's own values, but neither its children nor its place or expanded state. The data
// pointer is copied as it is, so both nodes then refer to the same object.
void TTreeNode::Assign(TPersistent* Source) {
    auto* node = dynamic_cast<TTreeNode*>(Source);
    if (!node) {
        inherited::Assign(Source);
        return;
    }
    text_ = node->text_;
    data_ = node->data_;
    imageIndex_ = node->imageIndex_;
    selectedIndex_ = node->selectedIndex_;
    overlayIndex_ = node->overlayIndex_;
    cut_ = node->cut_;
    hasChildren_ = node->hasChildren_;
    // One message with the combined mask brings the item up to date after the fields are set.
    Update(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN);
}

// ---- TTreeNodes

TTreeNodes::~TTreeNodes() = default;

// Walks the whole tree on each call, so take the value once before a loop.
Integer TTreeNodes::Count() const {
    Integer n = 0;
    for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext()) ++n;
    return n;
}

// Walks from the first node to the index, so a loop over indexes takes quadratic time; GetNext is
// the cheaper way through. A negative index matches nothing and throws as well.
TTreeNode* TTreeNodes::Item(Integer Index) const {
    Integer i = 0;
    for (TTreeNode* node = GetFirstNode(); node; node = node->GetNext(), ++i)
        if (i == Index) return node;
    throw ERangeError(Format(u"List index out of bounds (%d)", {Index}));
}

// Turns a window's item into its node, or null. The pointer from the item is compared and not
// followed until a node of the list matches, so a stale or foreign value does no harm. The price
// is a walk through the tree for each lookup.
TTreeNode* TTreeNodes::GetNode(HTREEITEM ItemId) const {
    if (!ItemId) return nullptr;
    TVITEMW item;
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = ItemId;
    if (!Send(owner_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
    auto* node = reinterpret_cast<TTreeNode*>(item.lParam);
    // Only a node of this list answers: the parameter is checked against the nodes.
    for (TTreeNode* n = GetFirstNode(); n; n = n->GetNext())
        if (n == node && n->itemId_ == ItemId) return n;
    return nullptr;
}

// Makes the item for a node and then those below it. The parent's item must exist already, as its
// handle is the place to insert under; a root goes under TVI_ROOT.
void TTreeNodes::CreateItems(TTreeNode* Node, HTREEITEM After) {
    TVINSERTSTRUCTW in;
    in.hParent = Node->parent_ ? Node->parent_->itemId_ : TVI_ROOT;
    in.hInsertAfter = After;
    in.itemex.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN | TVIF_STATE;
    in.itemex.pszText = Node->text_.data();
    in.itemex.iImage = Node->imageIndex_;
    in.itemex.iSelectedImage = Node->selectedIndex_;
    in.itemex.lParam = reinterpret_cast<LPARAM>(Node);
    in.itemex.cChildren = Node->HasChildren() ? 1 : 0;
    in.itemex.state = Node->StateBits();
    in.itemex.stateMask = TVIS_CUT | TVIS_OVERLAYMASK;
    // The handle is stored before the recursion, because the children read it as their parent's.
    Node->itemId_ = reinterpret_cast<HTREEITEM>(Send(owner_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    for (auto& child : Node->children_) CreateItems(child.get(), TVI_LAST);
}

TTreeNode* TTreeNodes::InsertAt(TTreeNode* Parent, std::size_t Position, const String& S, void* Ptr) {
    auto& siblings = SiblingsOf(Parent);
    // Positions past the end mean "append", so callers can pass the size of the list.
    Position = std::min(Position, siblings.size());
    auto node = std::make_unique<TTreeNode>(this);
    // The plain pointer is taken before the move, which leaves the owning one empty.
    TTreeNode* result = node.get();
    node->parent_ = Parent;
    node->text_ = S;
    node->data_ = Ptr;
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(Position), std::move(node));
    // Without a window, or under a parent that has no item yet, only the node is made; CreateWnd
    // builds its item later.
    if (WindowOf(owner_) && (!Parent || Parent->itemId_)) {
        // The control wants the item to insert after: position 2 follows the item of sibling 1,
        // and position 0 has none before it.
        HTREEITEM after = Position == 0 ? TVI_FIRST : siblings[Position - 1]->itemId_;
        CreateItems(result, after);
        // A parent that had no children before shows its button now.
        if (Parent) Parent->Update(TVIF_CHILDREN);
    }
    return result;
}

// Appends at the end of Sibling's level, not right after Sibling; null adds a root.
TTreeNode* TTreeNodes::AddObject(TTreeNode* Sibling, const String& S, void* Ptr) {
    TTreeNode* parent = Sibling ? Sibling->parent_ : nullptr;
    return InsertAt(parent, SiblingsOf(parent).size(), S, Ptr);
}

TTreeNode* TTreeNodes::AddFirst(TTreeNode* Sibling, const String& S) {
    return InsertAt(Sibling ? Sibling->parent_ : nullptr, 0, S, nullptr);
}

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* Parent, const String& S, void* Ptr) {
    return InsertAt(Parent, SiblingsOf(Parent).size(), S, Ptr);
}

TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* Parent, const String& S) { return InsertAt(Parent, 0, S, nullptr); }

// Puts the new node in front of Sibling by taking over its index; null appends a root instead.
TTreeNode* TTreeNodes::Insert(TTreeNode* Sibling, const String& S) {
    if (!Sibling) return InsertAt(nullptr, roots_.size(), S, nullptr);
    return InsertAt(Sibling->parent_, static_cast<std::size_t>(Sibling->Index()), S, nullptr);
}

// Erasing the owning pointer destroys the node with what is left below it, so Node must not be
// used afterwards.
void TTreeNodes::Detach(TTreeNode* Node) {
    auto& siblings = SiblingsOf(Node->parent_);
    auto it = std::find_if(siblings.begin(), siblings.end(), [Node](const auto& p) { return p.get() == Node; });
    if (it != siblings.end()) siblings.erase(it);
}

void TTreeNodes::Delete(TTreeNode* Node) {
    // The flag stops a second deletion of the same node, such as one asked for by a handler of its
    // deletion event.
    if (!Node || Node->deleting_) return;
    if (Node->itemId_ && WindowOf(owner_)) {
        // The window reports every item it deletes; the reports delete the nodes.
        Send(owner_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(Node->itemId_));
        return;
    }
    // This is the way without a window. Children go first, so their deletion events come before
    // the parent's and their parent is still there at the time.
    Node->deleting_ = true;
    while (!Node->children_.empty()) Delete(Node->children_.front().get());
    if (owner_->selected_ == Node) owner_->selected_ = nullptr;
    // Raises the event while the node still exists and stands in its list; Detach then frees it,
    // so the order matters.
    owner_->Delete(Node);
    Detach(Node);
}

// The loop ends because each Delete takes the first root out of the list. With a window that
// happens in CNNotify, so destroyingWnd_ must not be set while this runs.
void TTreeNodes::Clear() {
    while (!roots_.empty()) Delete(roots_.front().get());
}

// Calls may be nested: just the first one turns drawing off, and EndUpdate turns it on again when
// the count is back to 0.
void TTreeNodes::BeginUpdate() {
    if (updateCount_++ == 0 && WindowOf(owner_)) Send(owner_, WM_SETREDRAW, FALSE, 0);
}

void TTreeNodes::EndUpdate() {
    // A call without its BeginUpdate is ignored, so the count doesn't go below 0.
    if (updateCount_ > 0 && --updateCount_ == 0 && WindowOf(owner_)) {
        Send(owner_, WM_SETREDRAW, TRUE, 0);
        // Changes made with drawing off didn't reach the screen, so the whole window is repainted.
        InvalidateRect(WindowOf(owner_), nullptr, TRUE);
    }
}

// ---- TCustomTreeView

TCustomTreeView::TCustomTreeView(TComponent* AOwner) : TWinControl(AOwner), items_(std::make_unique<TTreeNodes>(this)) {
    SetBounds(Left(), Top(), 121, 97);
    // The window colour of its own, not the parent's.
    color_ = clWindow;
    parentColor_ = false;
    SetTabStop(true);
    imageLink_.SetOnChange([this](TObject* sender) { ImageListChange(sender); });
    stateImageLink_.SetOnChange([this](TObject* sender) { ImageListChange(sender); });
}

TCustomTreeView::~TCustomTreeView() {
    // The nodes go first, each told to OnDeletion while the view is still whole.
    items_->Clear();
    // Set after the clearing, since CNNotify ignores reports once it is on and the nodes wouldn't
    // be freed. From here it keeps the two setters below from sending image lists to a window on
    // its way out.
    destroyingWnd_ = true;
    // Setting null takes this view's links out of the image lists, which would otherwise keep
    // pointers to members of a destroyed object.
    SetImages(nullptr);
    SetStateImages(nullptr);
}

void TCustomTreeView::CreateParams(TCreateParams& Params) {
    inherited::CreateParams(Params);
    CreateSubClass(Params, WC_TREEVIEWW);
    // Style bits collected by SetStyle, with or without a window, take effect here when one is
    // created.
    Params.Style |= style_ | WS_TABSTOP;
}

// Brings a new window up to the stored state: settings first, then the items, then what is
// expanded and selected, as those two need item handles.
void TCustomTreeView::CreateWnd() {
    inherited::CreateWnd();
    HWND hwnd = Handle();
    SendMessage(hwnd, TVM_SETINDENT, static_cast<WPARAM>(indent_), 0);
    SendMessage(hwnd, TVM_SETBKCOLOR, 0, ColorToRGB(Color()));
    SendMessage(hwnd, TVM_SETTEXTCOLOR, 0, ColorToRGB(Font()->Color()));
    if (images_) SendMessage(hwnd, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_->Handle()));
    if (stateImages_) SendMessage(hwnd, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(stateImages_->Handle()));
    // The window's items are made from the nodes, in their saved states, without events.
    restoring_ = true;
    for (auto& root : items_->roots_) items_->CreateItems(root.get(), TVI_LAST);
    // Runs after the items are made: a node can't be opened in the window until its children are
    // there.
    for (TTreeNode* n = items_->GetFirstNode(); n; n = n->GetNext())
        if (n->expanded_) SendMessage(hwnd, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(n->itemId_));
    if (selected_ && selected_->itemId_)
        SendMessage(hwnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(selected_->itemId_));
    restoring_ = false;
}

void TCustomTreeView::CMColorChanged(TMessage& Message) {
    inherited::CMColorChanged(Message);
    // The control paints its own background and has to be told; without a window CreateWnd sends
    // the colour later.
    if (HandleAllocated()) SendMessage(Handle(), TVM_SETBKCOLOR, 0, ColorToRGB(Color()));
}

void TCustomTreeView::CMFontChanged(TMessage& Message) {
    inherited::CMFontChanged(Message);
    if (HandleAllocated()) SendMessage(Handle(), TVM_SETTEXTCOLOR, 0, ColorToRGB(Font()->Color()));
}

void TCustomTreeView::DestroyWnd() {
    if (createWndRestores_) {
        // Nodes outlive the window: their states are kept for the next one.
        selected_ = Selected();
        indent_ = Indent();
        for (TTreeNode* n = items_->GetFirstNode(); n; n = n->GetNext()) n->expanded_ = n->Expanded();
        // The handles die with the window. Cleared, they make the setters and Expanded() fall back
        // on the nodes' fields.
        for (TTreeNode* n = items_->GetFirstNode(); n; n = n->GetNext()) n->itemId_ = nullptr;
    } else {
        // The window isn't coming back, so the nodes go too, while its reports still reach
        // CNNotify and raise the deletion events.
        items_->Clear();
        selected_ = nullptr;
    }
    // A window being destroyed reports its items as deleted; the flag makes CNNotify ignore this,
    // or the nodes kept for the next window would be freed.
    destroyingWnd_ = true;
    inherited::DestroyWnd();
    destroyingWnd_ = false;
}

void TCustomTreeView::SetStyle(DWORD Bit, bool On) {
    DWORD style = On ? (style_ | Bit) : (style_ & ~Bit);
    if (style == style_) return;
    style_ = style;
    if (HWND hwnd = WindowOf(this)) {
        // Changes the one bit in the live style and leaves the others, which may have been set on
        // the window directly.
        SetWindowLong(hwnd, GWL_STYLE, static_cast<LONG>((static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & ~Bit) |
                                                         (On ? Bit : 0)));
        InvalidateRect(hwnd, nullptr, TRUE);
    }
}

// With a window its caret item is the truth; selected_ counts without one, and CreateWnd applies
// it.
TTreeNode* TCustomTreeView::Selected() const {
    if (!WindowOf(this)) return selected_;
    return items_->GetNode(reinterpret_cast<HTREEITEM>(Send(this, TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TCustomTreeView::SetSelected(TTreeNode* Value) {
    if (!WindowOf(this)) {
        selected_ = Value;
        return;
    }
    // The control asks before it moves the selection, so a changing handler can still refuse; null
    // clears the selection.
    Send(this, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Value ? Value->itemId_ : nullptr));
}

// The highlight lives in the window alone, so without one the result is null and nothing is saved
// for the next.
TTreeNode* TCustomTreeView::DropTarget() const {
    return items_->GetNode(reinterpret_cast<HTREEITEM>(Send(this, TVM_GETNEXTITEM, TVGN_DROPHILITE, 0)));
}

void TCustomTreeView::SetDropTarget(TTreeNode* Value) {
    Send(this, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(Value ? Value->itemId_ : nullptr));
}

TTreeNode* TCustomTreeView::TopItem() const {
    return items_->GetNode(reinterpret_cast<HTREEITEM>(Send(this, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}

void TCustomTreeView::SetTopItem(TTreeNode* Value) {
    // Null is ignored, as there is no such thing as scrolling to no item.
    if (Value) Send(this, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(Value->itemId_));
}

TTreeNode* TCustomTreeView::GetNodeAt(Integer X, Integer Y) {
    TVHITTESTINFO hit;
    hit.pt = {X, Y};
    auto item = reinterpret_cast<HTREEITEM>(Send(this, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // The button, the indent and the space to the right count as the node's row; a point below the
    // last item gives null.
    if (!(hit.flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON | TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT))) return nullptr;
    return items_->GetNode(item);
}

// The control has an edit window just while a label is being edited.
bool TCustomTreeView::IsEditing() { return Send(this, TVM_GETEDITCONTROL, 0, 0) != 0; }

void TCustomTreeView::FullExpand() {
    for (auto& root : items_->roots_) root->Expand(true);
}

void TCustomTreeView::FullCollapse() {
    for (auto& root : items_->roots_) root->Collapse(true);
}

Integer TCustomTreeView::Indent() {
    return WindowOf(this) ? static_cast<Integer>(Send(this, TVM_GETINDENT, 0, 0)) : indent_;
}

void TCustomTreeView::SetIndent(Integer Value) {
    // The value is kept as well as sent, so a window created later gets it.
    indent_ = Value;
    Send(this, TVM_SETINDENT, static_cast<WPARAM>(Value), 0);
}

// Leaves the old list before joining the new one, so just one list at a time calls back through
// this link. The free notification lets Notification drop the pointer when the list is destroyed
// first.
void TCustomTreeView::SetImages(TCustomImageList* Value) {
    if (Value == images_) return;
    if (images_) {
        images_->UnRegisterChanges(&imageLink_);
        images_->RemoveFreeNotification(this);
    }
    images_ = Value;
    if (images_) {
        images_->RegisterChanges(&imageLink_);
        images_->FreeNotification(this);
    }
    if (!destroyingWnd_) ImageListChange(images_);
}

void TCustomTreeView::SetStateImages(TCustomImageList* Value) {
    if (Value == stateImages_) return;
    if (stateImages_) {
        stateImages_->UnRegisterChanges(&stateImageLink_);
        stateImages_->RemoveFreeNotification(this);
    }
    stateImages_ = Value;
    if (stateImages_) {
        stateImages_->RegisterChanges(&stateImageLink_);
        stateImages_->FreeNotification(this);
    }
    if (!destroyingWnd_) ImageListChange(stateImages_);
}

// Sends both lists whichever changed, so one handler serves both links; a null list takes the
// images off the control.
void TCustomTreeView::ImageListChange(TObject*) {
    if (!WindowOf(this)) return;
    Send(this, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images_ ? images_->Handle() : nullptr));
    Send(this, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(stateImages_ ? stateImages_->Handle() : nullptr));
}

void TCustomTreeView::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    // Two separate tests, because one list may serve in both roles and then both pointers have to
    // go.
    if (AComponent == images_) SetImages(nullptr);
    if (AComponent == stateImages_) SetStateImages(nullptr);
}

// Without a handler the answer is yes; a handler refuses by setting the flag it gets by reference.
// The other Can... methods work the same way.
bool TCustomTreeView::CanChange(TTreeNode* Node) {
    bool allow = true;
    if (onChanging_) onChanging_(this, Node, allow);
    return allow;
}

void TCustomTreeView::Change(TTreeNode* Node) {
    if (onChange_) onChange_(this, Node);
}

bool TCustomTreeView::CanExpand(TTreeNode* Node) {
    bool allow = true;
    if (onExpanding_) onExpanding_(this, Node, allow);
    return allow;
}

// Merely raises the event: the node is already open when CNNotify calls this.
void TCustomTreeView::Expand(TTreeNode* Node) {
    if (onExpanded_) onExpanded_(this, Node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* Node) {
    bool allow = true;
    if (onCollapsing_) onCollapsing_(this, Node, allow);
    return allow;
}

void TCustomTreeView::Collapse(TTreeNode* Node) {
    if (onCollapsed_) onCollapsed_(this, Node);
}

bool TCustomTreeView::CanEdit(TTreeNode* Node) {
    bool allow = true;
    if (onEditing_) onEditing_(this, Node, allow);
    return allow;
}

void TCustomTreeView::Edit(const TVITEMW& Item) {
    TTreeNode* node = NodeOf(Item);
    // A null text means that the edit was cancelled, and the node keeps its old one.
    if (!node || !Item.pszText) return;
    String text(Item.pszText);
    // The handler gets the copy by reference and may change it before it is stored and sent to the
    // item.
    if (onEdited_) onEdited_(this, node, text);
    node->SetText(text);
}

// Raises the deletion event and frees nothing; the callers detach the node afterwards, so a
// handler can still read it.
void TCustomTreeView::Delete(TTreeNode* Node) {
    if (onDeletion_) onDeletion_(this, Node);
}

TTreeNode* TCustomTreeView::NodeOf(const TVITEMW& Item) const { return items_->GetNode(Item.hItem); }

void TCustomTreeView::Dispatch(TMessage& Message) {
    DispatchViewMessage(
        this, Message, [this](TMessage& M) { CNNotify(M); }, [this](TMessage& M) { inherited::Dispatch(M); });
}

void TCustomTreeView::CMHintShow(TMessage& Message) {
    inherited::CMHintShow(Message);
    auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
    if (!info || !HandleAllocated()) return;
    HWND window = Handle();
    // The live style: a host may switch the tips on the window itself.
    auto style = static_cast<DWORD>(GetWindowLong(window, GWL_STYLE));
    if (!(style & TVS_INFOTIP) || (style & TVS_NOTOOLTIPS)) return;
    // Off the nodes any move starts a new rest; on one, the tip lasts while the pointer
    // stays on its row.
    TPoint at = info->CursorPos;
    // Starts with a rectangle of one pixel round the pointer, which stays in force if one of the
    // returns below is taken.
    info->CursorRect = Rect(at.X, at.Y, at.X + 1, at.Y + 1);
    TVHITTESTINFO hit;
    hit.pt = at;
    auto node = reinterpret_cast<HTREEITEM>(SendMessage(window, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (!node || !(hit.flags & TVHT_ONITEM)) return;
    TRect row;
    static_assert(sizeof row >= sizeof node);
    std::memcpy(static_cast<void*>(&row), &node, sizeof node);  // the node goes in, its rectangle comes back
    // FALSE asks for the whole row rather than the text, so moving along the row keeps the tip.
    if (!SendMessage(window, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&row))) return;
    info->CursorRect = row;
    HWND parent = GetParent(window);
    if (!parent) return;
    TVITEMW item;
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = node;
    // Fetches the item's parameter, which the request to the parent has to carry along with the
    // handle.
    SendMessage(window, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    // The parent may leave the buffer as it was: it starts empty and always ends terminated.
    constexpr int TipSize = 1024;
    Char tip[TipSize] = {};
    NMTVGETINFOTIPW request;
    request.hdr.hwndFrom = window;
    request.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(window));
    request.hdr.code = TVN_GETINFOTIPW;
    request.pszText = tip;
    request.cchTextMax = TipSize;
    request.hItem = node;
    request.lParam = item.lParam;
    SendMessage(parent, WM_NOTIFY, request.hdr.idFrom, reinterpret_cast<LPARAM>(&request));
    tip[TipSize - 1] = 0;
    // An empty answer leaves the hint that was already set.
    if (tip[0]) info->HintStr = tip;
}

void TCustomTreeView::CNNotify(TMessage& Message) {
    auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
    // For the notifications that ask permission 0 means yes, so the cases below set 1 just to
    // refuse.
    Message.Result = 0;
    if (!hdr || destroyingWnd_) return;
    auto* nm = reinterpret_cast<NMTREEVIEWW*>(hdr);
    switch (hdr->code) {
    case TVN_SELCHANGINGW:
        // While CreateWnd restores the selection nobody is asked, as the user changed nothing.
        if (!restoring_) Message.Result = CanChange(NodeOf(nm->itemNew)) ? 0 : 1;
        break;
    case TVN_SELCHANGEDW:
        if (!restoring_) Change(NodeOf(nm->itemNew));
        break;
    case TVN_ITEMEXPANDINGW: {
        TTreeNode* node = NodeOf(nm->itemNew);
        if (!node || restoring_) break;
        bool allow = nm->action == TVE_EXPAND ? CanExpand(node) : CanCollapse(node);
        Message.Result = allow ? 0 : 1;
        break;
    }
    case TVN_ITEMEXPANDEDW: {
        TTreeNode* node = NodeOf(nm->itemNew);
        if (!node) break;
        // Recorded even while restoring, so the field agrees with the window; the events are what
        // is held back.
        node->expanded_ = nm->action == TVE_EXPAND;
        if (restoring_) break;
        if (nm->action == TVE_EXPAND) Expand(node);
        else Collapse(node);
        break;
    }
    case TVN_DELETEITEMW: {
        TTreeNode* node = NodeOf(nm->itemOld);
        if (!node) break;
        // Children were reported before; what is left is the node itself.
        node->deleting_ = true;
        // The saved selection must not point to a node that is about to be freed.
        if (selected_ == node) selected_ = nullptr;
        Delete(node);
        node->itemId_ = nullptr;
        // Has to come last: it frees the node, which the event and the lines above still use.
        items_->Detach(node);
        break;
    }
    case TVN_BEGINLABELEDITW: {
        auto* di = reinterpret_cast<NMTVDISPINFOW*>(hdr);
        TTreeNode* node = NodeOf(di->item);
        // Editing is refused for an unknown item or a read-only tree before the handler is asked.
        Message.Result = node && !ReadOnly() && CanEdit(node) ? 0 : 1;
        break;
    }
    case TVN_ENDLABELEDITW:
        // The node takes the (possibly changed) text itself, so the control keeps its own.
        Edit(reinterpret_cast<NMTVDISPINFOW*>(hdr)->item);
        break;
    default: break;
    }
}
