/*
 * Drives whole drag and drop operations between two folder windows with injected mouse and key
 * input, and checks the files, the returned effects and the calls made along the way. The fixture
 * builds folders a and b, a window for each, and a recording drop target that wraps the folder's
 * own. DoDragDrop asks the scripted source whether to go on, and each answer may first inject the
 * next input, so the script moves the drag forward from inside the call. The targets write to one
 * shared log, which shows the order of enter, over, leave and drop across both windows.
 */
#include "ShellSandbox.h"

#include "platform/rtl/CodePage.h"
#include "platform/shell/Ole.h"
#include "platform/shell/ShellFolder.h"
#include "platform/win/Input.h"
#include "platform/win/Windows.h"

#include <functional>

namespace {

namespace fs = std::filesystem;

// Passes everything on to a real target and writes down what it was told.
class TRecordingTarget : public TInterfacedObject, public IDropTarget {
public:
    // The log is held by reference, so it must outlive the target; inner is held through a counted
    // pointer, so the caller may release its own reference afterwards.
    TRecordingTarget(std::string name, IDropTarget* inner, std::vector<std::string>& log)
        : name_(std::move(name)), inner_(inner), log_(log) {}
    // These three forward to TInterfacedObject, so calls made through IDropTarget use the object's
    // one reference count.
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }
    HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
        // The inner target runs first because effect is passed in and out: the log must show the
        // effect it chose, not the one offered.
        HRESULT hr = inner_->DragEnter(data, keys, pt, effect);
        Log("enter", *effect);
        return hr;
    }
    HRESULT DragOver(DWORD keys, POINTL pt, DWORD* effect) override {
        HRESULT hr = inner_->DragOver(keys, pt, effect);
        Log("over", *effect);
        return hr;
    }
    HRESULT DragLeave() override {
        log_.push_back(name_ + " leave");
        return inner_->DragLeave();
    }
    HRESULT Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD* effect) override {
        HRESULT hr = inner_->Drop(data, keys, pt, effect);
        Log("drop", *effect);
        return hr;
    }

private:
    void Log(const char* what, DWORD effect) { log_.push_back(name_ + " " + what + " " + std::to_string(effect)); }
    std::string name_;
    TInterfacePtr<IDropTarget> inner_;
    std::vector<std::string>& log_;
};

// A source that behaves as sources do (the button's release drops, Escape cancels) and moves
// the pointer along a script, one step each time it is asked.
class TScriptedSource : public TInterfacedObject, public IDropSource {
public:
    explicit TScriptedSource(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {}
    HRESULT QueryInterface(const TGUID& IID, void** Obj) override { return TInterfacedObject::QueryInterface(IID, Obj); }
    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }
    HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
        // Escape is tested before the button, so it cancels even if the button is up in the same
        // query.
        if (escape) return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
        // The step runs after the checks above, so the input it injects is seen at the next query
        // at the earliest. Once the steps run out the answer stays S_OK, so a script has to end
        // with a button release or Escape.
        if (next_ < steps_.size()) steps_[next_++]();
        return S_OK;
    }
    HRESULT GiveFeedback(DWORD effect) override {
        feedback.push_back(effect);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
    std::vector<DWORD> feedback;

private:
    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
};

