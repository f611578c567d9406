/*
 * Keeps a grid-wide set of fallback values in three linked objects: a main one that owns a title
 * part and a footer part, both holding a pointer back to it. Title alignment and colour carry an
 * assigned flag; the getter returns the stored value when the flag is set and a computed default
 * otherwise, so an unassigned one follows the grid. Setters on the main object either just store
 * the value or pass through one helper that compares, stores and repaints. Setting the title or
 * footer part assigns into the existing object instead of replacing it.
 */
#pragma once
// Column default values: what columns, titles and footers show while their own value is not
// assigned. Each is owned by its grid.

#include "grid/DBGridEhTypes.h"
#include "platform/rtl/Collection.h"
#include "platform/ui/Graphics.h"

#include <memory>

class TColumnDefValuesEh;

// Alignment and colour here have a stored value, an assigned flag and a default worked out on
// demand. While alignment is unassigned, Alignment() ignores FAlignment and asks
// DefaultAlignment(), so nothing here needs updating when the grid changes.
class TColumnTitleDefValuesEh : public TPersistent {
    QV_CLASS(TColumnTitleDefValuesEh, TPersistent)
    explicit TColumnTitleDefValuesEh(TColumnDefValuesEh* ColumnDefValues = nullptr)
        : FColumnDefValues(ColumnDefValues) {}
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;
    TCustomDBGridEh* Grid() const;
    // Unset: centred under multi-level titles, else left. Setting it re-lays out the grid.
    TAlignment Alignment() const { return FAlignmentAssigned ? FAlignment : DefaultAlignment(); }
    void SetAlignment(TAlignment Value);
    TAlignment DefaultAlignment() const;
    bool AlignmentAssigned() const { return FAlignmentAssigned; }
    // Unset: the grid's FixedColor. Setting it repaints the grid.
    TColor Color() const { return FColorAssigned ? FColor : DefaultColor(); }
    void SetColor(TColor Value);
    TColor DefaultColor() const;
    bool ColorAssigned() const { return FColorAssigned; }
    bool EndEllipsis() const { return FEndEllipsis; }
    void SetEndEllipsis(bool Value);
    TTextOrientationEh Orientation() const { return FOrientation; }
    void SetOrientation(TTextOrientationEh Value);
    bool TitleButton() const { return FTitleButton; }
    void SetTitleButton(bool Value) { FTitleButton = Value; }
    bool ToolTips() const { return FToolTips; }
    void SetToolTips(bool Value) { FToolTips = Value; }
    // What a stored form keeps: an assigned value that differs from its unset one.
    bool AlignmentStored() const { return FAlignmentAssigned && FAlignment != DefaultAlignment(); }
    // An assigned colour equal to the current default is not stored, so after loading it is
    // unassigned again and follows the grid.
    bool ColorStored() const { return FColorAssigned && FColor != DefaultColor(); }

private:
    // Plain back pointer, not owned. The constructor lets it be null, so code that goes through it
    // has to allow for that.
    TColumnDefValuesEh* FColumnDefValues;
    TAlignment FAlignment = taLeftJustify;
    // These flags, not the stored values, decide what the getters return: an assigned value that
    // happens to equal the initial one still counts as assigned.
    bool FAlignmentAssigned = false, FColorAssigned = false;
    TColor FColor = clBtnFace;
    bool FEndEllipsis = false;
    TTextOrientationEh FOrientation = tohHorizontal;
    bool FTitleButton = false;
    bool FToolTips = false;
};

class TColumnFooterDefValuesEh : public TPersistent {
    QV_CLASS(TColumnFooterDefValuesEh, TPersistent)
    explicit TColumnFooterDefValuesEh(TColumnDefValuesEh* ColumnDefValues = nullptr)
        : FColumnDefValues(ColumnDefValues) {}
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;
    bool ToolTips() const { return FToolTips; }
    void SetToolTips(bool Value) { FToolTips = Value; }

private:
    TColumnDefValuesEh* FColumnDefValues;
    bool FToolTips = false;
};

// The grid's defaults for properties that columns leave unassigned.
class TColumnDefValuesEh : public TPersistent {
    QV_CLASS(TColumnDefValuesEh, TPersistent)
    explicit TColumnDefValuesEh(TCustomDBGridEh* Grid = nullptr);
    ~TColumnDefValuesEh() override;
    void Assign(TPersistent* Source) override;
    TPersistent* GetOwner() override;
    TCustomDBGridEh* Grid() const { return FGrid; }
    // These four repaint the grid when they change.
    bool AlwaysShowEditButton() const { return FAlwaysShowEditButton; }
    void SetAlwaysShowEditButton(bool Value) { SetAndRepaint(FAlwaysShowEditButton, Value); }
    bool EndEllipsis() const { return FEndEllipsis; }
    void SetEndEllipsis(bool Value) { SetAndRepaint(FEndEllipsis, Value); }
    bool HighlightRequired() const { return FHighlightRequired; }
    void SetHighlightRequired(bool Value) { SetAndRepaint(FHighlightRequired, Value); }
    TTextLayout Layout() const { return FLayout; }
    void SetLayout(TTextLayout Value) { SetAndRepaint(FLayout, Value); }
    bool AutoDropDown() const { return FAutoDropDown; }
    void SetAutoDropDown(bool Value) { FAutoDropDown = Value; }
    bool DblClickNextVal() const { return FDblClickNextVal; }
    void SetDblClickNextVal(bool Value) { FDblClickNextVal = Value; }
    bool DropDownShowTitles() const { return FDropDownShowTitles; }
    void SetDropDownShowTitles(bool Value) { FDropDownShowTitles = Value; }
    bool DropDownSizing() const { return FDropDownSizing; }
    void SetDropDownSizing(bool Value) { FDropDownSizing = Value; }
    bool ToolTips() const { return FToolTips; }
    void SetToolTips(bool Value) { FToolTips = Value; }
    TColumnTitleDefValuesEh* Title() const { return FTitle.get(); }
    // Assigns into the part this object already owns, so the caller keeps Value and a pointer got
    // earlier from Title() stays good.
    void SetTitle(TColumnTitleDefValuesEh* Value) { FTitle->Assign(Value); }
    TColumnFooterDefValuesEh* Footer() const { return FFooter.get(); }
    void SetFooter(TColumnFooterDefValuesEh* Value) { FFooter->Assign(Value); }

private:
    template <typename T>
    void SetAndRepaint(T& Field, T Value) {
        // Writing the same value returns early and costs no repaint. The store comes before
        // Repaint() so that the grid draws with the new value.
        if (Field == Value) return;
        Field = Value;
        Repaint();
    }
    void Repaint();
    TCustomDBGridEh* FGrid;
    bool FAlwaysShowEditButton = false, FAutoDropDown = false, FDblClickNextVal = false,
         FDropDownShowTitles = false, FDropDownSizing = false, FEndEllipsis = false, FHighlightRequired = false,
         FToolTips = false;
    TTextLayout FLayout = tlTop;
    // Owned here and destroyed with this object, so a pointer got from Title() or Footer() must
    // not outlive it.
    std::unique_ptr<TColumnTitleDefValuesEh> FTitle;
    std::unique_ptr<TColumnFooterDefValuesEh> FFooter;
};

// Adds no state or methods of its own: the constructors are inherited, and what differs is the
// class named in QV_CLASS.
class TDBGridEhColumnDefValuesEh : public TColumnDefValuesEh {
    QV_CLASS(TDBGridEhColumnDefValuesEh, TColumnDefValuesEh)
    using TColumnDefValuesEh::TColumnDefValuesEh;
};
