#pragma once
// The panels library's common unit: colour arithmetic on a 0..240 HSL scale, gradient fills,
// frame lines in the library's frame styles, the combined panel border, the group-bar
// background, the parent-background copy under transparent controls, angled fonts; the
// settings store (TRzRegIniFile) and the frame controller that pushes custom framing to its
// client controls; the process-wide list that makes controls blink on one timer.

#include "platform/rtl/Component.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ExtCtrls.h"
#include "platform/ui/Graphics.h"

#include <functional>
#include <memory>
#include <vector>

// ---- Enumerations
enum TFrameStyleEx {
    fsNone, fsFlat, fsGroove, fsBump, fsLowered, fsButtonDown, fsRaised, fsButtonUp, fsStatus, fsPopup,
    fsFlatBold, fsFlatRounded
};
// The subrange fsNone..fsFlatBold.
using TFrameStyle = TFrameStyleEx;
// Enumerations whose names other units share live in this unit's namespace, reached from
// here and from any unit that includes only this one by the using-directive below, and
// through the unit's name where two such units meet.
namespace RzCommon {
enum TSide { sdLeft, sdTop, sdRight, sdBottom };
}  // namespace RzCommon
using namespace RzCommon;
using TSides = TSet<TSide, 8>;
inline constexpr TSides sdAllSides{RzCommon::sdLeft, RzCommon::sdTop, RzCommon::sdRight, RzCommon::sdBottom};
enum TGradientDirection {
    gdDiagonalUp, gdDiagonalDown, gdHorizontalEnd, gdHorizontalCenter, gdHorizontalBox, gdVerticalEnd,
    gdVerticalCenter, gdVerticalBox, gdSquareBox, gdBigSquareBox
};
enum TRzGradientColorStyle { gcsSystem, gcsMSOffice, gcsCustom };
enum TRzVisualStyle { vsClassic, vsWinXP, vsGradient };
enum TRzGroupBarGradientPath { gpTopToBottom, gpBottomToTop };
enum TAlignmentVertical { avTop, avCenter, avBottom };
enum TFramingPreference { fpCustomFraming, fpXPThemes };
enum TRzGridStyle { gsDots, gsDottedLines, gsSolidLines };
enum TBlinkState { bsOn, bsOff };

QV_ENUM_NAMES(TFrameStyleEx, u"fsNone", u"fsFlat", u"fsGroove", u"fsBump", u"fsLowered", u"fsButtonDown", u"fsRaised",
              u"fsButtonUp", u"fsStatus", u"fsPopup", u"fsFlatBold", u"fsFlatRounded")
QV_ENUM_NAMES(TSide, u"sdLeft", u"sdTop", u"sdRight", u"sdBottom")
QV_ENUM_NAMES(TGradientDirection, u"gdDiagonalUp", u"gdDiagonalDown", u"gdHorizontalEnd", u"gdHorizontalCenter",
              u"gdHorizontalBox", u"gdVerticalEnd", u"gdVerticalCenter", u"gdVerticalBox", u"gdSquareBox",
              u"gdBigSquareBox")
QV_ENUM_NAMES(TRzGradientColorStyle, u"gcsSystem", u"gcsMSOffice", u"gcsCustom")
QV_ENUM_NAMES(TRzVisualStyle, u"vsClassic", u"vsWinXP", u"vsGradient")
QV_ENUM_NAMES(TRzGroupBarGradientPath, u"gpTopToBottom", u"gpBottomToTop")
QV_ENUM_NAMES(TAlignmentVertical, u"avTop", u"avCenter", u"avBottom")
QV_ENUM_NAMES(TRzGridStyle, u"gsDots", u"gsDottedLines", u"gsSolidLines")
QV_ENUM_NAMES(TFramingPreference, u"fpCustomFraming", u"fpXPThemes")

// ---- Colour tables
struct TRzFrameColors {
    TColor UpperLeft;
    TColor LowerRight;
};
// One pair per style fsNone..fsFlatBold.
extern const TRzFrameColors FrameColors[fsFlatBold + 1];
// Outer then inner line of the two-line frames.
struct TRzTwoLineFrameColors {
    TRzFrameColors Outer;
    TRzFrameColors Inner;
};
// fsRaised, fsLowered, fsButtonUp, fsButtonDown; anything else gives null.
const TRzTwoLineFrameColors* TwoLineFrameColors(TFrameStyle Style);
// Rows: default blue, "HOMESTEAD", "METALLIC"; columns: gradient start, gradient stop, flat
// frame, group bar first, group bar second.
extern const TColor ThemeColorSchemes[3][5];