// Two folder windows side by side, each registered with its folder's drop target.
class OleDragDrop : public ShellSandbox {
protected:
    void SetUp() override {
        ShellSandbox::SetUp();
        ResetWindowSystem();
        fs::create_directories(home_ + "/a");
        fs::create_directories(home_ + "/b");
        Write(home_ + "/a/one.txt", "one");
        Write(home_ + "/a/two.txt", "two");
        WNDCLASSEX wc;
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = u"OleDragDropTest";
        RegisterClassEx(&wc);
        // The left window covers x from 0 to 99 and the right one from 200 to 299. The gap between
        // them serves as the place where no window is.
        left_ = CreateWindowEx(0, u"OleDragDropTest", u"", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        right_ = CreateWindowEx(0, u"OleDragDropTest", u"", WS_POPUP | WS_VISIBLE, 200, 0, 100, 100, nullptr, nullptr, nullptr,
                                nullptr);
        // Its position is relative to the right window, so on screen it covers x 210 to 239 and y
        // 10 to 39. It gets no drop target here.
        inner_ = CreateWindowEx(0, u"OleDragDropTest", u"", WS_CHILD | WS_VISIBLE, 10, 10, 30, 30, right_, nullptr, nullptr,
                                nullptr);
        // Must come before the registrations, which fail with CO_E_NOTINITIALIZED otherwise.
        ASSERT_EQ(S_OK, OleInitialize(nullptr));
        a_ = Folder(home_ + "/a");
        b_ = Folder(home_ + "/b");
        ASSERT_EQ(S_OK, RegisterDragDrop(left_, Recording("a", a_)));
        ASSERT_EQ(S_OK, RegisterDragDrop(right_, Recording("b", b_)));
    }
    void TearDown() override {
        // Registrations go first, while their windows and OLE are still there.
        RevokeDragDrop(left_);
        RevokeDragDrop(right_);
        // Null if SetUp stopped early at a failed assertion, since TearDown runs even then.
        if (a_) a_->_Release();
        if (b_) b_->_Release();
        OleUninitialize();
        ResetWindowSystem();
        UnregisterClass(u"OleDragDropTest", nullptr);
        ShellSandbox::TearDown();
    }
    // The caller owns the returned reference; TearDown gives back those of a_ and b_.
    static IShellFolder2* Folder(const std::string& path) {
        LPITEMIDLIST pidl = ILFromPath(path);
        IShellFolder2* folder = nullptr;
        EXPECT_EQ(S_OK, ShellFolderOf(pidl, &folder));
        ILFree(pidl);
        return folder;
    }
    IDropTarget* Recording(const char* name, IShellFolder* folder) {
        void* p = nullptr;
        EXPECT_EQ(S_OK, folder->CreateViewObject(nullptr, IDropTarget::IID, &p));
        auto* target = new TRecordingTarget(name, static_cast<IDropTarget*>(p), log_);
        // Gives back the reference from CreateViewObject, only after the recorder has taken its
        // own.
        static_cast<IDropTarget*>(p)->_Release();
        // The function returns a plain pointer, so this entry keeps the recorder alive until the
        // fixture goes.
        owned_.push_back(TInterfacePtr<IDropTarget>(target));
        return target;
    }
    // Builds the data object for files of folder a, with names relative to that folder. The item
    // lists are needed only for the GetUIObjectOf call and are freed here.
    TInterfacePtr<IDataObject> DataOf(std::vector<const Char*> names) {
        std::vector<LPITEMIDLIST> lists;
        for (auto name : names) {
            LPITEMIDLIST pidl = nullptr;
            EXPECT_EQ(S_OK, a_->ParseDisplayName(nullptr, nullptr, name, nullptr, &pidl, nullptr));
            lists.push_back(pidl);
        }
        std::vector<LPCITEMIDLIST> array(lists.begin(), lists.end());
        void* p = nullptr;
        EXPECT_EQ(S_OK, a_->GetUIObjectOf(left_, UINT(array.size()), array.data(), IDataObject::IID, nullptr, &p));
        for (auto pidl : lists) ILFree(pidl);
        // Adopt takes over the reference the call returned, where the plain constructor would add
        // another.
        return TInterfacePtr<IDataObject>::Adopt(static_cast<IDataObject*>(p));
    }

    HWND left_ = nullptr, right_ = nullptr, inner_ = nullptr;
    IShellFolder2* a_ = nullptr;
    IShellFolder2* b_ = nullptr;
    // Declared before owned_ so that it is destroyed after the recorders that refer to it.
    std::vector<std::string> log_;
    std::vector<TInterfacePtr<IDropTarget>> owned_;
};

TEST_F(OleDragDrop, FilesDraggedFromOneFolderWindowToTheOtherMove) {
    auto data = DataOf({u"one.txt", u"two.txt"});
    // The button has to be down before the drag starts, or the source's first answer would be to
    // drop.
    InjectMouseButton(VK_LBUTTON, true, TPoint{50, 50});
    auto* source = new TScriptedSource({[] { InjectMouseMove(TPoint{60, 50}); },
                                        // Over the child window: its parent's registration serves it.
                                        [] { InjectMouseMove(TPoint{220, 20}); },
                                        [] { InjectMouseButton(VK_LBUTTON, false, TPoint{250, 50}); }});
    TInterfacePtr<IDropSource> keep(source);
    // 99 is no drop effect, so a call that left the variable alone would be noticed.
    DWORD effect = 99;
    EXPECT_EQ(DRAGDROP_S_DROP, DoDragDrop(data.Get(), source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect));
    EXPECT_EQ(DROPEFFECT_MOVE, effect);
    // Over its own folder a move is no move at all.
    EXPECT_EQ((std::vector<std::string>{"a enter 0", "a over 0", "a leave", "b enter 2", "b over 2", "b drop 2"}), log_);
    // One value for each enter and over in the log, in the same order: 0 and 0 over a, then 2 and
    // 2 over b.
    EXPECT_EQ((std::vector<DWORD>{0, 0, 2, 2}), source->feedback);
    EXPECT_TRUE(fs::exists(home_ + "/b/one.txt"));
    EXPECT_TRUE(fs::exists(home_ + "/b/two.txt"));
    EXPECT_FALSE(fs::exists(home_ + "/a/one.txt"));
}

TEST_F(OleDragDrop, ControlCopiesEscapeCancelsAndNowhereDropsNothing) {
    struct TCase {
        const char* what;
        std::vector<std::function<void()>> steps;
        HRESULT result;
        DWORD effect;
        // Whether one.txt is expected in b afterwards; the file in a has to stay in every case.
        bool copied;
    } cases[] = {
        {"copy with Control",
         {[] { InjectKey(VK_CONTROL, true); }, [] { InjectMouseMove(TPoint{250, 50}); },
          [] { InjectMouseButton(VK_LBUTTON, false, TPoint{250, 50}); }},
         DRAGDROP_S_DROP, DROPEFFECT_COPY, true},
        {"cancelled with Escape",
         {[] { InjectMouseMove(TPoint{250, 50}); }, [] { InjectKey(VK_ESCAPE, true); }},
         DRAGDROP_S_CANCEL, DROPEFFECT_NONE, false},
        {"released over no window",
         {[] { InjectMouseMove(TPoint{150, 50}); }, [] { InjectMouseButton(VK_LBUTTON, false, TPoint{150, 50}); }},
         DRAGDROP_S_CANCEL, DROPEFFECT_NONE, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        // Clears away the copy an earlier case made, so the check below sees only this drag.
        // Removing a missing file is no error.
        fs::remove(home_ + "/b/one.txt");
        auto data = DataOf({u"one.txt"});
        InjectMouseButton(VK_LBUTTON, true, TPoint{50, 50});
        // Each case needs a new source, as its position in the script never goes back.
        auto* source = new TScriptedSource(c.steps);
        TInterfacePtr<IDropSource> keep(source);
        DWORD effect = 99;
        EXPECT_EQ(c.result, DoDragDrop(data.Get(), source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect));
        EXPECT_EQ(c.effect, effect);
        EXPECT_EQ(c.copied, fs::exists(home_ + "/b/one.txt"));
        EXPECT_TRUE(fs::exists(home_ + "/a/one.txt"));
        // A target that was entered is always left or dropped on.
        if (!log_.empty() && log_.back().rfind("b", 0) == 0) {
            std::string last = log_.back();
            EXPECT_TRUE(last == "b leave" || last.rfind("b drop", 0) == 0) << last;
        }
        // Key and button state outlasts the drag: Control left down would still be held in the
        // next case, and after Escape the button has not been released yet.
        InjectKey(VK_CONTROL, false);
        InjectKey(VK_ESCAPE, false);
        InjectMouseButton(VK_LBUTTON, false, TPoint{150, 50});
    }
}

TEST_F(OleDragDrop, RegistrationRulesAndReferences) {
    // Declared before the pointer that keeps the target, so the log is destroyed after it.
    std::vector<std::string> unused;
    auto* counted = new TRecordingTarget("c", Recording("x", b_), unused);
    TInterfacePtr<IDropTarget> keep(counted);
    EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(left_, counted));
    // A refused registration keeps no reference; only keep holds one.
    EXPECT_EQ(1, counted->RefCount());
    EXPECT_EQ(DRAGDROP_E_INVALIDHWND, RegisterDragDrop(reinterpret_cast<HWND>(0x1234), counted));
    EXPECT_EQ(E_INVALIDARG, RegisterDragDrop(inner_, nullptr));
    // The child accepts a target of its own although its parent already has one.
    ASSERT_EQ(S_OK, RegisterDragDrop(inner_, counted));
    // The registration holds the second reference until it is revoked.
    EXPECT_EQ(2, counted->RefCount());
    EXPECT_EQ(S_OK, RevokeDragDrop(inner_));
    EXPECT_EQ(1, counted->RefCount());
    EXPECT_EQ(DRAGDROP_E_NOTREGISTERED, RevokeDragDrop(inner_));
    OleUninitialize();
    EXPECT_EQ(CO_E_NOTINITIALIZED, RegisterDragDrop(inner_, counted));
    // Balances the call above, so that TearDown finds OLE initialized as SetUp left it.
    ASSERT_EQ(S_OK, OleInitialize(nullptr));
    DWORD effect = 0;
    EXPECT_EQ(E_INVALIDARG, DoDragDrop(nullptr, nullptr, DROPEFFECT_COPY, &effect));
}

}  // namespace
