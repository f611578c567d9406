#pragma once
// Folders of the tree seen through adapters that change one thing and hand every other call to
// the real folder: one offering the first folder interface only, as folders without a column
// interface are seen, and one giving its items' column values only by property key.

#include "controls/shell/cxShellCommon.h"

#include <initializer_list>

// Hands the first folder interface's calls to the folder it wraps.
template <typename TFolderInterface>
class TForwardingFolder : public TInterfacedObject, public TFolderInterface {
public:
    explicit TForwardingFolder(TFolderInterface* AFolder) : folder_(AFolder) {}

    Integer _AddRef() override { return TInterfacedObject::_AddRef(); }
    Integer _Release() override { return TInterfacedObject::_Release(); }

    HRESULT ParseDisplayName(HWND hwnd, void* pbc, const Char* name, ULONG* eaten, LPITEMIDLIST* ppidl,
                             ULONG* attributes) override {
        return folder_->ParseDisplayName(hwnd, pbc, name, eaten, ppidl, attributes);
    }
    HRESULT EnumObjects(HWND hwnd, DWORD flags, IEnumIDList** out) override { return folder_->EnumObjects(hwnd, flags, out); }
    HRESULT BindToObject(LPCITEMIDLIST pidl, void* pbc, const TGUID& riid, void** ppv) override {
        return folder_->BindToObject(pidl, pbc, riid, ppv);
    }
    HRESULT CompareIDs(LPARAM lParam, LPCITEMIDLIST a, LPCITEMIDLIST b) override { return folder_->CompareIDs(lParam, a, b); }
    HRESULT CreateViewObject(HWND hwnd, const TGUID& riid, void** ppv) override {
        return folder_->CreateViewObject(hwnd, riid, ppv);
    }
    HRESULT GetAttributesOf(UINT cidl, LPCITEMIDLIST* apidl, ULONG* rgfInOut) override {
        return folder_->GetAttributesOf(cidl, apidl, rgfInOut);
    }
    HRESULT GetUIObjectOf(HWND hwnd, UINT cidl, LPCITEMIDLIST* apidl, const TGUID& riid, UINT* reserved, void** ppv) override {
        return folder_->GetUIObjectOf(hwnd, cidl, apidl, riid, reserved, ppv);
    }
    HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, DWORD flags, STRRET* name) override {
        return folder_->GetDisplayNameOf(pidl, flags, name);
    }
    HRESULT SetNameOf(HWND hwnd, LPCITEMIDLIST pidl, const Char* name, DWORD flags, LPITEMIDLIST* out) override {
        return folder_->SetNameOf(hwnd, pidl, name, flags, out);
    }

protected:
    // Answers the interfaces listed, as the adapter itself.
    HRESULT QueryFolder(const TGUID& IID, void** Obj, std::initializer_list<TGUID> Offered) {
        for (const TGUID& offered : Offered)
            if (IID == offered) {
                *Obj = static_cast<TFolderInterface*>(this);
                _AddRef();
                return S_OK;
            }
        *Obj = nullptr;
        return E_NOINTERFACE;
    }

    TInterfacePtr<TFolderInterface> folder_;
};

class TFolderWithoutColumns : public TForwardingFolder<IShellFolder> {
public:
    using TForwardingFolder::TForwardingFolder;

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
        return QueryFolder(IID, Obj, {IShellFolder::IID, IInterface::IID});
    }
};

class TFolderWithValuesByKeyOnly : public TForwardingFolder<IShellFolder2> {
public:
    using TForwardingFolder::TForwardingFolder;

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
        return QueryFolder(IID, Obj, {IShellFolder2::IID, IShellFolder::IID, IInterface::IID});
    }
    HRESULT GetDefaultColumnState(UINT column, DWORD* flags) override {
        return folder_->GetDefaultColumnState(column, flags);
    }
    // Titles only: an item's texts are refused, so they come by key.
    HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT column, SHELLDETAILS* details) override {
        return pidl ? E_NOTIMPL : folder_->GetDetailsOf(pidl, column, details);
    }
    HRESULT MapColumnToSCID(UINT column, SHCOLUMNID* key) override { return folder_->MapColumnToSCID(column, key); }
    HRESULT GetDetailsEx(LPCITEMIDLIST pidl, const SHCOLUMNID* key, Variant* value) override {
        return folder_->GetDetailsEx(pidl, key, value);
    }
};
