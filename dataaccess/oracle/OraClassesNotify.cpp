// TOCIChangeNotification: the server's change notification through a client subscription.
#include "dataaccess/oracle/OraClasses.h"

#include "dataaccess/oracle/OraError.h"
#include "platform/win/Messages.h"
#include "platform/win/Windows.h"

#include <map>
#include <optional>

namespace {

// These numbers belong to the client library's interface and must stay as it defines them. They
// are passed as plain ub4 values, so the compiler would not notice a wrong one.
constexpr ub4 OCI_HTYPE_SUBSCRIPTION = 13;
constexpr ub4 OCI_ATTR_SUBSCR_CALLBACK = 95;
constexpr ub4 OCI_ATTR_SUBSCR_CTX = 96;
constexpr ub4 OCI_ATTR_SUBSCR_NAMESPACE = 98;
constexpr ub4 OCI_ATTR_SUBSCR_QOSFLAGS = 225;
constexpr ub4 OCI_ATTR_SUBSCR_TIMEOUT = 227;
constexpr ub4 OCI_ATTR_CHNF_ROWIDS = 402;
constexpr ub4 OCI_ATTR_CHNF_OPERATIONS = 403;
constexpr ub4 OCI_ATTR_CHDES_NFYTYPE = 406;
constexpr ub4 OCI_ATTR_CHDES_TABLE_CHANGES = 408;
constexpr ub4 OCI_ATTR_CHDES_TABLE_NAME = 409;
constexpr ub4 OCI_ATTR_CHDES_TABLE_OPFLAGS = 410;
constexpr ub4 OCI_ATTR_CHDES_TABLE_ROW_CHANGES = 411;
constexpr ub4 OCI_ATTR_CHDES_ROW_ROWID = 412;
constexpr ub4 OCI_ATTR_CHDES_ROW_OPFLAGS = 413;
constexpr ub4 OCI_DTYPE_CHDES = 77;
constexpr ub4 OCI_DTYPE_TABLE_CHDES = 78;
constexpr ub4 OCI_DTYPE_ROW_CHDES = 79;

using TNotificationTable = TOraHandleTable<TOCIChangeNotification, std::recursive_mutex>;

// One table for the process maps a number to each living notification object. The client library
// and the window message carry only that number, so an event arriving after the object's end finds
// no entry instead of a dangling pointer.
TNotificationTable& NotificationTable() { return TNotificationTable::Instance(); }

// Every call reports on the error handle it is given: the connection's, or one of the caller's
// own (the notification thread's reads), never the process-wide one other threads use.
void CheckStatus(sword Status, pOCIError Error) {
    if (Status != OCI_SUCCESS) CheckOCIStatusEx(Status, OCIUnicode, Error);
}

ub4 UIntAttr(void* descriptor, ub4 type, ub4 attribute, pOCIError Error) {
    ub4 value = 0;
    CheckStatus(OCIAttrGet1(descriptor, type, &value, nullptr, attribute, Error), Error);
    return value;
}

// For text the library returns a pointer and a length instead of filling a buffer. A null pointer
// gives an empty string.
String TextAttr(void* descriptor, ub4 type, ub4 attribute, pOCIError Error) {
    void* text = nullptr;
    ub4 size = 0;
    CheckStatus(OCIAttrGet1(descriptor, type, &text, &size, attribute, Error), Error);
    return text ? OCITextToStringLen(text, Integer(size), OCIUnicode) : String();
}

// Flags of 0x6 give insert and update. The other three bits are read for tables only, so a row's
// set never contains cnoAllRows, cnoAlter or cnoDrop.
TChangeNotifyOperations Operations(ub4 flags, bool table) {
    TChangeNotifyOperations result;
    if (flags & 0x2) result.Include(cnoInsert);
    if (flags & 0x4) result.Include(cnoUpdate);
    if (flags & 0x8) result.Include(cnoDelete);
    if (table) {
        if (flags & 0x1) result.Include(cnoAllRows);
        if (flags & 0x10) result.Include(cnoAlter);
        if (flags & 0x20) result.Include(cnoDrop);
    }
    return result;
}

// The descriptors a client collection holds.
template <typename Each>
void ForEachElement(void* collection, pOCIError Error, Each each) {
    // A missing collection is treated as an empty one, so callers can pass on whatever the
    // attribute read gave them.
    if (!collection) return;
    sb4 size = 0;
    CheckStatus(OCICollSize(GlobalOCIEnv, Error, collection, &size), Error);
    for (sb4 k = 0; k < size; ++k) {
        boolean exists = 0;
        void* element = nullptr;
        void* indicator = nullptr;
        CheckStatus(OCICollGetElem(GlobalOCIEnv, Error, collection, k, &exists, &element, &indicator), Error);
        // The library returns the address of the slot that holds the descriptor, hence the extra
        // dereference. Slots marked as not existing are skipped.
        if (exists && element) each(*static_cast<void**>(element));
    }
}

// Copies what the descriptor holds into objects of its own, so the result can outlive the callback
// that supplied the descriptor. A failed read throws, and the partly built change is freed on the
// way out.
std::unique_ptr<TNotifyChange> BuildChange(void* descriptor) {
    const TOCICallErrorHandle error;
    auto change = std::make_unique<TNotifyChange>();
    const ub4 type = UIntAttr(descriptor, OCI_DTYPE_CHDES, OCI_ATTR_CHDES_NFYTYPE, error);
    // A type above 6 has no counterpart in the enumeration and becomes cneNone instead of an
    // invalid value.
    change->NotifyType = type <= 6 ? TChangeNotifyEventType(type) : cneNone;
    // Only object changes carry table details; for every other event TableChanges stays null, and
    // the receiver has to allow for that.
    if (change->NotifyType != cneObjChange) return change;
    change->TableChanges = std::make_unique<TNotifyTableChanges>();
    void* tables = nullptr;
    CheckStatus(OCIAttrGet1(descriptor, OCI_DTYPE_CHDES, &tables, nullptr, OCI_ATTR_CHDES_TABLE_CHANGES, error), error);
    ForEachElement(tables, error, [&](void* tableDescriptor) {
        auto table = std::make_unique<TNotifyTableChange>();
        table->TableName = TextAttr(tableDescriptor, OCI_DTYPE_TABLE_CHDES, OCI_ATTR_CHDES_TABLE_NAME, error);
        table->Operations =
            Operations(UIntAttr(tableDescriptor, OCI_DTYPE_TABLE_CHDES, OCI_ATTR_CHDES_TABLE_OPFLAGS, error), true);
        // With cnoAllRows set no individual rows are read, and RowChanges stays null rather than
        // empty.
        if (!table->Operations.Contains(cnoAllRows)) {
            table->RowChanges = std::make_unique<TNotifyRowChanges>();
            void* rows = nullptr;
            CheckStatus(OCIAttrGet1(tableDescriptor, OCI_DTYPE_TABLE_CHDES, &rows, nullptr,
                                    OCI_ATTR_CHDES_TABLE_ROW_CHANGES, error),
                        error);
            ForEachElement(rows, error, [&](void* rowDescriptor) {
                auto row = std::make_unique<TNotifyRowChange>();
                row->RowId = TextAttr(rowDescriptor, OCI_DTYPE_ROW_CHDES, OCI_ATTR_CHDES_ROW_ROWID, error);
                row->Operations =
                    Operations(UIntAttr(rowDescriptor, OCI_DTYPE_ROW_CHDES, OCI_ATTR_CHDES_ROW_OPFLAGS, error), false);
                table->RowChanges->FItems.push_back(std::move(row));
            });
        }
        change->TableChanges->FItems.push_back(std::move(table));
    });
    return change;
}

}  // namespace

