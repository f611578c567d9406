#pragma once
// The one object of the library that knows the locale's date, time and currency formats in the
// forms the editors need: format strings parsed into items, edit masks for the picture mask and
// the regular-expression mask, display formats for masked editing and a currency display
// format. It hears the system's settings changes through its hidden window and tells its
// listeners when the formats change.

#include "controls/core/cxDateUtils.h"
#include "controls/core/cxMessageWindow.h"
#include "controls/core/dxCore.h"
#include "platform/rtl/FormatSettings.h"

#include <array>
#include <memory>
#include <vector>

enum TcxDateTimeFormatItemKind {
    dtikString, dtikYear, dtikMonth, dtikDay, dtikHour, dtikMin, dtikSec, dtikMSec, dtikTimeSuffix,
    dtikDateSeparator, dtikTimeSeparator
};
using TcxDateTimeFormatItemKindArray = std::array<bool, dtikTimeSeparator + 1>;

class TcxDateTimeFormatItem : public TObject {
    QV_CLASS(TcxDateTimeFormatItem, TObject)
    TcxDateTimeFormatItem() = default;
    TcxDateTimeFormatItem(TcxDateTimeFormatItemKind AKind, const String& AData) : Kind(AKind), Data(AData) {}

    TcxDateTimeFormatItemKind Kind = dtikString;
    // A field's upper-case letter as often as the format writes it ("12"/"24" before an hour's);
    // a time suffix as parsed; literal text itself.
    String Data;
};

class TcxDateTimeFormatInfo : public TObject {
    QV_CLASS(TcxDateTimeFormatInfo, TObject)
    TcxDateTimeFormatInfo() { FDefinedItems.fill(false); }

    void AddItem(TcxDateTimeFormatItemKind AKind, const String& AData);
    void RemoveItem(Integer AIndex);
    void ClearFormatInfo();
    Integer ItemCount() const { return Integer(FItems.size()); }
    TcxDateTimeFormatItem* Items(Integer AIndex) const { return FItems[std::size_t(AIndex)].get(); }
    bool DefinedItems(TcxDateTimeFormatItemKind AKind) const { return FDefinedItems[AKind]; }
    void SetDefinedItems(TcxDateTimeFormatItemKind AKind, bool Value) { FDefinedItems[AKind] = Value; }

private:
    TcxDateTimeFormatItemKindArray FDefinedItems;
    std::vector<std::unique_ptr<TcxDateTimeFormatItem>> FItems;
};

enum TcxTimeSuffixKind { tskAP, tskAMPM, tskAMPMString };

struct TcxDateTimeFormatItemInfo {
    TcxDateTimeFormatItemKind Kind = dtikString;
    Integer ItemZoneStart = 0;
    Integer ItemZoneLength = 0;
    TcxTimeSuffixKind TimeSuffixKind = tskAP;
};

class IcxFormatControllerListener : public virtual IInterface {
    QV_INTERFACE(IcxFormatControllerListener, "{A7F2F6D3-1A7D-4295-A6E6-9297BD83D0DE}")
public:
    virtual void FormatChanged() = 0;
};

// Listeners that also implement this hear of clock changes.
class IcxFormatControllerTimeListener : public virtual IInterface {
    QV_INTERFACE(IcxFormatControllerTimeListener, "{5E33A2A7-0C77-415F-A359-112103E54937}")
public:
    virtual void TimeChanged() = 0;
};

class TcxFormatController : public TcxMessageWindow, public IdxLocalizerListener {
    QV_CLASS(TcxFormatController, TcxMessageWindow)
    // Reads the formats at once and listens to the resource-string repository.
    TcxFormatController();
    ~TcxFormatController() override;

    virtual void AddListener(IcxFormatControllerListener* AListener);
    virtual void RemoveListener(IcxFormatControllerListener* AListener);
    void BeginUpdate() { ++FLockCount; }
    // The last one tells the listeners (without rebuilding the formats).
    void EndUpdate();
    void NotifyListeners();
    void GetFormats();

    // The regular-expression mask of a format: of date and time kind when it has an hour.
    String RegExprCustomDateEditMask(const String& AFormatString);
    bool GetDateTimeFormatItemStandardMaskInfo(TcxDateTimeFormatInfo* AFormatInfo, Integer APosition,
                                               TcxDateTimeFormatItemInfo& AItemInfo);
    Integer GetDateTimeStandardMaskStringLength(TcxDateTimeFormatInfo* AFormatInfo);

    // Parses a format string ("" means "C") into the cleared info; a G clears it all.
    void ParseFormat(const String& AFormatString, TcxDateTimeFormatInfo* AFormatInfo);

    bool AssignedCurrencyFormat() const { return FAssignedCurrencyFormat; }
    void SetAssignedCurrencyFormat(bool Value) { SetFlag(FAssignedCurrencyFormat, Value); }
    bool AssignedRegExprDateEditMask() const { return FAssignedRegExprDateEditMask; }
    void SetAssignedRegExprDateEditMask(bool Value) { SetFlag(FAssignedRegExprDateEditMask, Value); }
    bool AssignedRegExprDateTimeEditMask() const { return FAssignedRegExprDateTimeEditMask; }
    void SetAssignedRegExprDateTimeEditMask(bool Value) { SetFlag(FAssignedRegExprDateTimeEditMask, Value); }
    bool AssignedStandardDateEditMask() const { return FAssignedStandardDateEditMask; }
    void SetAssignedStandardDateEditMask(bool Value) { SetFlag(FAssignedStandardDateEditMask, Value); }
    bool AssignedStandardDateTimeEditMask() const { return FAssignedStandardDateTimeEditMask; }
    void SetAssignedStandardDateTimeEditMask(bool Value) { SetFlag(FAssignedStandardDateTimeEditMask, Value); }
    bool AssignedStartOfWeek() const;
    // True assigns the locale's start of week, false drops the assignment; nobody is told.
    void SetAssignedStartOfWeek(bool Value);

