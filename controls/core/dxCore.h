#pragma once
// The lowest layer of the control library. The resource-string repository: every user-visible
// text of the control library is a resource string, registered here under the library part
// (product) it belongs to, so that a localiser can enumerate, translate and query them; and the
// list of objects that want to hear when translations change. Then the operating-system facts
// painters branch on, the units loader, the base exception class, bitmap pixels as 32-bit
// colours, code-page conversions, character classes and locale texts.

#include "platform/rtl/Interfaces.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/ResStrings.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/Graphics.h"
#include "platform/win/Gdi.h"

#include <bitset>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class IdxLocalizerListener : public virtual IInterface {
    QV_INTERFACE(IdxLocalizerListener, "{6A7C3C8B-2E41-4C55-9D0C-5B7A3F1E9C21}")
public:
    virtual void TranslationChanged() = 0;
};

class TdxProductResourceStrings;

// Fills a product with its key names when the product is created.
using TdxAddResourceStringsProcedure = void (*)(TdxProductResourceStrings* AProduct);
// Told the key name and the record of one resource string.
using TdxLocalizationTranslateResStringEvent = std::function<void(const String& AResStringName, PResStringRec AResString)>;

class TdxProductResourceStrings : public TObject {
    QV_CLASS(TdxProductResourceStrings, TObject)

    TdxProductResourceStrings(const String& AName, TdxAddResourceStringsProcedure AInitializeProc);
    ~TdxProductResourceStrings() override;

    // Adds one key; a name already listed (compared without case) is ignored.
    void Add(const String& AResStringName, PResStringRec AResStringAddr);
    void Clear();
    // Position in the sorted name list, -1 when absent.
    Integer GetIndexByName(const String& AName) const;

    const String& Name() const { return name_; }
    Integer ResStringsCount() const { return names_->Count(); }
    String Names(Integer AIndex) const { return names_->Strings(AIndex); }
    PResStringRec Values(Integer AIndex) const;

private:
    String name_;
    TdxAddResourceStringsProcedure initializeProc_;
    std::unique_ptr<TStringList> names_;
};

class TdxResourceStringsRepository : public TObject {
    QV_CLASS(TdxResourceStringsRepository, TObject)

    TdxResourceStringsRepository() = default;
    ~TdxResourceStringsRepository() override;

    void RegisterProduct(const String& AProductName, TdxAddResourceStringsProcedure AAddStringsProc);
    void UnRegisterProduct(const String& AProductName);
    Integer GetProductIndexByName(const String& AName) const;
    // The text of the key in the first product (in registration order) that lists it.
    String GetOriginalValue(const String& AName) const;
    void Translate();

    void AddListener(IdxLocalizerListener* AListener);
    void RemoveListener(IdxLocalizerListener* AListener);
    void NotifyListeners();

    Integer ProductsCount() const { return static_cast<Integer>(products_.size()); }
    // EListError "List index out of bounds (%d)" for a bad index.
    TdxProductResourceStrings* Products(Integer AIndex) const;
    Integer ListenersCount() const { return static_cast<Integer>(listeners_.size()); }

    const TdxLocalizationTranslateResStringEvent& OnTranslateResString() const { return onTranslateResString_; }
    void SetOnTranslateResString(TdxLocalizationTranslateResStringEvent Value) { onTranslateResString_ = std::move(Value); }

private:
    std::vector<std::unique_ptr<TdxProductResourceStrings>> products_;
    std::vector<IdxLocalizerListener*> listeners_;
    TdxLocalizationTranslateResStringEvent onTranslateResString_;
};

// The process-wide repository, created on the first call.
TdxResourceStringsRepository* GetResourceStringsRepository();

// The text of a resource string as the program's string table (with any loaded translation)
// holds it; the repository is not consulted.
String LoadLocalizedString(PResStringRec AResString);

// ---- The base of the library's exceptions

QV_DECLARE_EXCEPTION(EdxException, Exception);

// ---- Operating-system facts, fixed when the core unit starts

extern bool IsWin9X, IsWin95, IsWin98, IsWinME;
extern bool IsWinNT, IsWin2K, IsWin2KOrLater, IsWinXP, IsWinXPOrLater, IsWin2KOrXP;
extern bool IsWinVista, IsWinVistaOrLater, IsWin7, IsWin7OrLater, IsWin8, IsWin8OrLater;
// The process runs under the 64-bit system's 32-bit emulation (never here: a native process).
extern bool IsWin64;

// ---- The units loader

using TdxUnitProc = void (*)();

