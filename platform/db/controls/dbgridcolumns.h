#pragma once
// The columns of a TDBGrid. A column shows one field; what it does not set itself (width,
// colour, alignment, fonts, the title's caption) comes from the field and the grid, and
// only what it sets is stored. Columns made from the dataset's fields are csDefault and
// are made again whenever the fields change; adding a column or changing one makes the
// whole set csCustomized, kept as it is and bound to the fields by name.

#include <memory>
#include <string>

#include "db/core/fields.h"
#include "graphics/graphobjs.h"
#include "rtl/alignment.h"
#include "rtl/collection.h"

namespace vcl {

class TColumn;
class TCustomDBGrid;
class TDBGridColumns;

VCL_ENUM(TDBGridColumnsState, csDefault, csCustomized)

class TColumnTitle : public TPersistent {
    VCL_CLASS(TColumnTitle, TPersistent)
public:
    explicit TColumnTitle(TColumn* column);
    ~TColumnTitle() override;

    // The field's DisplayLabel unless set.
    std::string Caption() const;
    void SetCaption(const std::string& value);
    // The grid's TitleFont unless set.
    TFont* Font() const;
    void SetFont(TFont* value);
    // The grid's FixedColor unless set.
    TColor Color() const;
    void SetColor(TColor value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);
    // Forgets the values set, so the defaults show again.
    void RestoreDefaults();

    void Assign(TPersistent* source) override;
    TPersistent* GetOwner() const override;
    static void Publish(TPublisher<TColumnTitle>& p);

private:
    friend class TColumn;
    bool IsCaptionStored() const { return FCaptionSet; }
    bool IsFontStored() const { return FFontSet; }
    bool IsColorStored() const { return FColorSet; }
    void Changed();
    void SyncDefaultFont() const;

    TColumn* FColumn;
    std::string FCaption;
    std::unique_ptr<TFont> FFont;
    TColor FColor = clBtnFace;
    TAlignment FAlignment = taLeftJustify;
    bool FCaptionSet = false, FFontSet = false, FColorSet = false;
    bool FSyncingFont = false;
};

class TColumn : public TCollectionItem {
    VCL_CLASS(TColumn, TCollectionItem)
public:
    explicit TColumn(TCollection* collection);
    ~TColumn() override;

    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& value);
    // The field of FieldName in the grid's open dataset, or null.
    TField* Field() const;
    // Pixels; from the field's DisplayWidth unless set.
    Integer Width() const;
    void SetWidth(Integer value);
    // The grid's Color unless set.
    TColor Color() const;
    void SetColor(TColor value);
    // The field's Alignment unless set.
    TAlignment Alignment() const;
    void SetAlignment(TAlignment value);
    // The grid's Font unless set.
    TFont* Font() const;
    void SetFont(TFont* value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value);
    // The grid never edits a read-only column (nor a read-only field).
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value);
    TColumnTitle* Title() const { return FTitle.get(); }
    void SetTitle(TColumnTitle* value) { FTitle->Assign(value); }
    // The grid the column belongs to, or null.
    TCustomDBGrid* Grid() const;
    void RestoreDefaults();

    void Assign(TPersistent* source) override;
    static void Publish(TPublisher<TColumn>& p);

protected:
    std::string GetDisplayName() const override;

private:
    friend class TColumnTitle;
    friend class TDBGridColumns;
    bool IsWidthStored() const { return FWidthSet; }
    bool IsColorStored() const { return FColorSet; }
    bool IsAlignmentStored() const { return FAlignmentSet; }
    bool IsFontStored() const { return FFontSet; }
    // A change by the program customises the columns; the grid's own ones do not.
    void Changed();
    void SyncDefaultFont() const;

    std::string FFieldName;
    std::unique_ptr<TColumnTitle> FTitle;
    std::unique_ptr<TFont> FFont;
    Integer FWidth = 64;
    TColor FColor = clWindow;
    TAlignment FAlignment = taLeftJustify;
    bool FVisible = true;
    bool FReadOnly = false;
    bool FWidthSet = false, FColorSet = false, FAlignmentSet = false, FFontSet = false;
    bool FSyncingFont = false;
};

class TDBGridColumns : public TCollection {
    VCL_CLASS(TDBGridColumns, TCollection)
public:
    explicit TDBGridColumns(TCustomDBGrid* grid);

    TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }
    TColumn* Items(int index) const { return static_cast<TColumn*>(TCollection::Items(index)); }
    TCustomDBGrid* Grid() const { return FGrid; }
    // csDefault: one column per visible field, made again when the fields change.
    // Setting csDefault throws the customised columns away.
    TDBGridColumnsState State() const { return FState; }
    void SetState(TDBGridColumnsState value);
    // Makes one default column per visible field of the dataset (the state becomes csDefault).
    void RebuildColumns();
    // Puts every column back to the field's and the grid's values.
    void RestoreDefaults();

    TPersistent* GetOwner() const override;

protected:
    void Update(TCollectionItem* item) override;
    void Notify(TCollectionItem* item, TCollectionNotification action) override;

private:
    friend class TColumn;
    friend class TCustomDBGrid;
    TCustomDBGrid* FGrid;
    TDBGridColumnsState FState = csDefault;
    int FInternal = 0;  // > 0 while the grid itself makes or changes columns
};

} // namespace vcl
