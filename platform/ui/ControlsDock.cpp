// Docking: controls dragged with dkDock go into dock sites, which keep a list of their clients
// and, with UseDockManager, a dock manager that places the clients and paints their grabbers.
// The plain manager (TDockTree) lets the clients share the site in docking order.

#include "platform/ui/Controls.h"

#include "platform/ui/Forms.h"
#include "platform/win/DrawControls.h"

#include <algorithm>

// ---- TControl

bool TControl::ManualDock(TWinControl* NewDockSite) {
    // Already docked here, so the old site is not asked and nothing moves. A null site never
    // leaves here: undocking has to pass through the steps below.
    if (hostDockSite_ == NewDockSite && NewDockSite) return true;
    if (TWinControl* old = hostDockSite_) {
        // The old site may refuse through its handler. Nothing has changed by then, so the control
        // simply stays docked where it was.
        if (!old->DoUnDock(NewDockSite, this)) return false;
        old->RemoveDockClient(this);
    }
    // Undocking to nowhere ends here: the control has left the client list but keeps its parent
    // and bounds.
    if (!NewDockSite) return true;
    // A docked client is placed by its site's manager, not by alignment.
    SetAlign(alNone);
    // The parent comes before the client list, because AddDockClient makes the manager set bounds
    // that are relative to the new site.
    SetParent(NewDockSite);
    NewDockSite->AddDockClient(this);
    return true;
}

// A handler may leave DragObject null; BeginDrag then makes a TDragDockObject of its own.
void TControl::DoStartDock(TDragDockObject*& DragObject) {
    if (onStartDock_) onStartDock_(this, DragObject);
}

void TControl::DoEndDock(TObject* Target, Integer X, Integer Y) {
    if (onEndDock_) onEndDock_(this, Target, X, Y);
}

// ---- Dock drag object

TCursor TDragDockObject::GetDragCursor(bool Accepted, Integer, Integer) { return Accepted ? crDefault : crNoDrop; }

void TDragDockObject::EndDrag(TObject* Target, Integer X, Integer Y) {
    if (Control()) Control()->DoEndDock(Target, X, Y);
}

// Climbs from the control under the pointer to the nearest dock site, so a point over a docked
// client or something inside it still finds the site around it.
TWinControl* FindDockSite(TPoint Pos) {
    for (TControl* c = FindDragTarget(Pos, false); c; c = c->Parent())
        if (auto* site = dynamic_cast<TWinControl*>(c); site && site->DockSite()) return site;
    return nullptr;
}

// ---- TWinControl as a dock site

void TWinControl::SetDockSite(bool Value) {
    if (dockSite_ == Value) return;
    dockSite_ = Value;
    UpdateDockManager();
}

void TWinControl::SetUseDockManager(bool Value) {
    if (useDockManager_ == Value) return;
    useDockManager_ = Value;
    UpdateDockManager();
}

// Keeps a manager only while both flags are set. Clients docked before that are handed over in
// docking order, so turning the manager on late places them as if it had been there from the
// start.
void TWinControl::UpdateDockManager() {
    if (!dockSite_ || !useDockManager_) {
        dockManager_.reset();
        return;
    }
    if (dockManager_) return;
    dockManager_.reset(CreateDockManager());
    if (!dockManager_) return;
    for (TControl* client : dockClients_) dockManager_->InsertControl(client);
    Invalidate();
}

// The caller owns the result; UpdateDockManager keeps it in dockManager_.
IDockManager* TWinControl::CreateDockManager() { return new TDockTree(this); }

TControl* TWinControl::DockClients(Integer Index) const {
    if (Index < 0 || Index >= DockClientCount()) return nullptr;
    return dockClients_[static_cast<std::size_t>(Index)];
}

// Called by ManualDock once the site is the client's parent. The list and the client's link to the
// site are complete before the manager starts moving controls.
void TWinControl::AddDockClient(TControl* Client) {
    // Docking a listed client again keeps its old place and does not insert it twice.
    if (std::find(dockClients_.begin(), dockClients_.end(), Client) != dockClients_.end()) return;
    dockClients_.push_back(Client);
    Client->hostDockSite_ = this;
    if (dockManager_) dockManager_->InsertControl(Client);
    Invalidate();
}

// Also reached from RemoveControl when a docked client changes its parent. The manager then shares
// the freed space among the clients left.
void TWinControl::RemoveDockClient(TControl* Client) {
    auto it = std::find(dockClients_.begin(), dockClients_.end(), Client);
    if (it == dockClients_.end()) return;
    dockClients_.erase(it);
    Client->hostDockSite_ = nullptr;
    if (dockManager_) dockManager_->RemoveControl(Client);
    Invalidate();
}

// A site without a handler takes whatever is dragged over it; a handler starts from true and may
// turn it down.
void TWinControl::DockOver(TDragDockObject* Source, Integer X, Integer Y, TDragState State, bool& Accept) {
    Accept = true;
    if (onDockOver_) onDockOver_(this, Source, X, Y, State, Accept);
}

