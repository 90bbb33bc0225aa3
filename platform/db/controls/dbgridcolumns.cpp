/*
 * Keeps the look of each grid column as a set of optional overrides: a value is stored together
 * with a flag saying it was set, and while the flag is off the getter works the value out from the
 * field or the grid. Setters end in TColumn::Changed, which marks the collection customized and
 * lets the collection's Update tell the grid. RebuildColumns makes one column per visible field
 * and raises FInternal meanwhile, so its own additions and edits don't count as customizing.
 */
#include "db/controls/dbgridcolumns.h"

#include "db/controls/dbgrid.h"
#include "graphics/fonts.h"

namespace vcl {

// ---- TColumnTitle ----

TColumnTitle::TColumnTitle(TColumn* column) : FColumn(column), FFont(std::make_unique<TFont>()) {
    // A change to the font from outside turns it into an override. FSyncingFont holds this back
    // while SyncDefaultFont copies the grid's font in; otherwise merely reading the font would
    // freeze the default.
    FFont->OnChange = [this](TObject*) {
        if (FSyncingFont) return;
        FFontSet = true;
        Changed();
    };
}

TColumnTitle::~TColumnTitle() = default;

std::string TColumnTitle::Caption() const {
    // The flag decides, not the text, so a caption set to an empty string stays empty instead of
    // falling back to the field's label.
    if (FCaptionSet) return FCaption;
    TField* field = FColumn->Field();
    return field ? field->DisplayLabel() : FColumn->FieldName();
}

void TColumnTitle::SetCaption(const std::string& value) {
    FCaption = value;
    FCaptionSet = true;
    Changed();
}

// Const because the getter calls it, yet it refreshes FFont. The copy is repeated on each read
// while no override exists, so a new grid title font shows up at the next Font() call.
void TColumnTitle::SyncDefaultFont() const {
    if (FFontSet) return;
    TCustomDBGrid* grid = FColumn->Grid();
    if (!grid) return;
    auto* self = const_cast<TColumnTitle*>(this);
    self->FSyncingFont = true;
    self->FFont->Assign(grid->TitleFont());
    self->FSyncingFont = false;
}

TFont* TColumnTitle::Font() const {
    SyncDefaultFont();
    return FFont.get();
}

void TColumnTitle::SetFont(TFont* value) { FFont->Assign(value); }

TColor TColumnTitle::Color() const {
    if (FColorSet) return FColor;
    TCustomDBGrid* grid = FColumn->Grid();
    return grid ? grid->FixedColor() : clBtnFace;
}

void TColumnTitle::SetColor(TColor value) {
    FColor = value;
    FColorSet = true;
    Changed();
}

// Alignment has no flag: unlike the column's own alignment, it does not follow the field and
// simply starts again from taLeftJustify.
void TColumnTitle::SetAlignment(TAlignment value) {
    FAlignment = value;
    Changed();
}

void TColumnTitle::RestoreDefaults() {
    FCaptionSet = FFontSet = FColorSet = false;
    FAlignment = taLeftJustify;
    Changed();
}

void TColumnTitle::Assign(TPersistent* source) {
    auto* t = dynamic_cast<TColumnTitle*>(source);
    if (!t) {
        inherited::Assign(source);
        return;
    }
    FCaption = t->FCaption;
    FCaptionSet = t->FCaptionSet;
    FColor = t->FColor;
    FColorSet = t->FColorSet;
    FAlignment = t->FAlignment;
    if (t->FFontSet) FFont->Assign(t->FFont.get());
    // Must come after the font's Assign, whose OnChange sets the flag to true. When the source has
    // no font of its own, the flag goes off and the next Font() call takes the grid's font.
    FFontSet = t->FFontSet;
    Changed();
}

TPersistent* TColumnTitle::GetOwner() const { return FColumn; }

// Passing through the column means that editing a title customizes the collection too.
void TColumnTitle::Changed() { FColumn->Changed(); }

void TColumnTitle::Publish(TPublisher<TColumnTitle>& p) {
    p.Property("Alignment", &TColumnTitle::Alignment, &TColumnTitle::SetAlignment).Default(taLeftJustify);
    p.Property("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption).Stored(&TColumnTitle::IsCaptionStored);
    p.Property("Color", &TColumnTitle::Color, &TColumnTitle::SetColor)
        .Type(ColorTypeInfo())
        .NoDefault()
        .Stored(&TColumnTitle::IsColorStored);
    p.Property("Font", &TColumnTitle::Font, &TColumnTitle::SetFont).Stored(&TColumnTitle::IsFontStored);
}

// ---- TColumn ----

TColumn::TColumn(TCollection* collection)
    : TCollectionItem(collection), FTitle(std::make_unique<TColumnTitle>(this)), FFont(std::make_unique<TFont>()) {
    FFont->OnChange = [this](TObject*) {
        if (FSyncingFont) return;
        FFontSet = true;
        Changed();
    };
}

TColumn::~TColumn() = default;

TCustomDBGrid* TColumn::Grid() const {
    auto* columns = dynamic_cast<TDBGridColumns*>(Collection());
    return columns ? columns->Grid() : nullptr;
}

// Overrides survive a change of field; only values that were not set start coming from the new
// field.
void TColumn::SetFieldName(const std::string& value) {
    FFieldName = value;
    Changed();
}

// Looked up by name on every call rather than cached, so no pointer to a field outlives a closed
// or replaced dataset. Callers must expect null.
TField* TColumn::Field() const {
    TCustomDBGrid* grid = Grid();
    if (!grid || FFieldName.empty()) return nullptr;
    TDataSet* ds = grid->DataLink().DataSet();
    return ds && ds->Active() ? ds->FindField(FFieldName) : nullptr;
}

Integer TColumn::Width() const {
    if (FWidthSet) return FWidth;
    TCustomDBGrid* grid = Grid();
    TField* field = Field();
    if (!grid || !field) return grid ? grid->DefaultColWidth() : 64;
    // Room for DisplayWidth characters of the font, or for the title when it is wider.
    TTextMetric tm = GetTextMetrics(*Font());
    // With DisplayWidth 10 and an average character width of 7 this gives 10 * 7 + 4 = 74. If
    // titles show and the caption has 12 characters at the same width, 12 * 7 + 4 = 88 wins.
    Integer chars = field->DisplayWidth() * tm.tmAveCharWidth + 4;
    if (grid->Options().Contains(dgTitles)) {
        TTextMetric title = GetTextMetrics(*FTitle->Font());
        chars = std::max<Integer>(chars, static_cast<Integer>(FTitle->Caption().size()) * title.tmAveCharWidth + 4);
    }
    return chars;
}

void TColumn::SetWidth(Integer value) {
    FWidth = value;
    FWidthSet = true;
    Changed();
}

TColor TColumn::Color() const {
    if (FColorSet) return FColor;
    TCustomDBGrid* grid = Grid();
    return grid ? grid->Color() : clWindow;
}

void TColumn::SetColor(TColor value) {
    FColor = value;
    FColorSet = true;
    Changed();
}

TAlignment TColumn::Alignment() const {
    if (FAlignmentSet) return FAlignment;
    TField* field = Field();
    return field ? field->Alignment() : taLeftJustify;
}

void TColumn::SetAlignment(TAlignment value) {
    FAlignment = value;
    FAlignmentSet = true;
    Changed();
}

void TColumn::SyncDefaultFont() const {
    if (FFontSet) return;
    TCustomDBGrid* grid = Grid();
    if (!grid) return;
    auto* self = const_cast<TColumn*>(this);
    self->FSyncingFont = true;
    self->FFont->Assign(grid->Font());
    self->FSyncingFont = false;
}

// Returns the column's own font object, so changing it through this pointer fires OnChange and
// makes it an override.
TFont* TColumn::Font() const {
    SyncDefaultFont();
    return FFont.get();
}

void TColumn::SetFont(TFont* value) { FFont->Assign(value); }

void TColumn::SetVisible(bool value) {
    FVisible = value;
    Changed();
}

void TColumn::SetReadOnly(bool value) {
    FReadOnly = value;
    Changed();
}

// FieldName, Visible and ReadOnly are kept, since they have no derived default to return to.
void TColumn::RestoreDefaults() {
    FWidthSet = FColorSet = FAlignmentSet = FFontSet = false;
    FTitle->RestoreDefaults();
    Changed();
}

void TColumn::Assign(TPersistent* source) {
    auto* c = dynamic_cast<TColumn*>(source);
    if (!c) {
        inherited::Assign(source);
        return;
    }
    FFieldName = c->FFieldName;
    FWidth = c->FWidth;
    FWidthSet = c->FWidthSet;
    FColor = c->FColor;
    FColorSet = c->FColorSet;
    FAlignment = c->FAlignment;
    FAlignmentSet = c->FAlignmentSet;
    FVisible = c->FVisible;
    FReadOnly = c->FReadOnly;
    if (c->FFontSet) FFont->Assign(c->FFont.get());
    // Set last for the same reason as in the title: copying the font raises the flag by itself.
    FFontSet = c->FFontSet;
    FTitle->Assign(c->FTitle.get());
    Changed();
}

std::string TColumn::GetDisplayName() const {
    return FFieldName.empty() ? TCollectionItem::GetDisplayName() : FFieldName;
}

void TColumn::Changed() {
    auto* columns = dynamic_cast<TDBGridColumns*>(Collection());
    // Only edits made while FInternal is zero customize the list; those made by RebuildColumns
    // leave the state alone.
    if (columns && columns->FInternal == 0) columns->FState = csCustomized;
    TCollectionItem::Changed(false);
}

void TColumn::Publish(TPublisher<TColumn>& p) {
    // An unset property still reads as a derived value, so whether to save it is asked of a
    // predicate instead of being compared with a fixed default.
    p.Property("Alignment", &TColumn::Alignment, &TColumn::SetAlignment).Stored(&TColumn::IsAlignmentStored);
    p.Property("Color", &TColumn::Color, &TColumn::SetColor)
        .Type(ColorTypeInfo())
        .NoDefault()
        .Stored(&TColumn::IsColorStored);
    p.Property("FieldName", &TColumn::FieldName, &TColumn::SetFieldName);
    p.Property("Font", &TColumn::Font, &TColumn::SetFont).Stored(&TColumn::IsFontStored);
    p.Property("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly).Default(false);
    p.Property("Title", &TColumn::Title, &TColumn::SetTitle);
    p.Property("Visible", &TColumn::Visible, &TColumn::SetVisible).Default(true);
    p.Property("Width", &TColumn::Width, &TColumn::SetWidth).Stored(&TColumn::IsWidthStored);
}

// ---- TDBGridColumns ----

TDBGridColumns::TDBGridColumns(TCustomDBGrid* grid) : TCollection(TColumn::StaticClass()), FGrid(grid) {}

TPersistent* TDBGridColumns::GetOwner() const { return FGrid; }

void TDBGridColumns::SetState(TDBGridColumnsState value) {
    if (value == FState) return;
    // Going back to csDefault discards the present columns and builds new ones; going to
    // csCustomized keeps them and changes only the state.
    if (value == csDefault) RebuildColumns();
    else FState = csCustomized;
}

void TDBGridColumns::RebuildColumns() {
    ++FInternal;
    // The destructor lowers the counter on every way out, including an exception; a counter left
    // raised would stop later edits from customizing the list.
    struct TDone {
        int& N;
        ~TDone() { --N; }
    } done{FInternal};
    BeginUpdate();
    Clear();
    TDataSet* ds = FGrid ? FGrid->DataLink().DataSet() : nullptr;
    // Without an open dataset the list stays empty, and the state still becomes csDefault.
    if (ds && ds->Active())
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* field = ds->Fields()[i];
            if (!field->Visible()) continue;
            Add()->SetFieldName(field->FieldName());
        }
    // Set before EndUpdate, so the grid already sees the default state when it is notified.
    FState = csDefault;
    EndUpdate();
}

void TDBGridColumns::RestoreDefaults() {
    // Batches the changes so the grid is not notified for each column. FInternal is not raised
    // here, so resetting existing columns leaves the state csCustomized.
    BeginUpdate();
    for (int i = 0; i < Count(); ++i) Items(i)->RestoreDefaults();
    EndUpdate();
}

void TDBGridColumns::Update(TCollectionItem*) {
    if (FGrid) FGrid->ColumnsChanged();
}

void TDBGridColumns::Notify(TCollectionItem* item, TCollectionNotification action) {
    TCollection::Notify(item, action);
    // Covers columns added by other code; a removal does not change the state here.
    if (FInternal == 0 && action == cnAdded) FState = csCustomized;
}

} // namespace vcl