    const String& CurrencyFormat() const { return FCurrencyFormat; }
    void SetCurrencyFormat(const String& Value) { SetText(FCurrencyFormat, FAssignedCurrencyFormat, Value); }
    const String& RegExprDateEditMask() const { return FRegExprDateEditMask; }
    void SetRegExprDateEditMask(const String& Value) {
        SetText(FRegExprDateEditMask, FAssignedRegExprDateEditMask, Value);
    }
    const String& RegExprDateTimeEditMask() const { return FRegExprDateTimeEditMask; }
    void SetRegExprDateTimeEditMask(const String& Value) {
        SetText(FRegExprDateTimeEditMask, FAssignedRegExprDateTimeEditMask, Value);
    }
    const String& StandardDateEditMask() const { return FStandardDateEditMask; }
    void SetStandardDateEditMask(const String& Value) {
        SetText(FStandardDateEditMask, FAssignedStandardDateEditMask, Value);
    }
    const String& StandardDateTimeEditMask() const { return FStandardDateTimeEditMask; }
    void SetStandardDateTimeEditMask(const String& Value) {
        SetText(FStandardDateTimeEditMask, FAssignedStandardDateTimeEditMask, Value);
    }
    const String& DateEditFormat() const { return FDateEditFormat; }
    const String& DateEditMask() const { return FDateEditMask; }
    const String& MaskedDateEditFormat() const { return FMaskedDateEditFormat; }
    const String& MaskedDateTimeEditFormat() const { return FMaskedDateTimeEditFormat; }
    TcxFirstWeekOfYear FirstWeekOfYear() const { return FFirstWeekOfYear; }
    void SetFirstWeekOfYear(TcxFirstWeekOfYear Value);
    bool UseHostDateTimeFormats() const { return FUseHostDateTimeFormats; }
    void SetUseHostDateTimeFormats(bool Value);
    TDay StartOfWeek() const;
    void SetStartOfWeek(TDay Value);
    const TFormatSettings& LocalFormatSettings() const { return FLocalFormatSettings; }
    bool LocalIsGregorianCalendar() const { return FLocalIsGregorianCalendar; }
    TcxDateTimeFormatInfo* DateFormatInfo() const { return FDateFormatInfo.get(); }
    TcxDateTimeFormatInfo* DateTimeFormatInfo() const { return FDateTimeFormatInfo.get(); }
    TcxDateTimeFormatInfo* TimeFormatInfo() const { return FTimeFormatInfo.get(); }

    // The formats the masks come from.
    String DateFormat() const;
    String TimeFormat() const;
    String DateTimeFormat() const { return DateFormat() + u" " + TimeFormat(); }

protected:
    void HandleWindowMessage(TMessage& Message) override;
    // The repository's translations changed.
    void TranslationChanged() override { FormatChanged(); }

private:
    enum TMaskKind { mkDate, mkTime, mkDateTime };

    void FormatChanged();
    void SetFlag(bool& AField, bool Value);
    void SetText(String& AField, bool& AAssigned, const String& Value);
    void ReadLocalSettings();
    void SettingsChanged(const Char* ASection);
    void TimeChangedNotify();
    bool IsListener(IcxFormatControllerListener* AListener) const;

    String BuildCurrencyFormat() const;
    String BuildDateEditFormat() const;
    String StandardMask(TcxDateTimeFormatInfo* AInfo, TMaskKind AKind) const;
    String RegExprMask(TcxDateTimeFormatInfo* AInfo, TMaskKind AKind) const;
    String MaskedDisplayFormat(TcxDateTimeFormatInfo* AInfo) const;
    Integer TimeSuffixLength(const String& AData) const;
    // The edit-text positions an item takes in its standard mask.
    Integer ZoneLength(const TcxDateTimeFormatItem* AItem) const;

    bool FAssignedCurrencyFormat = false;
    bool FAssignedRegExprDateEditMask = false;
    bool FAssignedRegExprDateTimeEditMask = false;
    bool FAssignedStandardDateEditMask = false;
    bool FAssignedStandardDateTimeEditMask = false;
    String FCurrencyFormat;
    String FDateEditFormat;
    String FDateEditMask;
    TcxFirstWeekOfYear FFirstWeekOfYear = fwySystem;
    std::vector<IcxFormatControllerListener*> FList;
    TFormatSettings FLocalFormatSettings;
    bool FLocalIsGregorianCalendar = true;
    Integer FLockCount = 0;
    String FMaskedDateEditFormat;
    String FMaskedDateTimeEditFormat;
    String FRegExprDateEditMask;
    String FRegExprDateTimeEditMask;
    String FStandardDateEditMask;
    String FStandardDateTimeEditMask;
    bool FUseHostDateTimeFormats = false;
    std::unique_ptr<TcxDateTimeFormatInfo> FDateFormatInfo;
    std::unique_ptr<TcxDateTimeFormatInfo> FDateTimeFormatInfo;
    std::unique_ptr<TcxDateTimeFormatInfo> FTimeFormatInfo;
};

// The process-wide controller, created on first use (none once the unit has stopped).
TcxFormatController* GetFormatController();

void cxFormatControllerInitialization();
void cxFormatControllerFinalization();
