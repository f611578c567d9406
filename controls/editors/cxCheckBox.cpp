// The check-state values: the grayed and checked items of a check list box by caption, by
// index, as bits of an integer, or one character per item.

#include "controls/editors/cxCheckBox.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

#include <cstdint>
#include <string>

namespace {

// A missing list counts as empty, so the encoders below never touch a null AItems: their loops do
// not run.
Integer ItemCount(IcxCaptionItemList* AItems) { return AItems ? std::max<Integer>(AItems->GetCount(), 0) : 0; }

// Items beyond the stored states read as unchecked, so a state array shorter than the list is
// allowed.
TcxCheckBoxState StateOf(const TcxCheckStates& AStates, Integer AIndex) {
    return AIndex < static_cast<Integer>(AStates.size()) ? AStates[static_cast<std::size_t>(AIndex)] : cbsUnchecked;
}

String DecimalText(Integer AValue) { return Utf8ToString(std::to_string(AValue)); }

// The grayed part, and the checked part after a ";" when it has anything.
String JoinParts(const String& AGrayed, const String& AChecked) {
    // Grayed "0,2" and checked "1" give "0,2;1". With only checked items the text starts with the
    // separator, as in ";1", which tells the two cases apart.
    return AChecked.empty() ? AGrayed : AGrayed + u";" + AChecked;
}

// Each caption follows its length, so it may itself contain ":" or ";". A grayed "Ab" and a
// checked "x;y" become "2:Ab;3:x;y". Unchecked items are left out.
String EncodeCaptions(const TcxCheckStates& AStates, IcxCaptionItemList* AItems, Integer ACount) {
    String grayed, checked;
    for (Integer i = 0; i < ACount; ++i) {
        const TcxCheckBoxState state = StateOf(AStates, i);
        if (state == cbsUnchecked) continue;
        const String caption = AItems->GetCaption(i);
        String& part = state == cbsChecked ? checked : grayed;
        part += DecimalText(static_cast<Integer>(caption.size())) + u":" + caption;
    }
    return JoinParts(grayed, checked);
}

String EncodeIndices(const TcxCheckStates& AStates, Integer ACount) {
    String grayed, checked;
    for (Integer i = 0; i < ACount; ++i) {
        const TcxCheckBoxState state = StateOf(AStates, i);
        if (state == cbsUnchecked) continue;
        String& part = state == cbsChecked ? checked : grayed;
        if (!part.empty()) part += u",";
        part += DecimalText(i);
    }
    return JoinParts(grayed, checked);
}

// Item i sets bit i, so items 0 and 2 give 5. Grayed items are not kept in this form. The limit of
// 64 also avoids a shift by the full width, which is undefined; item 63 makes the result negative.
Int64 EncodeBits(const TcxCheckStates& AStates, Integer ACount) {
    std::uint64_t bits = 0;
    for (Integer i = 0; i < std::min<Integer>(ACount, 64); ++i)
        if (StateOf(AStates, i) == cbsChecked) bits |= std::uint64_t{1} << i;
    return static_cast<Int64>(bits);
}

// Writes every item, unchecked ones too, since the position alone says which item a character
// belongs to.
String EncodeStatesString(const TcxCheckStates& AStates, Integer ACount) {
    String text;
    for (Integer i = 0; i < ACount; ++i) {
        switch (StateOf(AStates, i)) {
            case cbsChecked: text += u'1'; break;
            case cbsGrayed: text += u'2'; break;
            default: text += u'0'; break;
        }
    }
    return text;
}

// A decimal number at APos: at least one digit, no more than 2147483647; APos ends after it.
bool ReadNumber(const String& AText, std::size_t& APos, Integer& AValue) {
    if (APos >= AText.size() || AText[APos] < u'0' || AText[APos] > u'9') return false;
    Integer value = 0;
    while (APos < AText.size() && AText[APos] >= u'0' && AText[APos] <= u'9') {
        const Integer digit = AText[APos] - u'0';
        // Tested before multiplying, so the signed value cannot overflow: 214748364 may still take
        // a 7, giving 2147483647, but not an 8. APos has moved by then, and the callers give up
        // the whole text.
        if (value > 214748364 || (value == 214748364 && digit > 7)) return false;
        value = value * 10 + digit;
        ++APos;
    }
    AValue = value;
    return true;
}

// The text forms hold a string, or nothing at all.
bool ReadText(const Variant& AValue, String& AText) {
    // Null reads as an empty text, which means nothing is checked. Other values that are not
    // strings, such as numbers, are refused and not converted.
    if (VarIsNull(AValue)) {
        AText.clear();
        return true;
    }
    if (!VarIsStr(AValue)) return false;
    AText = AValue.AsString();
    return true;
}

// One parsed caption with the side of the separator it stood on. DecodeCaptions sets the used mark
// so that an entry serves a single item.
struct TCaptionEntry {
    String caption;
    bool checked;
    bool used = false;
};

bool ParseCaptions(const String& AText, std::vector<TCaptionEntry>& AEntries) {
    std::size_t pos = 0;
    bool afterSemicolon = false;
    while (pos < AText.size()) {
        // Only the first separator is taken here; a second one reaches ReadNumber and fails.
        // Separators inside captions never get here, because the length skips over them.
        if (AText[pos] == u';' && !afterSemicolon) {
            afterSemicolon = true;
            ++pos;
        }
        Integer length = 0;
        if (!ReadNumber(AText, pos, length)) return false;
        if (pos >= AText.size() || AText[pos] != u':') return false;
        ++pos;
        // Compares with what is left of the text; pos is at most the size here, so the subtraction
        // cannot wrap.
        if (static_cast<std::size_t>(length) > AText.size() - pos) return false;
        AEntries.push_back({AText.substr(pos, static_cast<std::size_t>(length)), afterSemicolon});
        pos += static_cast<std::size_t>(length);
    }
    return true;
}

// Each entry serves one item. Items whose caption an entry spells exactly take those entries
// first, so that captions differing only in case keep their own states; the remaining items
// then match the remaining entries ignoring case.
bool DecodeCaptions(const String& AText, IcxCaptionItemList* AItems, TcxCheckStates& AStates) {
    // No entries leave the states as the caller set them, and the captions need not be fetched.
    if (AText.empty()) return true;
    std::vector<TCaptionEntry> entries;
    if (!ParseCaptions(AText, entries)) return false;
    std::size_t left = entries.size();
    const Integer count = static_cast<Integer>(AStates.size());
    std::vector<String> captions;
    captions.reserve(AStates.size());
    // Fetched once, because both passes compare against them.
    for (Integer i = 0; i < count; ++i) captions.push_back(AItems->GetCaption(i));
    std::vector<bool> matched(AStates.size(), false);
    for (bool ignoreCase : {false, true}) {
        for (std::size_t i = 0; i < captions.size() && left > 0; ++i) {
            if (matched[i]) continue;
            for (TCaptionEntry& entry : entries) {
                if (entry.used) continue;
                if (ignoreCase ? !AnsiSameText(entry.caption, captions[i]) : entry.caption != captions[i]) continue;
                entry.used = true;
                --left;
                matched[i] = true;
                AStates[i] = entry.checked ? cbsChecked : cbsGrayed;
                break;
            }
        }
    }
    // An entry that found no item makes the whole value fail. The states set so far are then
    // cleared by DecodeCheckStates.
    return left == 0;
}

// Numbers before the separator are grayed and those after it checked. An index given on both
// sides, as in "1;1", ends as checked because the later entry overwrites the earlier.
bool DecodeIndices(const String& AText, TcxCheckStates& AStates) {
    std::size_t pos = 0;
    bool afterSemicolon = false;
    while (pos < AText.size()) {
        if (AText[pos] == u';' && !afterSemicolon) {
            afterSemicolon = true;
            ++pos;
        }
        Integer index = 0;
        if (!ReadNumber(AText, pos, index)) return false;
        // ReadNumber gives no negative numbers, so the upper bound is the only check needed.
        if (index >= static_cast<Integer>(AStates.size())) return false;
        AStates[static_cast<std::size_t>(index)] = afterSemicolon ? cbsChecked : cbsGrayed;
        if (pos < AText.size() && AText[pos] == u',') ++pos;
    }
    return true;
}

// Accepts null as 0, text holding an integer, numbers and dates. ABits is written only on success.
bool ReadBits(const Variant& AValue, std::uint64_t& ABits) {
    if (VarIsNull(AValue)) {
        ABits = 0;
        return true;
    }
    Int64 value = 0;
    if (VarIsStr(AValue)) {
        if (!TryStrToInt64(AValue.AsString(), value)) return false;
    } else if (VarIsNumeric(AValue) || VarType(AValue) == varDate) {
        try {
            value = AValue.AsInt64();
        } catch (const Exception&) {
            return false;  // out of the 64-bit range
        }
    } else {
        return false;
    }
    ABits = static_cast<std::uint64_t>(value);
    return true;
}

bool DecodeBits(const Variant& AValue, TcxCheckStates& AStates) {
    std::uint64_t bits = 0;
    if (!ReadBits(AValue, bits)) return false;
    // Reverses EncodeBits: 5 checks items 0 and 2. Items from 64 on stay as they were, and bits
    // beyond the last item are ignored.
    for (std::size_t i = 0; i < AStates.size() && i < 64; ++i)
        AStates[i] = (bits >> i) & 1 ? cbsChecked : cbsUnchecked;
    return true;
}

bool DecodeStatesString(const String& AText, TcxCheckStates& AStates) {
    // Stops at the shorter of the two: items without a character keep their state, and surplus
    // characters are not examined.
    for (std::size_t i = 0; i < AText.size() && i < AStates.size(); ++i) {
        switch (AText[i]) {
            case u'0': AStates[i] = cbsUnchecked; break;
            case u'1': AStates[i] = cbsChecked; break;
            case u'2': AStates[i] = cbsGrayed; break;
            default: return false;
        }
    }
    return true;
}

// The text formats share ReadText, and a value it refuses is never decoded.
bool Decode(const Variant& AValue, IcxCaptionItemList* AItems, TcxCheckStatesValueFormat AFormat,
            TcxCheckStates& AStates) {
    String text;
    switch (AFormat) {
        case cvfCaptions: return ReadText(AValue, text) && DecodeCaptions(text, AItems, AStates);
        case cvfIndices: return ReadText(AValue, text) && DecodeIndices(text, AStates);
        case cvfInteger: return DecodeBits(AValue, AStates);
        case cvfStatesString: return ReadText(AValue, text) && DecodeStatesString(text, AStates);
        default: return false;
    }
}

}  // namespace