// Process-wide, set when the library starts (and the scheme again on a theme change).
extern Byte ThemeColorScheme;
extern bool FullColorDisplay;
// Reads both once; every control of the library calls it when it is made.
void RzInitializeLibrary();
Byte ReadThemeColorScheme();
bool HasFullColorDisplay();
// Whether the host theme services draw themed elements. Visual styles are not available on
// this platform, so every painter of the library takes its classic path.
bool RzThemesEnabled();

// ---- Colour arithmetic (system colours are resolved to RGB first)
void ColorToHsl(TColor Color, Byte& H, Byte& S, Byte& L);
TColor HslToColor(Byte H, Byte S, Byte L);
TColor DarkerColor(TColor Color, Byte Amount);
TColor LighterColor(TColor Color, Byte Amount);
TColor AdjustedColor(TColor Color, Integer Adjustment);
TColor MixedColor(TColor Color1, TColor Color2, Byte W);

void GetGradientColors(TRzGradientColorStyle ColorStyle, TColor& StartColor, TColor& StopColor);
TColor GetFrameFlatColor(TRzGradientColorStyle ColorStyle);
void GetStatusBarColors(TRzGradientColorStyle ColorStyle, TColor& First, TColor& Second, TColor& Third);
void GetGroupBarColors(TRzGradientColorStyle ColorStyle, TColor& First, TColor& Second);

// ---- Drawing
void FillGradient(TCanvas* Canvas, const TRect& Rect, TGradientDirection Direction, TColor StartColor,
                  TColor StopColor, Integer Granularity = 1);
TRect DrawFrameSides(TCanvas* Canvas, const TRect& Rect, TColor UpperLeft, TColor LowerRight, TSides Sides);
TRect DrawFrameLines(TCanvas* Canvas, const TRect& Rect, TColor UpperLeft, TColor LowerRight, Integer Count,
                     TSides Sides);
TRect DrawFrameStyle(TCanvas* Canvas, const TRect& Rect, TFrameStyle Style, TSides Sides);
TRect DrawFrameStyle(TCanvas* Canvas, const TRect& Rect, TFrameStyle Style);
TRect DrawRoundedFlatFrame(TCanvas* Canvas, const TRect& Rect, TColor Color, TSides Sides);
// How far a style shrinks the area inside it on each side it is drawn on.
Integer FrameStyleWidth(TFrameStyleEx Style, Integer BevelWidth);
TRect DrawPanelBorder(TCanvas* Canvas, const TRect& Rect, TFrameStyleEx Outer, TFrameStyleEx Inner, bool Transparent,
                      TColor ParentColor, TColor Color, TColor FlatColor, Integer FlatColorAdjustment,
                      TColor ShadowColor, TColor HighlightColor, TColor BorderColor, Integer BevelWidth,
                      TSides Sides, Integer BorderWidth);
void DrawGroupBarBackground(TCanvas* Canvas, const TRect& Rect, TRzVisualStyle VisualStyle,
                            TRzGradientColorStyle ColorStyle, TRzGroupBarGradientPath GradientPath,
                            TColor StartColor, TColor StopColor);
void PaintParentBackground(TControl* Control, HDC DC, bool InvalidateParent);
// The caller owns the font and deletes it.
HFONT CreateAngledFont(TFont* Font, Integer Angle);
// Over given platform (1 the 9x family, 2 NT) and version numbers, and over this host's.
bool IsWindowsVersionAtLeast(Integer Version, Integer Platform, Integer Major, Integer Minor);
bool IsWindowsVersionAtLeast(Integer Version);
// The text height from the text-drawing call; Rect is updated when measuring.
Integer DrawTextInRect(TCanvas* Canvas, const String& Text, TRect& Rect, UINT Flags);
void InvalidateTransparentChildren(TControl* Control);
// Tells the form designer of a change; this system has no form designer at run time, so only
// a designing component could ever reach it.
void NotifyDesignerModified(TControl* Control);

// ---- Settings storage
QV_DECLARE_EXCEPTION(ENoRegIniFile, Exception);

