#pragma once
// The check box unit: the check states one value holds for several check boxes at once (a
// check list box), in the four stored forms that such a value takes.

#include "controls/lookandfeel/cxLookAndFeelPainters.h"
#include "platform/rtl/Interfaces.h"
#include "platform/rtl/Variant.h"

#include <vector>

// ==== Captioned items as a list

// The count and captions of captioned items, as the value conversions read them.
class IcxCaptionItemList : public virtual IInterface {
    QV_INTERFACE(IcxCaptionItemList, "{6E1D3C27-94A8-4B0F-8C5E-2A7F31D9B604}")
public:
    virtual String GetCaption(Integer AIndex) = 0;
    virtual Integer GetCount() = 0;
};

// ==== Check-state values

using TcxCheckStates = std::vector<TcxCheckBoxState>;

// The custom form is the check list box's own (its events); the conversions here handle the
// other four.
enum TcxCheckStatesValueFormatEx { cvfCaptions, cvfIndices, cvfInteger, cvfStatesString, cvfCustom };
using TcxCheckStatesValueFormat = TcxCheckStatesValueFormatEx;

// The states of AItems' items as one value. States missing from AStates count as unchecked;
// the custom form gives Null.
Variant EncodeCheckStates(const TcxCheckStates& AStates, IcxCaptionItemList* AItems, TcxCheckStatesValueFormat AFormat);
// AStates gets one state per item. A value that does not read in AFormat (or names what the
// items lack) answers False and leaves every item unchecked.
bool DecodeCheckStates(const Variant& AValue, IcxCaptionItemList* AItems, TcxCheckStatesValueFormat AFormat,
                       TcxCheckStates& AStates);