Variant EncodeCheckStates(const TcxCheckStates& AStates, IcxCaptionItemList* AItems, TcxCheckStatesValueFormat AFormat) {
    const Integer count = ItemCount(AItems);
    switch (AFormat) {
        case cvfCaptions: return Variant(EncodeCaptions(AStates, AItems, count));
        case cvfIndices: return Variant(EncodeIndices(AStates, count));
        case cvfInteger: return Variant(static_cast<long long>(EncodeBits(AStates, count)));
        case cvfStatesString: return Variant(EncodeStatesString(AStates, count));
        // An unknown format gives Null when encoding, while Decode reports failure for it.
        default: return Null();
    }
}

bool DecodeCheckStates(const Variant& AValue, IcxCaptionItemList* AItems, TcxCheckStatesValueFormat AFormat,
                       TcxCheckStates& AStates) {
    // Sized before decoding, since the decoders take the number of items from AStates and rely on
    // unchecked as the starting state.
    AStates.assign(static_cast<std::size_t>(ItemCount(AItems)), cbsUnchecked);
    if (Decode(AValue, AItems, AFormat, AStates)) return true;
    // A decoder may fail halfway with some states already set, so they are cleared again and the
    // caller never gets a partial result.
    AStates.assign(AStates.size(), cbsUnchecked);
    return false;
}