// The number is drawn and entered under the table's lock, so two threads cannot get the same one.
// The entry exists from construction on, before Register can hand the number to the library.
TOCIChangeNotification::TOCIChangeNotification() {
    std::lock_guard guard(NotificationTable().Lock);
    FGCHandle = ++NotificationTable().Last;
    NotificationTable().Objects[FGCHandle] = this;
}

TOCIChangeNotification::~TOCIChangeNotification() {
    try {
        Unregister(FConnection);
    } catch (...) {
        // The handle is gone either way.
    }
    // The callback holds this lock for as long as it uses the object, so the destructor waits here
    // for a running callback to finish. Once the entry is gone, later callbacks find nothing.
    std::lock_guard guard(NotificationTable().Lock);
    NotificationTable().Objects.erase(FGCHandle);
}

// The answer can be out of date at once: the callback may take the handle on another thread when
// the server drops the registration.
bool TOCIChangeNotification::IsActive() {
    std::lock_guard guard(FHandleLock);
    return hOCISubscription != nullptr;
}

// Reading and clearing in one step under the lock means that when Unregister and the callback
// compete, just one of them gets the handle and frees it; the other gets null.
pOCISubscription TOCIChangeNotification::TakeHandle() {
    std::lock_guard guard(FHandleLock);
    pOCISubscription handle = hOCISubscription;
    hOCISubscription = nullptr;
    return handle;
}

