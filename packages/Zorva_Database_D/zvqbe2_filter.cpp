// TZVQBE2: Execute, the expression the rows make, its application to the dataset, and
// the hand editing of the expression.

#include <algorithm>
#include <cmath>

#include "rtl/sysutils.h"
#include "ui/core/screen.h"
#include "ui/dialogs/msgdlg.h"
#include "ui/stdctrls/buttons.h"
#include "ui/stdctrls/checkbox.h"
#include "ui/stdctrls/edit.h"
#include "ui/stdctrls/memo.h"
#include "zvqbe2.h"
#include "zvqbe2_detail.h"

namespace zorva {

using namespace vcl;
using zvqbe2::detail::IsQuotedType;
using zvqbe2::detail::MakeScopeGuard;

namespace {

// Takes an independent snapshot of a list. The cast is there because Assign wants a pointer to
// non-const; the source is only read.
std::unique_ptr<TStringList> CopyOf(const TStringList& list) {
    auto copy = std::make_unique<TStringList>();
    copy->Assign(const_cast<TStringList*>(&list));
    return copy;
}

// A value the expression writes without quotes must be a literal of the field's type, so
// that what the user types can never add terms of its own to the filter.
void CheckUnquotedValue(TFieldType type, const std::string& value, bool xbase) {
    // The converted results are dropped; only the exception matters. For an integer field "18"
    // passes, while "18 OR 1=1" makes StrToInt throw EConvertError before Term appends the text.
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord:
        StrToInt(value);
        return;
    case ftFloat:
        // INF and NAN would be read as field names.
        if (!std::isfinite(static_cast<double>(StrToFloat(value))))
            throw EConvertError("'" + value + "' is not a valid floating point value");
        return;
    case ftCurrency:
        StrToCurr(value);
        return;
    // The test ignores case and outer blanks, but Term writes the value as typed. The accepted
    // literals depend on the dialect: ".T." passes only for xBase, "TRUE" only otherwise.
    case ftBoolean: {
        const std::string up = UpperCase(Trim(value));
        bool logical = xbase ? (up == ".T." || up == ".F." || up == ".Y." || up == ".N.")
                             : (up == "TRUE" || up == "FALSE");
        if (!logical) throw EConvertError("'" + value + "' is not a valid boolean value");
        return;
    }
    default:
        throw EConvertError("'" + value + "' is not a valid value");
    }
}

} // namespace

void TZVQBE2::RepaintOwner() {
    if (auto* form = dynamic_cast<TCustomForm*>(Owner())) form->Repaint();
}