enum TRzPathType { ptIniFile, ptRegistry };
enum TRzRegKey {
    hkeyClassesRoot, hkeyCurrentUser, hkeyLocalMachine, hkeyUsers, hkeyPerformanceData, hkeyCurrentConfig, hkeyDynData
};
enum TRzRegAccessKey {
    keyQueryValue, keySetValue, keyCreateSubKey, keyEnumerateSubKeys, keyNotify, keyCreateLink, keyRead, keyWrite,
    keyExecute, keyAllAccess
};
using TRzRegAccess = TSet<TRzRegAccessKey, 16>;
enum TRzSpecialFolder { sfNone, sfUserAppDataRoaming, sfUserAppDataLocal, sfUserDocuments, sfProgramData };
enum TRzIniFileEncoding { feDefault, feUTF8, feUnicode };
QV_ENUM_NAMES(TRzPathType, u"ptIniFile", u"ptRegistry")
QV_ENUM_NAMES(TRzRegKey, u"hkeyClassesRoot", u"hkeyCurrentUser", u"hkeyLocalMachine", u"hkeyUsers",
              u"hkeyPerformanceData", u"hkeyCurrentConfig", u"hkeyDynData")
QV_ENUM_NAMES(TRzRegAccessKey, u"keyQueryValue", u"keySetValue", u"keyCreateSubKey", u"keyEnumerateSubKeys",
              u"keyNotify", u"keyCreateLink", u"keyRead", u"keyWrite", u"keyExecute", u"keyAllAccess")
QV_ENUM_NAMES(TRzSpecialFolder, u"sfNone", u"sfUserAppDataRoaming", u"sfUserAppDataLocal", u"sfUserDocuments",
              u"sfProgramData")
QV_ENUM_NAMES(TRzIniFileEncoding, u"feDefault", u"feUTF8", u"feUnicode")

REGSAM RegAccessMask(TRzRegAccess Access);
// The shell folder's path with a trailing delimiter, or "" when the shell cannot tell it.
String GetSpecialFolderPath(TRzSpecialFolder Folder);

class TRzRegIniFile : public TComponent {
    QV_CLASS(TRzRegIniFile, TComponent)
    explicit TRzRegIniFile(TComponent* AOwner);
    ~TRzRegIniFile() override;

    const String& Path() const { return path_; }
    virtual void SetPath(const String& Value);
    TRzPathType PathType() const { return pathType_; }
    virtual void SetPathType(TRzPathType Value);
    TRzRegKey RegKey() const { return regKey_; }
    virtual void SetRegKey(TRzRegKey Value);
    TRzRegAccess RegAccess() const { return regAccess_; }
    virtual void SetRegAccess(TRzRegAccess Value);
    TRzSpecialFolder SpecialFolder() const { return specialFolder_; }
    virtual void SetSpecialFolder(TRzSpecialFolder Value);
    TRzIniFileEncoding FileEncoding() const { return fileEncoding_; }
    virtual void SetFileEncoding(TRzIniFileEncoding Value);

    bool SectionExists(const String& Section);
    bool ValueExists(const String& Section, const String& Name);
    bool ReadBool(const String& Section, const String& Name, bool Default);
    void WriteBool(const String& Section, const String& Name, bool Value);
    TDateTime ReadDate(const String& Section, const String& Name, TDateTime Default);
    void WriteDate(const String& Section, const String& Name, TDateTime Value);
    TDateTime ReadDateTime(const String& Section, const String& Name, TDateTime Default);
    void WriteDateTime(const String& Section, const String& Name, TDateTime Value);
    Double ReadFloat(const String& Section, const String& Name, Double Default);
    void WriteFloat(const String& Section, const String& Name, Double Value);
    Integer ReadInteger(const String& Section, const String& Name, Integer Default);
    void WriteInteger(const String& Section, const String& Name, Integer Value);
    String ReadString(const String& Section, const String& Name, const String& Default);
    void WriteString(const String& Section, const String& Name, const String& Value);
    TDateTime ReadTime(const String& Section, const String& Name, TDateTime Default);
    void WriteTime(const String& Section, const String& Name, TDateTime Value);
    Integer ReadBinaryStream(const String& Section, const String& Name, TStream* Value);
    void WriteBinaryStream(const String& Section, const String& Name, TStream* Value);
    void ReadSection(const String& Section, TStrings* Strings);
    void ReadSections(TStrings* Strings);
    void ReadSectionValues(const String& Section, TStrings* Strings);
    void EraseSection(const String& Section);
    void DeleteKey(const String& Section, const String& Name);

private:
    // Opens the backend the properties name when a property changed since the last opening.
    TCustomIniFile* Store();
    // After a change with the INI backend: the file is written at once.
    void Flush();
    void ReadRegistrySectionValues(const String& Section, TStrings* Strings);
    void ReadRegistrySectionInto(const String& Section, TStrings* Strings);