void TOCIChangeNotification::Register(TOCIConnection* Connection) {
    if (IsDirectMode()) throw Exception(u"Change notification is not supported in Direct mode");
    if (OCIVersion < 10200) throw Exception(u"OCI 10.2 or greater is needed for change notification");
    if (Connection->GetOracleVersion() < 10200)
        throw Exception(u"Change notification is supported starting with Oracle 10.2");
    // An empty set must be refused: below it would produce a mask of 0, the same value that stands
    // for all operations.
    if (FOperations.Empty()) throw Exception(u"Operations for change notification subscription cannot be empty set");
    TOCIBusyGuard busy(Connection);
    const pOCIError error = Connection->OCIError();
    void* handle = nullptr;
    CheckStatus(OCIHandleAlloc(GlobalOCIEnv, &handle, OCI_HTYPE_SUBSCRIPTION, 0, nullptr), error);
    try {
        // Integer attributes are passed by address and with their size, whereas the callback and
        // its context are themselves the pointer value. Hence the two helpers.
        auto setInt = [&](ub4 attribute, Integer value) {
            CheckStatus(OCIAttrSet2(handle, OCI_HTYPE_SUBSCRIPTION, &value, sizeof value, attribute, error), error);
        };
        auto setPointer = [&](ub4 attribute, void* value) {
            CheckStatus(OCIAttrSet1(handle, OCI_HTYPE_SUBSCRIPTION, value, 0, attribute, error), error);
        };
        setInt(OCI_ATTR_SUBSCR_NAMESPACE, 2);
        setPointer(OCI_ATTR_SUBSCR_CALLBACK, reinterpret_cast<void*>(&TOCIChangeNotification::OCINotifyCallback));
        setInt(OCI_ATTR_CHNF_ROWIDS, 1);
        // A mask of 0 asks for all operations, so it is left at 0 when all three are chosen.
        // Insert and delete alone give 0x2 | 0x8 = 0xA.
        Integer flags = 0;
        if (!(FOperations.Contains(cnoInsert) && FOperations.Contains(cnoUpdate) && FOperations.Contains(cnoDelete))) {
            if (FOperations.Contains(cnoInsert)) flags |= 0x2;
            if (FOperations.Contains(cnoUpdate)) flags |= 0x4;
            if (FOperations.Contains(cnoDelete)) flags |= 0x8;
        }
        setInt(OCI_ATTR_CHNF_OPERATIONS, flags);
        // The object's number travels in the pointer-sized context, not its address; the callback
        // casts it back and looks it up in the table.
        setPointer(OCI_ATTR_SUBSCR_CTX, reinterpret_cast<void*>(std::uintptr_t(FGCHandle)));
        setInt(OCI_ATTR_SUBSCR_TIMEOUT, FTimeOut);
        setInt(OCI_ATTR_SUBSCR_QOSFLAGS, FPersistent ? 1 : 0);
        // The result is not used here. The callback posts to this window from another thread, and
        // events can arrive as soon as the registration succeeds, so the call comes first.
        OraUtilWindow();
        Connection->Check(OCISubscriptionRegister(Connection->GetSvcCtx(), &handle, 1, Connection->OCIError(), 0));
    } catch (...) {
        // The handle has not been stored in the object yet, so this is its only owner and must
        // free it before passing the error on.
        OCIHandleFree(handle, OCI_HTYPE_SUBSCRIPTION);
        throw;
    }
    std::lock_guard guard(FHandleLock);
    hOCISubscription = handle;
    LinkConnection(Connection);
}