// Shows the condition dialog, turns its rows or a manual filter into an expression and applies
// that to the dataset. Without a dataset it does nothing.
void TZVQBE2::Execute() {
    if (!FDataSet) return;
    const TCursor savedCursor = Screen().Cursor();
    // Runs on every exit, exceptions included. The undo lists therefore live only as long as this
    // call: Undo may be called only from within it, and LoadFilter takes a null FUndoFields as "no
    // dialog running".
    auto cleanup = MakeScopeGuard([&] {
        FUndoFields.reset();
        FUndoValues.reset();
        FUndoOperators.reset();
        FUndoJoiners.reset();
        if (FDialogForm) FDialogForm->Release();
        FDialogForm = nullptr;
        FScrollBox = nullptr;
        Screen().SetCursor(savedCursor);
    });
    BuildDialog();
    // The snapshots must be taken before ShowModal, since loading a saved filter while the dialog
    // is open overwrites the condition lists.
    FUndoFields = CopyOf(*FConditionFields);
    FUndoValues = CopyOf(*FConditionValues);
    FUndoOperators = CopyOf(*FConditionOperators);
    FUndoJoiners = CopyOf(*FConditionJoiners);
    FUndoOptions = FOptions;

    if (FDialogForm->ShowModal() != mrOk) {
        FConditionCount = FStartConditionCount;
        if (auto* form = dynamic_cast<TCustomForm*>(Owner())) form->Update();
        return;
    }

    // BuildExpression appends to these lists, so they start empty. With a manual filter they stay
    // empty, and a filter saved afterwards carries its text only.
    FConditionFields->Clear();
    FConditionValues->Clear();
    FConditionOperators->Clear();
    FConditionJoiners->Clear();
    Screen().SetCursor(crHourGlass);
    RepaintOwner();
    auto* caseBox = dynamic_cast<TCheckBox*>(DialogComponent("CaseSensitive"));
    if (caseBox && caseBox->Checked()) FOptions.Include(qboCaseSensitive);
    else FOptions.Exclude(qboCaseSensitive);
    TFilterOptions options;
    if (!FOptions.Contains(qboCaseSensitive)) options.Include(foCaseInsensitive);

    std::string expression;
    // A manual filter takes precedence over the rows, which are then not read at all. The count of
    // 0 also marks this case for the offer to save further down.
    if (!FManualFilter.empty()) {
        expression = FManualFilter;
        FConditionCount = 0;
    } else {
        // Rows enter the lists one at a time, so a bad value in the third row would leave two
        // entries behind; Undo puts the full earlier lists back before the exception goes on.
        try {
            expression = BuildExpression();
        } catch (...) {
            // Nothing was applied: the component keeps what it had.
            Undo();
            throw;
        }
    }

    if (!expression.empty() && FOptions.Contains(qboManualEdit)) {
        if (MessageBox(FDialogLabels->ConfirmEditFilter(), FDialogLabels->EditFilterTitle(),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES &&
            ManualEdit(expression)) {
            FManualFilter = expression;
            // The count is 0 here only if the text came from FManualFilter, because a non-empty
            // expression from BuildExpression has at least one row. The save itself waits until
            // ApplyFilter has found records.
            if (FConditionCount == 0 &&
                MessageDlg(FDialogLabels->ResaveEditedFilter(), mtConfirmation, mbOKCancel, 0) == mrOk)
                FSaveRequested = true;
        }
    }

    // Reached when no row is complete or the user blanked the text by hand. Filtering is switched
    // off, but the dataset's Filter text is left alone.
    if (expression.empty()) {
        FConditionCount = 0;
        FDataSet->SetFiltered(false);
        return;
    }
    ApplyFilter(expression, options);
}

// Joins the terms of the complete rows and records those rows in the four condition lists, which
// stay parallel: entry n of each belongs to the same condition. It throws on an invalid value or
// too many closing parentheses.
std::string TZVQBE2::BuildExpression() {
    auto* parenBox = dynamic_cast<TCheckBox*>(DialogComponent("LeadingParenthesis"));
    FUseLeadingParenthesis = parenBox && parenBox->Checked();
    std::string expression = FUseLeadingParenthesis ? "(" : "";
    const auto& codes = OperatorCodes();
    int missing = 0;
    std::string lastJoiner;
    for (int i = 0; i < FConditionCount; ++i) {
        // The controls of a row are found by name: row 0 has "fcb0", "ocbfcb0", "edtfcb0" and
        // "bcbfcb0". The code that builds the rows must keep to this scheme.
        const std::string comboName = "fcb" + std::to_string(i);
        auto* fieldCombo = dynamic_cast<TComboBox*>(DialogComponent(comboName));
        if (!fieldCombo) {
            ++missing;
            continue;
        }
        auto* ocb = dynamic_cast<TComboBox*>(DialogComponent("ocb" + comboName));
        auto* edit = dynamic_cast<TCustomEdit*>(DialogComponent("edt" + comboName));
        auto* bcb = dynamic_cast<TComboBox*>(DialogComponent("bcb" + comboName));
        const std::string field = RowField(fieldCombo);
        int position = ocb ? ocb->ItemIndex() : 0;
        // No selection, or one outside the table, counts as the first operator.
        if (position < 0 || position >= static_cast<int>(codes.size())) position = 0;
        const std::string& code = codes[static_cast<size_t>(position)];
        const std::string joiner = bcb && bcb->ItemIndex() >= 0 ? bcb->Items()->Strings(bcb->ItemIndex()) : "";
        const std::string value = edit ? edit->Text() : "";
        const bool nullTest = code == "NULL" || code == "NOTNULL";
        // A row whose field is gone from Fields says nothing either.
        if (field.empty() || (value.empty() && !nullTest)) {
            ++missing;
            continue;
        }
        FConditionFields->Add(field);
        FConditionValues->Add(value);
        FConditionOperators->Add(code);
        FConditionJoiners->Add(joiner);
        expression += Term(field, code, value) + joiner;
        lastJoiner = joiner;
    }
    if (FConditionFields->Count() == 0) {
        // Without a condition the leading parenthesis has nothing to open.
        expression.clear();
    } else if (lastJoiner != ")") {
        expression.erase(expression.size() - lastJoiner.size());
        FConditionJoiners->SetStrings(FConditionJoiners->Count() - 1, "");
    }
    const auto opened = std::count(expression.begin(), expression.end(), '(');
    const auto closed = std::count(expression.begin(), expression.end(), ')');
    // This check must precede the append, because a negative difference cast to size_t would
    // become a huge count. With the leading parenthesis and one row, "((AGE=18) " has two opened
    // and one closed, so one ")" is added.
    if (closed > opened) throw EDatabaseError(FDialogLabels->InvalidFilterSyntax() + ": Too many closed parentheses");
    expression.append(static_cast<size_t>(opened - closed), ')');
    // Adjusted only after the loop, which uses the count as its bound. It now equals the length of
    // the condition lists.
    FConditionCount -= missing;
    return expression;
}

// Makes one condition in its own parentheses with a trailing space, ready for a joiner. The xBase
// dialect applies when FUsingAdvantageTables is set; there case is handled inside the text with
// UPPER, otherwise it is left to the dataset's filter options.
std::string TZVQBE2::Term(const std::string& field, const std::string& code, const std::string& value) const {
    const bool xbase = FUsingAdvantageTables;
    const bool caseSensitive = FOptions.Contains(qboCaseSensitive);
    const std::string upper = caseSensitive ? value : UpperCase(value);
    // Substring tests put the value first. For NAME and "Smith" without case sensitivity, "$"
    // gives "('SMITH'$ UPPER(NAME)) " and "N$" gives "( NOT ('SMITH'$ UPPER(NAME))) ".
    if (xbase && (code == "$" || code == "N$")) {
        std::string contains = "(" + QuotedStr(upper) + "$" + (caseSensitive ? field : " UPPER(" + field + ")");
        return code == "$" ? contains + ") " : "( NOT " + contains + ")) ";
    }
    // Handled before the field type is looked up, as the test has no value to quote or check. The
    // xBase form asks for EMPTY, so a blank field counts as null there.
    if (code == "NULL" || code == "NOTNULL") {
        if (xbase) return code == "NULL" ? " ( EMPTY(" + field + ") ) " : " ( ! EMPTY(" + field + ") ) ";
        return " (" + field + (code == "NULL" ? "=" : "<>") + "NULL ) ";
    }
    const TFieldType type = FieldType(field);
    // A field the dataset does not have: its own error says so.
    if (type == ftUnknown) FDataSet->FieldByName(field);
    std::string term;
    std::string shown = value;
    if (xbase && type == ftString) {
        // Character fields read padded to their width in the xBase dialect.
        term = caseSensitive ? "( TRIM(" + field + ")" : "( TRIM(UPPER(" + field + "))";
        shown = upper;
    } else {
        term = "(" + field;
    }
    // In xBase a single "=" between strings can match on the beginning alone, so equality is
    // written "==": NAME and "Smith" give "( TRIM(UPPER(NAME))=='SMITH') " when case is ignored.
    const std::string exact = xbase && code == "=" ? "=" : "";
    if (IsQuotedType(type)) {
        // "Starts with" uses that partial match of "=" in xBase; elsewhere a trailing asterisk
        // does it, so "Smi" becomes "(NAME='Smi*') ".
        if (code == "SW") term += "=" + QuotedStr(xbase ? shown : shown + "*");
        else if (xbase && (type == ftDate || type == ftDateTime)) term += code + exact + " CTOD(" + QuotedStr(shown) + ")";
        else term += code + exact + QuotedStr(shown);
    } else {
        // Has to come before the append, since the value goes into the text without quotes.
        CheckUnquotedValue(type, value, xbase);
        term += code + exact + value;
    }
    return term + ") ";
}

// Puts the expression into force, then keeps it or rolls back both the dataset and the component.
// It must run inside Execute, while the undo lists exist.
void TZVQBE2::ApplyFilter(const std::string& expression, TFilterOptions options) {
    const bool oldFiltered = FDataSet->Filtered();
    const std::string oldFilter = FDataSet->Filter();
    const TFilterOptions oldOptions = FDataSet->FilterOptions();
    // Filtering is off while text and options change, so both take effect together when it is
    // switched on again.
    FDataSet->SetFiltered(false);
    bool failed = false;
    try {
        // The dataset parses the text when the filter comes into force.
        FDataSet->SetFilter(expression);
        FDataSet->SetFilterOptions(options);
        FDataSet->SetFiltered(true);
    } catch (const EDatabaseError&) {
        // Only database errors are turned into a message and a rollback; other exceptions pass
        // through to the caller.
        failed = true;
        MessageDlg(FDialogLabels->InvalidFilterSyntax(), mtError, {mbOK}, 0);
    }
    if (!failed) {
        FOnFilter(FDataSet);
        if (FDataSet->RecordCount() > 0) {
            if (FSaveRequested) SaveFilter();
            return;
        }
    }
    // When no record matches, the handler may clear this flag to keep the empty result. After a
    // syntax error the handler is not asked and the rollback always happens.
    bool resetFilter = true;
    if (!failed) FOnNoRecords(FDataSet, resetFilter);
    if (!resetFilter) return;
    Undo();
    FDataSet->SetFilterOptions(oldOptions);
    FDataSet->SetFilter(oldFilter);
    // Filtered is restored last, after the old options and text are back.
    FDataSet->SetFiltered(oldFiltered);
}

// Puts back the options and conditions as they were when Execute opened the dialog. The snapshots
// are copied, not moved, and must not be null.
void TZVQBE2::Undo() {
    FOptions = FUndoOptions;
    FConditionFields->Assign(FUndoFields.get());
    FConditionValues->Assign(FUndoValues.get());
    FConditionOperators->Assign(FUndoOperators.get());
    FConditionJoiners->Assign(FUndoJoiners.get());
    // The count belongs to the lists put back.
    FConditionCount = FConditionFields->Count();
}

// Lets the user edit the expression. It returns true only after OK with changed text; otherwise
// the argument is untouched.
bool TZVQBE2::ManualEdit(std::string& expression) {
    auto* form = new TForm(nullptr);
    auto release = MakeScopeGuard([&] { form->Release(); });
    form->SetCaption("Edit Filter");
    form->SetPosition(poScreenCenter);
    form->SetBorderIcons({biSystemMenu});
    form->SetBorderStyle(bsSingle);
    form->SetBounds(form->Left(), form->Top(), 325, 250);
    auto* memo = new TMemo(form);
    memo->SetName("FilterMemo");
    memo->SetParent(form);
    memo->SetAlign(alTop);
    memo->SetScrollBars(ssVertical);
    memo->SetWordWrap(true);
    memo->SetHeight(form->ClientHeight() - 50);
    memo->SetText(expression);
    auto* ok = new TBitBtn(form);
    ok->SetName("btnOK");
    ok->SetParent(form);
    // SetKind also sets a standard caption, glyph and modal result, so the caption is assigned
    // after it and the glyph removed further down.
    ok->SetKind(bkOK);
    ok->SetCaption(FDialogLabels->OKButton());
    ok->SetBounds(75, form->ClientHeight() - ok->Height() - 10, ok->Width(), ok->Height());
    auto* cancel = new TBitBtn(form);
    cancel->SetName("btnCancel");
    cancel->SetParent(form);
    cancel->SetKind(bkCancel);
    cancel->SetCaption(FDialogLabels->CancelButton());
    cancel->SetBounds(form->ClientWidth() - cancel->Width() - 75, form->ClientHeight() - cancel->Height() - 10,
                      cancel->Width(), cancel->Height());
    if (!FUseGlyphs) {
        ok->SetGlyph(nullptr);
        cancel->SetGlyph(nullptr);
    }
    // The comparison uses the raw text because a built expression can end in a space. Comparing
    // the trimmed text would report a change when nothing was edited.
    if (form->ShowModal() != mrOk || memo->Text() == expression) return false;
    expression = Trim(memo->Text());
    return true;
}

} // namespace zorva
