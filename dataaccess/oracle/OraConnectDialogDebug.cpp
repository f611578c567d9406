// The SQL debug window: a statement and its parameters, shown before the statement runs.
#include "dataaccess/framework/REZevivoMonitor.h"
#include "dataaccess/oracle/OraConnectDialog.h"
#include "platform/win/SysMetrics.h"

#include <memory>
#include <optional>

namespace {

// Builds and shows a modal window with a statement's text and parameters, and remembers where the
// user left it. ShowDebugForm drives the rest: it picks a monitor for the wording, fills the memo,
// places the form from the registry, blocks in ShowModal and then writes the final place back. The
// registry is read again for each window and is the only state carried from one to the next. A
// stored place that cannot be used gives way to one computed from the screen.
constexpr Integer DebugFormDefaultHeight = 400;

struct TDebugFormGeometry {
    Integer Left = 0;
    Integer Top = 0;
    Integer Width = 0;
    Integer Height = 0;
};

// On a 1920 by 1080 screen this gives width 960, height 400, left (1920 - 960) / 2 = 480 and top
// (1080 - 400) / 2 = 340.
TDebugFormGeometry DefaultDebugFormGeometry() {
    TDebugFormGeometry g;
    g.Width = Screen->Width() / 2;
    g.Height = DebugFormDefaultHeight;
    g.Left = (Screen->Width() - g.Width) / 2;
    g.Top = (Screen->Height() - g.Height) / 2;
    return g;
}

// A value that is missing or not an integer leaves the default.
void ReadDebugFormValue(TRegistry& Registry, const Char* Name, Integer& Value) {
    if (!Registry.ValueExists(Name)) return;
    try {
        // Value is assigned only after the read has succeeded, so an exception leaves the caller's
        // default intact.
        Value = Registry.ReadInteger(Name);
    } catch (const ERegistryException&) {
        // Someone else's value under our name: the default stands.
    }
}

// The stored place, unless it is unusable: a size that is not positive, or a window that no
// screen shows at all, would open a debug window nobody can see or reach.
TDebugFormGeometry StoredDebugFormGeometry() {
    const TDebugFormGeometry fallback = DefaultDebugFormGeometry();
    TRegistry registry(KEY_READ);
    if (!registry.OpenKeyReadOnly(DebugFormKeyPath)) return fallback;
    // Starting from the default lets each value fall back alone: with just Left stored as 100, the
    // window opens there with the default top, width and height.
    TDebugFormGeometry g = fallback;
    ReadDebugFormValue(registry, u"Left", g.Left);
    ReadDebugFormValue(registry, u"Top", g.Top);
    ReadDebugFormValue(registry, u"Width", g.Width);
    ReadDebugFormValue(registry, u"Height", g.Height);
    // From here on the place is taken or refused as a whole: a stored width of 0 discards the
    // stored left and top too.
    if (g.Width <= 0 || g.Height <= 0) return fallback;
    const TRect bounds = Bounds(g.Left, g.Top, g.Width, g.Height);
    // DEFAULTTONULL makes the call return null when the rectangle touches no monitor. A window
    // stored at left 2000 on a second screen is caught here once only a 1920-wide screen remains;
    // a partly visible one passes.
    if (!MonitorFromRect(&bounds, MONITOR_DEFAULTTONULL)) return fallback;
    return g;
}

// Creates the key when it does not exist yet. If it cannot be opened, the place is dropped without
// an error.
void StoreDebugFormGeometry(TCustomForm* Form) {
    TRegistry registry;
    if (!registry.OpenKey(DebugFormKeyPath, true)) return;
    registry.WriteInteger(u"Left", Form->Left());
    registry.WriteInteger(u"Top", Form->Top());
    registry.WriteInteger(u"Width", Form->Width());
    registry.WriteInteger(u"Height", Form->Height());
}

TFontStyles DebugFormBoldStyle() {
    TFontStyles bold;
    bold.Include(fsBold);
    return bold;
}

// With monitor caption "Ora", owner "Form1", component "Query1" and note "x" the result is "Ora
// Debug: Form1.Query1  [x]". A null component leaves out the names, an empty note the brackets.
String DebugFormCaption(const String& MonitorCaption, TComponent* Component, const String& Note) {
    String caption = MonitorCaption + u" Debug: ";
    if (Component) {
        if (Component->Owner()) caption += Component->Owner()->Name() + u".";
        caption += Component->Name();
    }
    if (!Note.empty()) caption += u"  [" + Note + u"]";
    return caption;
}

// The monitor of the class that is active, or a passive one made for the texts alone.
class TDebugFormMonitor {
public:
    // A null class, or one that is no SQL monitor, is replaced by the base monitor class, so
    // callers may pass the class of a missing connection.
    explicit TDebugFormMonitor(TClass MonitorClass) {
        if (!MonitorClass || !MonitorClass->InheritsFrom(TCustomDASQLMonitor::StaticClass()))
            MonitorClass = TCustomDASQLMonitor::StaticClass();
        FMonitor = TCustomDASQLMonitor::ActiveMonitor(MonitorClass);
        if (!FMonitor) {
            FOwned.reset(MonitorClass->Create<TCustomDASQLMonitor>(nullptr));
            FMonitor = FOwned.get();
        }
    }
    TCustomDASQLMonitor* operator->() const { return FMonitor; }

private:
    TCustomDASQLMonitor* FMonitor = nullptr;
    // Filled only when no active monitor was found; an active one is borrowed through FMonitor and
    // must not be freed here.
    std::unique_ptr<TCustomDASQLMonitor, TFreeDeleter> FOwned;
};

}  // namespace