    String path_;
    TRzPathType pathType_ = ptIniFile;
    TRzRegKey regKey_ = hkeyCurrentUser;
    TRzRegAccess regAccess_{keyAllAccess};
    TRzSpecialFolder specialFolder_ = sfNone;
    TRzIniFileEncoding fileEncoding_ = feDefault;
    bool refreshStorage_ = true;
    std::unique_ptr<TMemIniFile> ini_;
    std::unique_ptr<TRegistryIniFile> reg_;
};

// ---- Frame controller
enum TRzFrameControllerProperty {
    fcpColor, fcpFocusColor, fcpDisabledColor, fcpReadOnlyColor, fcpReadOnlyColorOnFocus, fcpParentColor,
    fcpFlatButtonColor, fcpFlatButtons, fcpFrameColor, fcpFrameHotColor, fcpFrameHotTrack, fcpFrameHotStyle,
    fcpFrameSides, fcpFrameStyle, fcpFrameVisible, fcpFramingPreference, fcpAll
};
using TRzFrameControllerNotifications = TSet<TRzFrameControllerProperty, 16>;
QV_ENUM_NAMES(TRzFrameControllerProperty, u"fcpColor", u"fcpFocusColor", u"fcpDisabledColor", u"fcpReadOnlyColor",
              u"fcpReadOnlyColorOnFocus", u"fcpParentColor", u"fcpFlatButtonColor", u"fcpFlatButtons", u"fcpFrameColor",
              u"fcpFrameHotColor", u"fcpFrameHotTrack", u"fcpFrameHotStyle", u"fcpFrameSides", u"fcpFrameStyle",
              u"fcpFrameVisible", u"fcpFramingPreference", u"fcpAll")
inline constexpr TRzFrameControllerNotifications fcpAllNotifications =
    TRzFrameControllerNotifications::FromBits(0xFFFF);

class IRzFrameControllerClient : public virtual IInterface {
    QV_INTERFACE(IRzFrameControllerClient, "{64B1C9EA-C954-428A-95C4-4EA2EB0F1E16}")
public:
    virtual void ApplyFrameController() = 0;
};

class TRzFrameController : public TComponent {
    QV_CLASS(TRzFrameController, TComponent)
    explicit TRzFrameController(TComponent* AOwner);
    ~TRzFrameController() override;

    void Assign(TPersistent* Source) override;
    void DefineProperties(TFiler* Filer) override;
    void Loaded() override;

    void AddControl(TComponent* Component);
    void RemoveControl(TComponent* Component);
    Integer ClientCount() const { return frameList_ ? Integer(frameList_->size()) : 0; }
    void BeginUpdate();
    void EndUpdate();
    void UpdateControls();
    // ENoRegIniFile without a RegIniFile.
    void Load(const String& Section);
    void Save(const String& Section);