// Keeps FConnection and the connection's own list in step. The early return prevents a second
// entry for the same connection, and a null argument only unlinks.
void TOCIChangeNotification::LinkConnection(TOCIConnection* Connection) {
    if (Connection == FConnection) return;
    if (FConnection) std::erase(FConnection->FChangeNotifications, this);
    FConnection = Connection;
    if (FConnection) FConnection->FChangeNotifications.push_back(this);
}

void TOCIChangeNotification::Unregister(TOCIConnection* Connection) {
    // Taking the handle first makes a repeated call harmless: it finds null and returns below.
    // Connection is a copy of the pointer, so it stays usable after LinkConnection clears
    // FConnection, even when the destructor passes that very field.
    pOCISubscription handle = TakeHandle();
    // Also a registration the server already dropped leaves its connection.
    LinkConnection(nullptr);
    if (!handle) return;
    // The server is told only while the session is up, and its answer is not checked. The local
    // handle is freed in either case.
    if (Connection && Connection->GetConnected())
        OCISubscriptionUnRegister(Connection->GetSvcCtx(), handle, Connection->OCIError(), 0);
    OCIHandleFree(handle, OCI_HTYPE_SUBSCRIPTION);
}

// Registers on first use. The result can still be null if the server drops the registration
// between the two steps.
pOCISubscription TOCIChangeNotification::GetSubscriptionHandle(TOCIConnection* Connection) {
    if (!IsActive()) Register(Connection);
    std::lock_guard guard(FHandleLock);
    return hOCISubscription;
}

void TOCIChangeNotification::SetEnabled(bool Value) {
    if (Value != FEnabled) {
        // The lock is held through the server call so that the callback cannot take and free the
        // handle meanwhile. Without a handle, only the flag changes.
        std::lock_guard guard(FHandleLock);
        if (hOCISubscription) {
            // The connection it was registered through, in its turn; else a handle of its own.
            TOCIBusyGuard busy(FConnection);
            std::optional<TOCICallErrorHandle> own;
            if (!FConnection) own.emplace();
            const pOCIError error = FConnection ? FConnection->OCIError() : static_cast<pOCIError>(*own);
            CheckStatus(Value ? OCISubscriptionEnable(hOCISubscription, error, 0)
                              : OCISubscriptionDisable(hOCISubscription, error, 0),
                        error);
        }
    }
    // Reached only if the call succeeded; after an exception the old value stands and a repeated
    // attempt is not skipped as unchanged.
    FEnabled = Value;
}