TDebugForm::TDebugForm(TComponent* Owner) : TForm(Owner) {
    // With key preview the form sees Enter and Escape before the focused memo does, so both close
    // the window.
    SetKeyPreview(true);
    SetOnKeyDown([this](TObject*, Word& Key, TShiftState) {
        if (Key == VK_RETURN || Key == VK_ESCAPE) Close();
    });

    TopPanel = new TPanel(this);
    TopPanel->SetParent(this);
    TopPanel->SetAlign(alTop);
    TopPanel->SetHeight(24);
    TopPanel->SetBevelOuter(bvNone);
    TopPanel->SetBevelInner(bvNone);
    TopPanel->SetCaption(String());
    btClose = new TButton(this);
    btClose->SetParent(TopPanel);
    btClose->SetBounds(0, 1, 150, 22);
    btClose->SetCaption(u"Close");
    btClose->Font()->SetStyle(DebugFormBoldStyle());
    btClose->SetOnClick([this](TObject*) { Close(); });
    lbBeforeExecution = new TLabel(this);
    lbBeforeExecution->SetParent(TopPanel);
    lbBeforeExecution->SetLeft(175);
    lbBeforeExecution->SetTop(5);
    lbBeforeExecution->SetCaption(u"Before execution");
    lbBeforeExecution->Font()->SetStyle(DebugFormBoldStyle());
    lbBeforeExecution->Font()->SetColor(clNavy);

    LeftPanel = new TPanel(this);
    LeftPanel->SetParent(this);
    LeftPanel->SetAlign(alLeft);
    LeftPanel->SetWidth(15);
    LeftPanel->SetBevelInner(bvLowered);
    LeftPanel->SetCaption(String());

    meSQL = new TMemo(this);
    meSQL->SetParent(this);
    meSQL->SetAlign(alClient);
    meSQL->SetReadOnly(true);
    meSQL->SetColor(clBtnFace);
    meSQL->Font()->SetName(u"Courier New");
    meSQL->Font()->SetCharset(DEFAULT_CHARSET);
    meSQL->SetScrollBars(ssBoth);
    meSQL->SetWordWrap(false);
    // First in the tab order, so the text has the focus when the window shows.
    meSQL->SetTabOrder(0);
}

void ShowDebugForm(TClass MonitorClass, TComponent* Component, const String& SQL, const String& Note,
                   TParams* Params) {
    TDebugFormMonitor monitor(MonitorClass);
    // The form has no owner, so this pointer frees it, also when something below raises.
    std::unique_ptr<TDebugForm, TFreeDeleter> form(new TDebugForm(nullptr));
    form->SetCaption(DebugFormCaption(monitor->GetCaption(), Component, Note));
    form->meSQL->SetText(SQL + u"\r\n\r\n" + monitor->GetParams(Params));
    // Puts the caret at the start with nothing selected, so a long statement is shown from its
    // top.
    form->meSQL->SetSelStart(0);
    form->meSQL->SetSelLength(0);
    const TDebugFormGeometry g = StoredDebugFormGeometry();
    form->SetBounds(g.Left, g.Top, g.Width, g.Height);
    form->ShowModal();
    // The bounds are read after the modal loop ends and before the form is freed, so they include
    // the user's moves and resizing.
    StoreDebugFormGeometry(form.get());
}
