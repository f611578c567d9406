#pragma once
// A folder of the tree seen through the first folder interface only, as folders that offer
// no column interface are seen: every call goes to the real folder.

#include "controls/shell/cxShellCommon.h"

class TFolderWithoutColumns : public TInterfacedObject, public IShellFolder {
public:
    explicit TFolderWithoutColumns(IShellFolder* AFolder) : folder_(AFolder) {}

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
        if (IID == IShellFolder::IID || IID == IInterface::IID) {
            *Obj = static_cast<IShellFolder*>(this);
            _AddRef();
            return S_OK;
        }
        *Obj = nullptr;
        return E_NOINTERFACE;
    }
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

private:
    TInterfacePtr<IShellFolder> folder_;
};

// A folder of the tree that gives its items' column values only by property key.
class TFolderWithValuesByKeyOnly : public TInterfacedObject, public IShellFolder2 {
public:
    explicit TFolderWithValuesByKeyOnly(IShellFolder2* AFolder) : folder_(AFolder) {}

    HRESULT QueryInterface(const TGUID& IID, void** Obj) override {
        if (IID == IShellFolder2::IID || IID == IShellFolder::IID || IID == IInterface::IID) {
            *Obj = static_cast<IShellFolder2*>(this);
            _AddRef();
            return S_OK;
        }
        *Obj = nullptr;
        return E_NOINTERFACE;
    }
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

private:
    TInterfacePtr<IShellFolder2> folder_;
};