// Enabling acts at once on a live subscription. Timeout, persistence and operations are read only
// by Register, so a change to them takes effect with the next registration.
bool TOCIChangeNotification::SetProp(Integer Prop, const Variant& Value) {
    switch (Prop) {
        case prChangeNotifyEnabled: SetEnabled(Value.AsBoolean()); break;
        case prChangeNotifyTimeOut: FTimeOut = Value.AsInteger(); break;
        case prChangeNotifyPersistent: FPersistent = Value.AsBoolean(); break;
        case prChangeNotifyOperations: {
            // Bits are counted by enumeration position and are not the library's mask that
            // Register builds. The value replaces the whole set: other bits are ignored, and 0
            // leaves an empty set, which Register refuses.
            const Integer bits = Value.AsInteger();
            FOperations = TChangeNotifyDMLOperations();
            if (bits & (1 << cnoInsert)) FOperations.Include(cnoInsert);
            if (bits & (1 << cnoUpdate)) FOperations.Include(cnoUpdate);
            if (bits & (1 << cnoDelete)) FOperations.Include(cnoDelete);
            break;
        }
        default: RaiseUnknownProp(Prop);
    }
    return true;
}

// No property can be read back; each number is reported as unknown.
bool TOCIChangeNotification::GetProp(Integer Prop, Variant&) { RaiseUnknownProp(Prop); }

sb4 TOCIChangeNotification::OCINotifyCallback(void* Context, pOCISubscription, void*, ub4, void* Descriptor, ub4) {
    try {
        std::lock_guard guard(NotificationTable().Lock);
        auto it = NotificationTable().Objects.find(Cardinal(reinterpret_cast<std::uintptr_t>(Context)));
        if (it == NotificationTable().Objects.end()) return 0;  // the object is gone: nothing to tell
        TOCIChangeNotification* self = it->second;
        // The change is built before checking for a listener, because a dropped registration must
        // release its handle even if nobody listens.
        std::unique_ptr<TNotifyChange> change = BuildChange(Descriptor);
        if (change->NotifyType == cneDereg) {
            // The server dropped the registration: the handle is freed here, once.
            if (pOCISubscription handle = self->TakeHandle()) OCIHandleFree(handle, OCI_HTYPE_SUBSCRIPTION);
        }
        if (!self->FOnChange) return 0;
        HWND window = static_cast<HWND>(OraUtilWindow());
        // The message carries the raw pointer, and Deliver takes it over. Ownership is given up
        // only after a successful post; otherwise the change is freed here.
        if (PostMessage(window, WM_ORA_CHANGENOTIFY, WPARAM(self->FGCHandle), reinterpret_cast<LPARAM>(change.get())))
            change.release();
    } catch (...) {
        // The client library cannot take an exception: the event is lost.
    }
    return 0;
}

void TOCIChangeNotification::Deliver(Cardinal Handle, TNotifyChange* Change) {
    // Ownership is taken before anything else, so the change is freed on the early return and also
    // when the callback throws.
    std::unique_ptr<TNotifyChange> owned(Change);
    TChangeNotifyCallback callback;
    {
        // The callback is copied under the lock but called after its release. It may therefore run
        // long or destroy the notification without holding up the notification thread.
        std::lock_guard guard(NotificationTable().Lock);
        auto it = NotificationTable().Objects.find(Handle);
        if (it == NotificationTable().Objects.end()) return;  // destroyed meanwhile: the event is dropped
        callback = it->second->FOnChange;
    }
    // The table changes are lent for the duration of the call, and are null unless the event is an
    // object change.
    if (callback) callback(owned->NotifyType, owned->TableChanges.get());
}

// --- TOCIConnection ---------------------------------------------------------------------------

void TOCIConnection::UnregisterChangeNotifications() {
    // Unregister removes entries from this very list, so the loop takes the last one each time
    // instead of iterating. The server is told only if the connection is still up, so this has to
    // run before disconnecting.
    while (!FChangeNotifications.empty()) {
        TOCIChangeNotification* notification = FChangeNotifications.back();
        try {
            notification->Unregister(this);
        } catch (...) {
            // The subscription is freed whatever the server answered.
        }
        // Unregister unlinks it; this guards the loop should it not.
        std::erase(FChangeNotifications, notification);
    }
}