// Lets units defer their start-up and shut-down work while the library lives in a dynamic
// library, until the host calls dxInitialize and dxFinalize; in an executable each
// start-up step runs at once as its unit registers it.
class TdxUnitsLoader : public TObject {
    QV_CLASS(TdxUnitsLoader, TObject)

    // ADeferStartUp: the module is a dynamic library that is not a package.
    explicit TdxUnitsLoader(bool ADeferStartUp = false) : deferStartUp_(ADeferStartUp) {}
    ~TdxUnitsLoader() override;

    void AddUnit(TdxUnitProc AInitializeProc, TdxUnitProc AFinalizeProc);
    // Runs the finalise procedure when it was listed and the loader is initialised.
    void RemoveUnit(TdxUnitProc AFinalizeProc);
    void Initialize();
    void Finalize();

    bool DeferStartUp() const { return deferStartUp_; }
    bool Initialized() const { return initialized_; }
    const std::vector<TdxUnitProc>& InitializeList() const { return initializeList_; }
    const std::vector<TdxUnitProc>& FinalizeList() const { return finalizeList_; }

private:
    bool deferStartUp_;
    bool initialized_ = false;
    std::vector<TdxUnitProc> initializeList_;
    std::vector<TdxUnitProc> finalizeList_;
};

// The process-wide loader, created on first use and freed by the core unit's shut-down.
TdxUnitsLoader* GetUnitsLoader();
// Puts a loader of the test's choice (a deferring one, say) in place of the process-wide one.
void SetUnitsLoaderForTest(std::unique_ptr<TdxUnitsLoader> ALoader);
// What the host of a dynamic library calls after loading it and before freeing it.
void dxInitialize();
void dxFinalize();

// Start-up and shut-down of the core unit (the first to start, the last to stop). The
// shut-down frees the resource-string repository and the loader; with deferred steps still
// listed it raises EdxException "Need call dxFinalize before free library!" (the loader is
// freed all the same).
void dxCoreInitialization();
void dxCoreFinalization();

// ---- Bitmaps and colours

struct TRGBQuad {
    Byte rgbBlue = 0;
    Byte rgbGreen = 0;
    Byte rgbRed = 0;
    Byte rgbReserved = 0;
    constexpr bool operator==(const TRGBQuad&) const = default;
};
using TRGBColors = std::vector<TRGBQuad>;

// The pixels as 32-bit colours, rows from the top when ATopDownDirection is set; false (and
// nothing read) for an empty bitmap or when some row cannot be read.
bool ReadBitmapColors(TBitmap* ABitmap, TRGBColors& AColors, bool ATopDownDirection);
bool WriteBitmapColors(TBitmap* ABitmap, const TRGBColors& AColors, bool ATopDownDirection);
Integer GetBitmapBitsPerPixel(TBitmap* ABitmap);
bool IsBitmapAlphaUsed(TBitmap* ABitmap);
// alpha × 2^24 + red × 2^16 + green × 2^8 + blue, system colours resolved.
Cardinal ColorToQuadWithAlpha(TColor AColor, Byte AAlpha);
Cardinal SwapRedBlue(Cardinal AValue);
bool GetBitmapObjectInfo(HBITMAP ABitmap, BITMAP& AInfo);

// ---- Text

// ALength -1: the whole text.
String AnsiToWideByCodePage(const AnsiString& AText, Cardinal ACodePage, Integer ALength = -1);
AnsiString WideToAnsiByCodePage(const String& AText, Cardinal ACodePage, Integer ALength = -1);
Word GetWideCharTypeFlags(Char AChar);
bool IsWideCharAlpha(Char AChar);
bool IsWideCharDigit(Char AChar);
String GetLocaleText(Cardinal ALocale, Cardinal AItem, const String& ADefault);
// A 256-bit set of byte values.
using TdxByteSet = std::bitset<256>;
bool IsCharInByteSet(Char AChar, const TdxByteSet& ASet);

// ---- Small routines

void CallNotifyEventIfSet(const TNotifyEvent& AEvent, TObject* ASender);
// Four bytes, little-endian.
void WriteIntegerToStream(TStream* AStream, Integer AValue);
void ExchangeLongWords(Integer& AValue1, Integer& AValue2);
// A zero-filled block; free it with dxFreeMem.
Pointer dxAllocZeroedMemory(std::size_t ASize);
void dxFreeMem(Pointer& APointer);
void cxCopyData(const void* ASource, void* ADestination, std::size_t ACount);
inline void CheckConditionStub(bool) {}