void TWinControl::DockDrop(TDragDockObject* Source, Integer X, Integer Y) {
    // Docking precedes the handler, which therefore finds the control already in its zone unless
    // the old site refused to let it go.
    if (Source && Source->Control()) Source->Control()->ManualDock(this);
    if (onDockDrop_) onDockDrop_(this, Source, X, Y);
}

bool TWinControl::DoUnDock(TWinControl* NewTarget, TControl* Client) {
    bool allow = true;
    if (onUnDock_) onUnDock_(this, Client, NewTarget, allow);
    return allow;
}

// ---- TDockTree

TDockTree::TDockTree(TWinControl* DockSite) : dockSite_(DockSite) {}

// One answer decides both directions: a site aligned to top or bottom sets its clients side by
// side with grabbers at their left, other sites stack them with grabbers on top.
bool TDockTree::GrabbersOnTop() const { return dockSite_->Align() != alTop && dockSite_->Align() != alBottom; }

void TDockTree::InsertControl(TControl* Control) {
    if (std::find(clients_.begin(), clients_.end(), Control) == clients_.end()) clients_.push_back(Control);
    ResetBounds(true);
}

void TDockTree::RemoveControl(TControl* Control) {
    std::erase(clients_, Control);
    ResetBounds(true);
}

TRect TDockTree::SiteArea() {
    TRect r = dockSite_->ClientRect();
    dockSite_->AdjustClientRect(r);
    return r;
}

// Gives the whole zone of a client, grabber band included. Hidden or unknown controls get an empty
// rectangle. Three visible clients in a height of 100 get 33 each by division, and the last runs
// from 66 to 100.
void TDockTree::GetControlBounds(TControl* Control, TRect& CtlBounds) {
    CtlBounds = TRect{};
    // Hidden clients are left out before counting, so they leave no gap.
    std::vector<TControl*> shown;
    for (TControl* c : clients_)
        if (c->Visible()) shown.push_back(c);
    auto it = std::find(shown.begin(), shown.end(), Control);
    // Past this check at least one client is visible, so the divisions below never divide by zero.
    if (it == shown.end()) return;
    const auto index = static_cast<Integer>(it - shown.begin());
    const auto count = static_cast<Integer>(shown.size());
    const TRect area = SiteArea();
    // Equal shares; the last zone takes what the division leaves.
    if (GrabbersOnTop()) {
        const Integer share = area.Height() / count;
        const Integer top = area.Top + share * index;
        CtlBounds = TRect{area.Left, top, area.Right, index == count - 1 ? area.Bottom : top + share};
    } else {
        const Integer share = area.Width() / count;
        const Integer left = area.Left + share * index;
        CtlBounds = TRect{left, area.Top, index == count - 1 ? area.Right : left + share, area.Bottom};
    }
}

void TDockTree::AdjustDockRect(TControl*, TRect& ARect) {
    if (GrabbersOnTop())
        ARect.Top += grabberSize_;
    else
        ARect.Left += grabberSize_;
}

void TDockTree::ResetBounds(bool) {
    // Moving a client can make the site align again, and AlignControls calls back here; the flag
    // ends that recursion.
    if (placing_) return;
    placing_ = true;
    auto done = Finally([this] { placing_ = false; });
    for (TControl* c : clients_) {
        if (!c->Visible()) continue;
        TRect zone;
        GetControlBounds(c, zone);
        AdjustDockRect(c, zone);
        // A zone thinner than the grabber turns inside out once the band is taken off; it becomes
        // empty instead.
        if (zone.Right < zone.Left) zone.Right = zone.Left;
        if (zone.Bottom < zone.Top) zone.Bottom = zone.Top;
        if (c->BoundsRect() != zone) c->SetBoundsRect(zone);
    }
}

// Two raised lines along the band, as the host's plain grabber.
void TDockTree::PaintDockFrame(TCanvas* Canvas, TControl*, const TRect& ARect) {
    HDC dc = Canvas->Handle();
    if (GrabbersOnTop()) {
        // The lines cover pixels 3 to 5 and 7 to 9 of the band, with one pixel free between them.
        for (Integer y : {ARect.Top + 3, ARect.Top + 7}) {
            TRect line{ARect.Left + 2, y, ARect.Right - 2, y + 3};
            DrawEdge(dc, &line, BDR_RAISEDINNER, BF_RECT);
        }
    } else {
        for (Integer x : {ARect.Left + 3, ARect.Left + 7}) {
            TRect line{x, ARect.Top + 2, x + 3, ARect.Bottom - 2};
            DrawEdge(dc, &line, BDR_RAISEDINNER, BF_RECT);
        }
    }
}

void TDockTree::PaintSite(HDC DC) {
    TCanvas canvas;
    canvas.SetHandle(DC);
    // The DC is the caller's, so the canvas gives it up before it is destroyed, even when painting
    // raises.
    auto release = Finally([&] { canvas.SetHandle(nullptr); });
    for (TControl* c : clients_) {
        if (!c->Visible()) continue;
        TRect zone;
        // The zone is used without AdjustDockRect, so the lines fall in the band that ResetBounds
        // kept free of the client.
        GetControlBounds(c, zone);
        PaintDockFrame(&canvas, c, zone);
    }
}