    TColor Color() const { return color_; }
    virtual void SetColor(TColor Value);
    bool ParentColor() const { return parentColor_; }
    virtual void SetParentColor(bool Value);
    TColor FlatButtonColor() const { return flatButtonColor_; }
    virtual void SetFlatButtonColor(TColor Value);
    bool FlatButtons() const { return flatButtons_; }
    virtual void SetFlatButtons(bool Value);
    TColor DisabledColor() const { return disabledColor_; }
    virtual void SetDisabledColor(TColor Value);
    TColor ReadOnlyColor() const { return readOnlyColor_; }
    virtual void SetReadOnlyColor(TColor Value);
    bool ReadOnlyColorOnFocus() const { return readOnlyColorOnFocus_; }
    virtual void SetReadOnlyColorOnFocus(bool Value);
    TColor FocusColor() const { return focusColor_; }
    virtual void SetFocusColor(TColor Value);
    TColor FrameColor() const { return frameColor_; }
    virtual void SetFrameColor(TColor Value);
    TColor FrameHotColor() const { return frameHotColor_; }
    virtual void SetFrameHotColor(TColor Value);
    bool FrameHotTrack() const { return frameHotTrack_; }
    virtual void SetFrameHotTrack(bool Value);
    TFrameStyle FrameHotStyle() const { return frameHotStyle_; }
    virtual void SetFrameHotStyle(TFrameStyle Value);
    TSides FrameSides() const { return frameSides_; }
    virtual void SetFrameSides(TSides Value);
    TFrameStyle FrameStyle() const { return frameStyle_; }
    virtual void SetFrameStyle(TFrameStyle Value);
    bool FrameVisible() const { return frameVisible_; }
    virtual void SetFrameVisible(bool Value);
    TFramingPreference FramingPreference() const { return framingPreference_; }
    virtual void SetFramingPreference(TFramingPreference Value);
    TRzRegIniFile* RegIniFile() const { return regIniFile_; }
    virtual void SetRegIniFile(TRzRegIniFile* Value);

protected:
    virtual void NotifyClient(TComponent* Control, TRzFrameControllerProperty Property);
    virtual void NotifyClients(TRzFrameControllerProperty Property);
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    template <typename T>
    void Change(T& field, T value, TRzFrameControllerProperty property);
    // Runs Step inside an update; the clients hear of it once, as the update ends.
    void RunUpdate(const std::function<void()>& Step);

    TColor color_ = clWindow;
    TColor focusColor_ = clWindow;
    TColor disabledColor_ = clBtnFace;
    TColor readOnlyColor_ = clInfoBk;
    bool readOnlyColorOnFocus_ = false;
    bool parentColor_ = false;
    TColor flatButtonColor_ = clBtnFace;
    bool flatButtons_ = true;
    TColor frameColor_ = clBtnShadow;
    TColor frameHotColor_ = clBtnShadow;
    bool frameHotTrack_ = false;
    TFrameStyle frameHotStyle_ = fsFlatBold;
    TSides frameSides_ = sdAllSides;
    TFrameStyle frameStyle_ = fsFlat;
    bool frameVisible_ = false;
    TFramingPreference framingPreference_ = fpXPThemes;
    TRzRegIniFile* regIniFile_ = nullptr;
    std::unique_ptr<std::vector<TComponent*>> frameList_;
    Integer updateCount_ = 0;
};

// Moves a client from its current frame controller to another (either may be null), keeping
// the free-notification link that clears the client's reference when a controller goes.
void SwitchFrameController(TComponent* Client, TRzFrameController*& Current, TRzFrameController* Value);

// Readers for obsolete property names in older form descriptions: they read and discard.
class TRzOldPropReader {
public:
    static void ReadOldBooleanProp(TReader* Reader);
    static void ReadOldEnumProp(TReader* Reader);
    static void ReadOldIdentProp(TReader* Reader);
    static void ReadOldIntegerProp(TReader* Reader);
    static void ReadOldSetProp(TReader* Reader);
    static void ReadOldStringProp(TReader* Reader);
    static void WriteOldProp(TWriter* Writer);
};

// ---- Blinking
// Asks a control whether it blinks (answer 1) and tells it the phase (WParam 1: highlighted).
constexpr UINT WM_BLINK = 0xB3E8;
constexpr UINT WM_CHANGESTATE = 0xB3E9;

class TRzBlinkingControlsList : public TObject {
    QV_CLASS(TRzBlinkingControlsList, TObject)
    TRzBlinkingControlsList();
    ~TRzBlinkingControlsList() override;

    void Add(TControl* Control);
    void Remove(TControl* Control);
    Integer Count() const { return Integer(controls_.size()); }
    Word IntervalOn() const { return intervalOn_; }
    void SetIntervalOn(Word Value) { intervalOn_ = Value; }
    Word IntervalOff() const { return intervalOff_; }
    void SetIntervalOff(Word Value) { intervalOff_ = Value; }
    TBlinkState BlinkState() const { return blinkState_; }
    TTimer* Timer() const { return timer_.get(); }

private:
    void TimerExpired(TObject* Sender);

    TBlinkState blinkState_ = bsOff;
    std::vector<TControl*> controls_;
    std::unique_ptr<TTimer> timer_;
    Word intervalOff_ = 500;
    Word intervalOn_ = 500;
};

// The one list while at least one blinking-capable control exists; null otherwise.
extern TRzBlinkingControlsList* BlinkingControls;
