// The filter dialog through its real form: what the user types and ticks becomes a filter
// expression or the component's record test, with the undo when nothing is left.

#include "flt_dlg.h"
#include "fd_form.h"
#include "ui/core/keys.h"

#include "db/memory/memdataset.h"
#include "design/testdesigner.h"
#include "flt_dlg_fixture.h"
#include "rtl/resources.h"
#include "design/registration.h"
#include "ui/core/screen.h"
#include "ui/forms/datamodule.h"

namespace fltdlgtest {
namespace {

using zorva::TZVFilterDialog;
using zorva::TZVFltDlgOptions;

// Adds nothing to TPeopleTest. Googletest builds a new fixture for each test, so a test starts
// with the seven people unfiltered and no messages noted. A dialog declared in a test body is
// destroyed before the fixture frees People.
class FilterDialog : public TPeopleTest {};

// ---- the expression route ----

TEST_F(FilterDialog, TheEntriesBecomeTheExpressionsOfTheExamples) {
    // Enter fills in the criteria on the form, AllValues is the state then given to the AllValues
    // box, and Expression is the exact text the dataset's Filter must end up with.
    struct Case {
        std::function<void(TForm&)> Enter;
        bool AllValues;
        std::string Expression;
    };
    // AllValues picks the word between fields, "and" or "or". A semicolon splits one entry into
    // alternatives, which are joined with "or" inside parentheses whatever AllValues says: "Sm;Jo"
    // gives (Name='Sm' or Name='Jo'). A quote inside a value is doubled, so O'Hara becomes
    // 'O''Hara'.
    const Case cases[] = {
        {[](TForm& f) {
             TypeInto(f, "Name", "Sm");
             Choose(f, "CB_Qty", ">");
             TypeInto(f, "Qty", "5");
             Tick(f, "Active", cbChecked);
         },
         true, "Name='Sm' and Qty>5 and (Active=TRUE)"},
        {[](TForm& f) {
             TypeInto(f, "Name", "Sm;Jo");
             Choose(f, "CB_Qty", ">");
             TypeInto(f, "Qty", "5");
             Tick(f, "Active", cbChecked);
         },
         false, "(Name='Sm' or Name='Jo') or Qty>5 or (Active=TRUE)"},
        {[](TForm& f) {
             // AllValues is true here, yet 10 and 20 are joined with "or". Values from such a list
             // are also quoted on a number field, while the single 5 in the cases above is written
             // bare.
             Choose(f, "CB_Qty", ">");
             TypeInto(f, "Qty", "10;20");
         },
         true, "(Qty>'10' or Qty>'20')"},
        {[](TForm& f) { TypeInto(f, "Name", "O'Hara"); }, false, "Name='O''Hara'"},
    };
    for (const Case& c : cases) {
        TZVFilterDialog dialog(nullptr);
        dialog.SetDataSet(People.get());
        // Here the dialog's own list is filled and then handed back to SetFields, so the setter
        // has to cope with a source that is its own list. Link passes a separate list instead.
        dialog.Fields()->SetCommaText("Name,Qty,Active");
        dialog.SetFields(dialog.Fields());
        std::string seen;
        // The handler reads Filter during the event, so the later comparison also shows that
        // OnFilter fires after the expression has been set on the dataset.
        dialog.SetOnFilter([&](TDataSet* ds) { seen = ds->Filter(); });
        // Name='Sm' matches nobody once partial matching is off, so the first case leaves no
        // records. Refusing the reset keeps the expression on the dataset; otherwise the undo
        // would take it away before it is checked.
        dialog.SetOnNoRecords([](TDataSet*, bool& reset) { reset = false; });
        RunDialog(dialog, [&](TForm& f) {
            c.Enter(f);
            Tick(f, "AllValues", c.AllValues ? cbChecked : cbUnchecked);
            // This box chooses the route. Unticked, the criteria are written to Filter as an
            // expression; ticked, Filter stays empty and the dialog's FilterRecord tests the
            // records.
            Tick(f, "PartialCompare", cbUnchecked);
            Press(f, "OK");
        });
        EXPECT_EQ(seen, c.Expression);
        EXPECT_EQ(People->Filter(), c.Expression);
        EXPECT_TRUE(People->Filtered());
        EXPECT_EQ(People->FilterOptions(), (TFilterOptions{foCaseInsensitive, foNoPartialCompare}));
        EXPECT_EQ(dialog.Options().Contains(zorva::fdAllValuesRequired), c.AllValues);
        // Turns filtering off so that the next case's dialog does not begin on a filtered dataset.
        // The old Filter text stays until the next OK replaces it.
        People->SetFiltered(false);
    }
}

// Runs the expression through the dataset instead of only comparing its text. Goldsmith (10) and M
// (20) are the only people with a Qty of at least 10, and both have Active set to false, so both
// terms hold for them.
TEST_F(FilterDialog, TheExpressionFiltersByTheDatasetsOwnParser) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty,Active");
    RunDialog(dialog, [](TForm& f) {
        Choose(f, "CB_Qty", ">=");
        TypeInto(f, "Qty", "10");
        Tick(f, "Active", cbUnchecked);
        Tick(f, "AllValues", cbChecked);
        Press(f, "OK");
    });
    EXPECT_EQ(People->Filter(), "Qty>=10 and (Active<>TRUE)");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Goldsmith", "M"}));
    // Both criteria lists keep one line per field in the order of Fields, with an empty line for a
    // field without a criterion. Name is therefore the blank first line. Active has a value but no
    // operator, because a boolean row has no operator box.
    EXPECT_EQ(dialog.CriteriaValues().Text(), "\r\n10\r\nFALSE\r\n");
    EXPECT_EQ(dialog.CriteriaOperators().Text(), "\r\n>=\r\n\r\n");
}

TEST_F(FilterDialog, ANumberFieldTakesOnlyANumberSoTypedTextCannotAddTerms) {
    People->SetFilter("Qty>1");
    People->SetFiltered(true);
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty");
    // The cursor is noted before the run because the exception leaves through Execute, and a
    // cursor changed for the duration of the filtering would otherwise stay changed.
    const TCursor cursor = Screen().Cursor();
    // The exception passes through RunDialog as well, so the check for unused modal hooks at its
    // end is not reached on this path. RaisedMessage turns the exception into text, and an empty
    // string would mean that nothing was raised.
    std::string message = RaisedMessage([&] {
        RunDialog(dialog, [](TForm& f) {
            TypeInto(f, "Qty", "5 or Name='x'");
            Press(f, "OK");
        });
    });
    EXPECT_EQ(message, "'5 or Name='x'' is not a valid integer value");
    EXPECT_EQ(People->Filter(), "Qty>1");
    EXPECT_TRUE(People->Filtered());
    EXPECT_EQ(Screen().Cursor(), cursor);
    EXPECT_EQ(dialog.CriteriaValues().Text(), "\r\n\r\n");
    // Float and currency fields are checked the same way.
    TZVFilterDialog prices(nullptr);
    prices.SetDataSet(People.get());
    prices.Fields()->SetCommaText("Price,Rate");
    prices.SetFields(prices.Fields());
    for (const char* field : {"Price", "Rate"}) {
        message = RaisedMessage([&] {
            RunDialog(prices, [field](TForm& f) {
                TypeInto(f, field, "1)or(1=1");
                Press(f, "OK");
            });
        });
        // A find result of 0 means that the message begins with the quoted entry. The wording
        // after it is left open, unlike the integer message above, which is compared whole.
        EXPECT_EQ(message.find("'1)or(1=1'"), 0u) << field << ": " << message;
        EXPECT_EQ(People->Filter(), "Qty>1");
    }
}

// ---- the record test ----

TEST_F(FilterDialog, EqualsOnAStringSearchesForThePartWithOrWithoutCase) {
    // With case ignored, "sm" and "SM" are both found in Smith and Goldsmith. With case respected,
    // "sm" occurs only in Goldsmith, "Sm" only in Smith, and "SM" in no name at all.
    struct Case {
        const char* Value;
        bool CaseSensitive;
        std::vector<std::string> Names;
    };
    for (const Case& c : {Case{"sm", false, {"Smith", "Goldsmith"}}, Case{"SM", false, {"Smith", "Goldsmith"}},
                          Case{"SM", true, {}}, Case{"sm", true, {"Goldsmith"}}, Case{"Sm", true, {"Smith"}}}) {
        TZVFilterDialog dialog(nullptr);
        Link(dialog, "Name,Qty");
        // Needed for the case-sensitive "SM", which leaves no records. With the reset allowed, the
        // undo would run and the checks on Filter, options and names would see the state from
        // before the dialog.
        dialog.SetOnNoRecords([](TDataSet*, bool& reset) { reset = false; });
        RunDialog(dialog, [&c](TForm& f) {
            TypeInto(f, "Name", c.Value);
            Tick(f, "CaseSensitive", c.CaseSensitive ? cbChecked : cbUnchecked);
            Tick(f, "PartialCompare", cbChecked);
            Press(f, "OK");
        });
        EXPECT_EQ(People->Filter(), "");
        // The expected event is built from the dialog and its method, so the comparison shows that
        // this very dialog's record test is installed and not one left by the dialog of an earlier
        // case.
        EXPECT_EQ(People->OnFilterRecord(), TFilterRecordEvent(&dialog, &TZVFilterDialog::FilterRecord));
        EXPECT_EQ(Names(), c.Names) << c.Value << " " << c.CaseSensitive;
        EXPECT_EQ(dialog.Options().Contains(zorva::fdCaseSensitive), c.CaseSensitive);
        EXPECT_TRUE(dialog.Options().Contains(zorva::fdIncludePartialValues));
        dialog.ClearFilter();
    }
}

// Names that start with M or a later letter pass, so Goldsmith, Jones and Adams drop out. This is
// an ordering and not a search for a part: Smith has no capital M but still passes, because S
// comes after M.
TEST_F(FilterDialog, OrderingComparesTheFieldWithTheValueByCharacterCodes) {
    for (const char* value : {"M", "m"}) {
        for (bool caseSensitive : {false, true}) {
            // No OnNoRecords handler is set, so the round that leaves nothing is undone and
            // Filtered returns to what it was before the run. Starting each round from false is
            // what lets that round expect false.
            People->SetFiltered(false);
            TZVFilterDialog dialog(nullptr);
            Link(dialog, "Name");
            RunDialog(dialog, [&](TForm& f) {
                Choose(f, "CB_Name", ">=");
                TypeInto(f, "Name", value);
                Tick(f, "CaseSensitive", caseSensitive ? cbChecked : cbUnchecked);
                Tick(f, "PartialCompare", cbChecked);
                Press(f, "OK");
            });
            std::vector<std::string> names = Names();
            // Lower-case m is above every capital: case-sensitive, nothing is left and the
            // filter is undone.
            if (caseSensitive && std::string(value) == "m") {
                EXPECT_FALSE(People->Filtered());
                continue;
            }
            EXPECT_EQ(names, (std::vector<std::string>{"Smith", "M", "Miller", "O'Hara"})) << value << caseSensitive;
        }
    }
}

// Jones and O'Hara have no value in Active. They are accepted together with Goldsmith and M when
// FALSE is asked for, and left out when TRUE is asked for. A grayed box stands for no criterion,
// which is why the row starts grayed.
TEST_F(FilterDialog, FalseAcceptsNullBooleansAndTrueDoesNot) {
    struct Case {
        TCheckBoxState Box;
        std::vector<std::string> Names;
    };
    for (const Case& c : {Case{cbUnchecked, {"Goldsmith", "Jones", "M", "O'Hara"}},
                          Case{cbChecked, {"Smith", "Adams", "Miller"}}}) {
        TZVFilterDialog dialog(nullptr);
        Link(dialog, "Name,Active");
        RunDialog(dialog, [&](TForm& f) {
            EXPECT_EQ(Find<TCheckBox>(f, "Active")->State(), cbGrayed) << "no criterion yet";
            Tick(f, "Active", c.Box);
            Tick(f, "PartialCompare", cbChecked);
            Press(f, "OK");
        });
        EXPECT_EQ(Names(), c.Names);
        EXPECT_EQ(dialog.CriteriaValues().Strings(1), c.Box == cbChecked ? "TRUE" : "FALSE");
        EXPECT_EQ(dialog.CriteriaOperators().Strings(1), "");
        dialog.ClearFilter();
    }
}

// No field has a criterion, so "all must match" has nothing to fail and keeps the seven records,
// while "any must match" has nothing to succeed and keeps none. Only the second run raises
// OnNoRecords, and the handler refuses the reset so that the count of 0 can be seen.
TEST_F(FilterDialog, WithoutAnyValueAllRequiredAcceptsEverythingAndAnyRequiredNothing) {
    for (bool all : {true, false}) {
        TZVFilterDialog dialog(nullptr);
        Link(dialog, "Name,Qty,Active");
        int noRecords = 0;
        dialog.SetOnNoRecords([&](TDataSet*, bool& reset) {
            ++noRecords;
            reset = false;
        });
        RunDialog(dialog, [all](TForm& f) {
            Tick(f, "AllValues", all ? cbChecked : cbUnchecked);
            Tick(f, "PartialCompare", cbChecked);
            Press(f, "OK");
        });
        EXPECT_TRUE(People->Filtered());
        EXPECT_EQ(People->RecordCount(), all ? 7 : 0);
        EXPECT_EQ(noRecords, all ? 0 : 1);
        dialog.ClearFilter();
    }
}

TEST_F(FilterDialog, DatesAndTimesCompareAsTextForEqualityAndAsNumbersOtherwise) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Born,Starts");
    RunDialog(dialog, [](TForm& f) {
        auto* born = Find<TDateTimePicker>(f, "Born");
        EXPECT_FALSE(born->Checked());
        EXPECT_EQ(born->Kind(), dtkDate);
        EXPECT_TRUE(born->ShowCheckbox());
        // Rows start at 10 and are 23 apart, so the second field's controls have their top at 33.
        EXPECT_EQ(born->BoundsRect(), Bounds(170, 33, 110, born->Height()));
        EXPECT_EQ(Find<TComboBox>(f, "CB_Born")->Left(), 125);
        EXPECT_EQ(Find<TDateTimePicker>(f, "Starts")->Kind(), dtkTime);
        tk::Click(born, {8, 10});  // its check box
        // The date is set only after the picker's box is ticked, since an unticked picker adds no
        // criterion. Starts is left unticked and its row plays no part in either run.
        born->SetDate(EncodeDate(1970, 1, 1));
        Choose(f, "CB_Born", "<");
        Tick(f, "PartialCompare", cbChecked);
        Press(f, "OK");
    });
    EXPECT_EQ(dialog.CriteriaValues().Strings(1), "1/1/1970");
    // The result shows that "<" works on date values and not on their text. As text, "5/6/1965"
    // sorts after "1/1/1970" and Smith would be lost; as dates, 1965 and 1950 both lie before
    // 1970.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Smith", "Adams"}));

    // The second run reuses the dialog, so the form opens with the picker still ticked. It changes
    // the operator, the date and the route: the record test of the first run gives way to an
    // expression that holds the date as quoted text.
    RunDialog(dialog, [](TForm& f) {
        auto* born = Find<TDateTimePicker>(f, "Born");
        EXPECT_TRUE(born->Checked()) << "the last run's entry";
        Choose(f, "CB_Born", "=");
        born->SetDate(EncodeDate(1965, 5, 6));
        Tick(f, "PartialCompare", cbUnchecked);
        Press(f, "OK");
    });
    EXPECT_EQ(People->Filter(), "(Born='5/6/1965')");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Smith"}));
}

// ---- nothing left: the undo ----

TEST_F(FilterDialog, NothingLeftPutsTheFilterTheOptionsAndTheCriteriaBack) {
    People->SetFilter("Qty>1");
    People->SetFilterOptions({foCaseInsensitive});
    People->SetFiltered(true);
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty");
    dialog.SetOptions({zorva::fdCaseSensitive, zorva::fdAllValuesRequired});
    RunDialog(dialog, [](TForm& f) {
        TypeInto(f, "Name", "Smith");
        Press(f, "OK");
    });
    ASSERT_EQ(Names(), (std::vector<std::string>{"Smith"})) << "the first run leaves records";
    // Taken after the first run, because the undo of the second must return to these options and
    // not to the ticks made on its form.
    const TZVFltDlgOptions options = dialog.Options();
    // The first run replaced Filter with its own expression. Writing the old text and options
    // again gives the second run a known state to return to, one that differs from anything the
    // dialog itself wrote.
    People->SetFilter("Qty>1");
    People->SetFilterOptions({foCaseInsensitive});

    int filters = 0;
    dialog.SetOnFilter([&](TDataSet*) { ++filters; });
    RunDialog(dialog, [](TForm& f) {
        TypeInto(f, "Name", "Zed");
        Tick(f, "AllValues", cbUnchecked);
        Tick(f, "CaseSensitive", cbUnchecked);
        Tick(f, "PartialCompare", cbChecked);
        Press(f, "OK");
    });
    // The run that finds nothing still raises OnFilter once, and putting the old state back does
    // not raise it a second time.
    EXPECT_EQ(filters, 1);
    EXPECT_EQ(People->Filter(), "Qty>1");
    EXPECT_EQ(People->FilterOptions(), TFilterOptions{foCaseInsensitive});
    EXPECT_TRUE(People->Filtered());
    EXPECT_EQ(People->OnFilterRecord(), TFilterRecordEvent(&dialog, &TZVFilterDialog::FilterRecord))
        << "without an old handler the record test stays, with the criteria of before";
    // Filter and record test work together here. Qty>1 lets both through (3 and 10), and "Smith"
    // is found in both names once case is ignored, which agrees with the foCaseInsensitive put
    // back on the dataset.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Smith", "Goldsmith"}));
    EXPECT_EQ(dialog.Options(), options);
    EXPECT_EQ(dialog.CriteriaValues().Text(), "Smith\r\n\r\n");
    // The operator is stored only for a field that has a value. Qty's box showed "=" as well, but
    // its line stays empty because nothing was entered.
    EXPECT_EQ(dialog.CriteriaOperators().Text(), "=\r\n\r\n");
}

TEST_F(FilterDialog, AnOnNoRecordsHandlerCanKeepTheEmptyResult) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty");
    std::vector<std::string> events;
    dialog.SetOnFilter([&](TDataSet* ds) { events.push_back("filter " + ds->Name()); });
    // The reset argument arrives as true, so the undo is the default and a handler has to clear it
    // to keep the empty result. The recorded order shows that OnFilter comes first and OnNoRecords
    // follows once the filter has left nothing.
    dialog.SetOnNoRecords([&](TDataSet* ds, bool& reset) {
        events.push_back("none " + ds->Name() + (reset ? " reset" : ""));
        reset = false;
    });
    RunDialog(dialog, [](TForm& f) {
        TypeInto(f, "Name", "Zed");
        Press(f, "OK");
    });
    EXPECT_EQ(events, (std::vector<std::string>{"filter People", "none People reset"}));
    EXPECT_TRUE(People->Filtered());
    EXPECT_EQ(People->Filter(), "Name='Zed'");
    EXPECT_EQ(People->RecordCount(), 0);
    EXPECT_EQ(dialog.CriteriaValues().Text(), "Zed\r\n\r\n");
}

TEST_F(FilterDialog, NothingLeftGivesTheDatasetItsOwnRecordTestBack) {
    // The dataset's own test keeps a Qty above 5: Goldsmith 10, Jones 7, M 20 and Miller 8. Smith
    // with 3 and O'Hara with exactly 5 are out, which gives the list expected before and after the
    // run.
    TFilterRecordEvent own = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("Qty")->AsInteger() > 5; };
    People->SetOnFilterRecord(own);
    People->SetFilterOptions({foNoPartialCompare});
    People->SetFiltered(true);
    const std::vector<std::string> before{"Goldsmith", "Jones", "M", "Miller"};
    ASSERT_EQ(Names(), before);
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty");
    RunDialog(dialog, [](TForm& f) {
        TypeInto(f, "Name", "Zed");
        Tick(f, "PartialCompare", cbChecked);
        Press(f, "OK");
    });
    // With a handler of its own to return to, the dataset gets that one back. When there was none,
    // as in the test with the Qty>1 filter, the dialog's record test stays in place after the
    // undo.
    EXPECT_EQ(People->OnFilterRecord(), own);
    EXPECT_EQ(People->FilterOptions(), TFilterOptions{foNoPartialCompare});
    EXPECT_TRUE(People->Filtered());
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(dialog.Options(), TZVFltDlgOptions{});
    EXPECT_EQ(dialog.CriteriaValues().Text(), "\r\n\r\n");
}

TEST_F(FilterDialog, ARecordTestOfTheDatasetIsSwitchedOffAndGivenBackByTheExpressionRoute) {
    int ownCalls = 0;
    TFilterRecordEvent own = [&](TDataSet*, bool& accept) {
        ++ownCalls;
        accept = true;
    };
    People->SetOnFilterRecord(own);
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty");
    EXPECT_EQ(People->OnFilterRecord(), own);
    RunDialog(dialog, [](TForm& f) {
        TypeInto(f, "Name", "mi");
        Tick(f, "PartialCompare", cbChecked);
        Press(f, "OK");
    });
    // Calls made while linking and running do not matter here. Counting starts again so that only
    // the walk through the records in Names is measured.
    ownCalls = 0;
    EXPECT_EQ(Names(), (std::vector<std::string>{"Smith", "Goldsmith", "Miller"}));
    EXPECT_EQ(ownCalls, 0) << "the dataset's own test is off while the dialog's runs";
    // At this point the dataset's handler is the dialog's FilterRecord. If linking again
    // remembered that one as the dataset's own, the original handler would be lost and could not
    // be given back below.
    dialog.SetDataSet(People.get());  // linking again keeps the dataset's own handler
    // The next run looks for a person named exactly "mi" and finds nobody. Without this handler
    // the undo would remove the expression before it is checked.
    dialog.SetOnNoRecords([](TDataSet*, bool& reset) { reset = false; });
    RunDialog(dialog, [](TForm& f) {
        // Only the route changes. The form still holds "mi" from the run before, so the new
        // expression is built from the remembered entry.
        Tick(f, "PartialCompare", cbUnchecked);
        Press(f, "OK");
    });
    EXPECT_EQ(People->OnFilterRecord(), own);
    EXPECT_EQ(People->Filter(), "Name='mi'");
    dialog.ClearFilter();
    // Clearing the filter takes away what the dialog added and turns Filtered off, but the dataset
    // keeps its own handler.
    EXPECT_EQ(People->OnFilterRecord(), own);
    EXPECT_FALSE(People->Filtered());
}

// ---- the form ----

TEST_F(FilterDialog, TheFormHoldsARowPerFieldAndItsButtons) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty,Active");
    dialog.SetOptions({zorva::fdCaseSensitive});
    // All checks are made inside the hook, while the form is up, and the Cancel at the end closes
    // it. The tops 10, 33 and 56 belong to three rows spaced 23 apart, one for each linked field.
    RunDialog(dialog, [](TForm& f) {
        EXPECT_EQ(f.Caption(), "Filter Condition");
        EXPECT_EQ(f.Width(), 420);
        EXPECT_EQ(f.Height(), 194);
        EXPECT_EQ(f.Position(), poScreenCenter);
        EXPECT_EQ(f.BorderStyle(), bsSingle);
        EXPECT_EQ(f.BorderIcons(), TBorderIcons{biSystemMenu});
        auto* bottom = Find<TPanel>(f, "BottomPanel");
        EXPECT_EQ(bottom->Height(), 69);
        EXPECT_EQ(bottom->Align(), alBottom);
        EXPECT_EQ(Find<TScrollBox>(f, "TheScrollBox")->Align(), alClient);

        auto* op = Find<TComboBox>(f, "CB_Qty");
        EXPECT_EQ(op->Left(), 125);
        EXPECT_EQ(op->Top(), 33);
        EXPECT_EQ(op->Width(), 40);
        EXPECT_EQ(op->Style(), csDropDownList);
        EXPECT_EQ(op->Items()->Text(), "=\r\n<>\r\n<\r\n<=\r\n>\r\n>=\r\n");
        // Index 0 is "=", so a row whose operator is not touched compares for equality.
        EXPECT_EQ(op->ItemIndex(), 0);
        auto* edit = Find<TEdit>(f, "Qty");
        EXPECT_EQ(edit->Left(), 170);
        EXPECT_EQ(edit->Top(), 33);
        // Labels two pixels below their row at left 14, in the scroll box; none for a boolean.
        std::vector<std::string> labels;
        // Walks the components the form owns and not the controls of the scroll box, so it checks
        // two separate relations: the form is the owner of the labels and the scroll box is their
        // parent.
        for (int i = 0; i < f.ComponentCount(); ++i)
            if (auto* l = dynamic_cast<TLabel*>(f.Components(i))) {
                EXPECT_EQ(l->Parent(), Find<TScrollBox>(f, "TheScrollBox"));
                labels.push_back(l->Caption() + "@" + std::to_string(l->Left()) + "," + std::to_string(l->Top()));
            }
        EXPECT_EQ(labels, (std::vector<std::string>{"Name@14,12", "Qty@14,35"}));
        auto* active = Find<TCheckBox>(f, "Active");
        EXPECT_EQ(active->Left(), 170);
        EXPECT_EQ(active->Top(), 56);
        EXPECT_EQ(active->Width(), 110);
        EXPECT_EQ(active->Tag(), 9999);
        EXPECT_TRUE(active->AllowGrayed());
        // Active has neither an operator box nor a label, because its check box carries the state
        // and the caption itself.
        EXPECT_EQ(f.FindComponent("CB_Active"), nullptr);

        struct Box { const char* Name; const char* Caption; Integer Left; bool Checked; };
        // The boxes show the dialog's Options when the form opens. Only fdCaseSensitive was set
        // above, so only that box starts ticked.
        for (const Box& b : {Box{"AllValues", "&All Values Required", 10, false},
                             Box{"CaseSensitive", "Case S&ensitive", 160, true},
                             Box{"PartialCompare", "Include &Partial Values", 280, false}}) {
            auto* box = Find<TCheckBox>(f, b.Name);
            EXPECT_EQ(box->Parent(), bottom);
            EXPECT_EQ(box->Caption(), b.Caption);
            EXPECT_EQ(box->Left(), b.Left);
            EXPECT_EQ(box->Top(), 11);
            // The width follows from the caption's measured text plus 17, so it changes with the
            // text and the font and cannot be given as a fixed number.
            EXPECT_EQ(box->Width(), f.Canvas()->TextWidth(b.Caption) + 17);
            EXPECT_EQ(box->Checked(), b.Checked) << b.Name;
        }
        std::vector<std::string> captions;
        std::vector<Integer> lefts;
        // The panel also holds the check boxes, and the cast skips them. The buttons are collected
        // in control order and sit 79 apart: 10, 89, 168, 247 and 326.
        for (int i = 0; i < bottom->ControlCount(); ++i)
            if (auto* b = dynamic_cast<TBitBtn*>(bottom->Controls(i))) {
                captions.push_back(b->Caption());
                lefts.push_back(b->Left());
                EXPECT_EQ(b->Top(), 34);
                EXPECT_FALSE(b->Glyph()->Empty()) << b->Caption();
            }
        EXPECT_EQ(captions, (std::vector<std::string>{"OK", "Cancel", "&Clear", "&Load", "&Save"}));
        EXPECT_EQ(lefts, (std::vector<Integer>{10, 89, 168, 247, 326}));
        Press(f, "Cancel");
    });
}

TEST_F(FilterDialog, TheGlyphsAreSixteenColourPicturesWithATransparentCorner) {
    for (const char* name : {"CLEARVALUES", "LOADFILTER", "SAVEFILTER"}) {
        HMODULE module = 0;
        // The search also reports which module holds the picture, and LoadFromResourceName needs
        // that module. The assertion stops the test before an unset module could be used.
        ASSERT_NE(FindResourceAnyModule(name, RT_BITMAP, &module), nullptr) << name;
        TBitmap glyph;
        glyph.LoadFromResourceName(module, name);
        EXPECT_EQ(glyph.Width(), 16) << name;
        EXPECT_EQ(glyph.Height(), 16) << name;
        // Pixel rows count from 0 at the top, so (0, 15) is the bottom left corner of a picture 16
        // high.
        EXPECT_EQ(glyph.Canvas()->Pixels(0, 15), glyph.TransparentColor()) << name;
    }
}

TEST_F(FilterDialog, ThirtyFieldsScrollInAFormLeftShorterThanTheScreen) {
    // Declared before the dialog, so it is destroyed after it and the dialog is not left with a
    // freed dataset at the end of the test.
    TPeople many(new TMemoryDataSet(nullptr));
    std::string names;
    for (int i = 1; i <= 30; ++i) {
        many->FieldDefs().Add("F" + std::to_string(i), ftInteger);
        names += (i > 1 ? "," : "") + ("F" + std::to_string(i));
    }
    many->CreateDataSet();
    TZVFilterDialog dialog(nullptr);
    dialog.SetDataSet(many.get());
    dialog.Fields()->SetCommaText(names);
    dialog.SetFields(dialog.Fields());
    ASSERT_EQ(dialog.Fields()->Count(), 30);
    RunDialog(dialog, [](TForm& f) {
        EXPECT_EQ(f.Height(), 618);
        auto* box = Find<TScrollBox>(f, "TheScrollBox");
        // The last row's top is 10 + 29 * 23 = 677, which lies below the form's whole height of
        // 618. The row can be reached only by scrolling, and this is why the range must exceed the
        // client height.
        EXPECT_EQ(Find<TEdit>(f, "F30")->Top(), 10 + 29 * 23);
        EXPECT_GT(box->VertScrollBar()->Range(), box->ClientHeight()) << "the rows scroll";
        Press(f, "Cancel");
    });
}

TEST_F(FilterDialog, DisplayLabelsCaptionTheRowsButNotTheNames) {
    People->FieldByName("Qty")->SetDisplayLabel("Quantity");
    People->FieldByName("Active")->SetDisplayLabel("Is active");
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Qty,Active");
    dialog.SetUseDisplayLabels(true);
    RunDialog(dialog, [](TForm& f) {
        std::vector<std::string> labels;
        auto* box = Find<TScrollBox>(f, "TheScrollBox");
        for (int i = 0; i < box->ControlCount(); ++i)
            if (auto* l = dynamic_cast<TLabel*>(box->Controls(i))) labels.push_back(l->Caption());
        // Only Qty yields a label, as the boolean shows its display label on the check box. The
        // controls keep the field names, so they are still found as "Qty" and "Active".
        EXPECT_EQ(labels, std::vector<std::string>{"Quantity"});
        EXPECT_EQ(Find<TCheckBox>(f, "Active")->Caption(), "Is active");
        EXPECT_NE(f.FindComponent("Qty"), nullptr);
        Press(f, "Cancel");
    });
}

TEST_F(FilterDialog, ClearThenCancelLeavesTheDatasetUnfilteredAndTheCriteriaEmpty) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty,Active,Born");
    RunDialog(dialog, [](TForm& f) {
        TypeInto(f, "Name", "Sm");
        Tick(f, "Active", cbChecked);
        tk::Click(Find<TDateTimePicker>(f, "Born"), {8, 10});  // its check box
        Tick(f, "PartialCompare", cbChecked);
        Press(f, "OK");
    });
    ASSERT_TRUE(People->Filtered());
    RunDialog(dialog, [](TForm& f) {
        EXPECT_EQ(Find<TEdit>(f, "Name")->Text(), "Sm");
        // Picks an operator without giving a value, so that Clear has something to put back to "="
        // on this row too.
        Choose(f, "CB_Qty", "<");
        Press(f, "&Clear");
        EXPECT_EQ(Find<TEdit>(f, "Name")->Text(), "");
        EXPECT_EQ(Find<TCheckBox>(f, "Active")->State(), cbGrayed);
        EXPECT_FALSE(Find<TDateTimePicker>(f, "Born")->Checked());
        EXPECT_EQ(Find<TComboBox>(f, "CB_Qty")->ItemIndex(), 0);
        EXPECT_TRUE(Find<TCheckBox>(f, "PartialCompare")->Checked()) << "the options stay";
        Press(f, "Cancel");
    });
    // Cancel does not bring back what Clear removed: the first run's record test is off the
    // dataset and the criteria hold four empty lines, one for each field.
    EXPECT_FALSE(People->Filtered());
    EXPECT_EQ(People->Filter(), "");
    EXPECT_FALSE(People->OnFilterRecord().Assigned());
    EXPECT_EQ(dialog.CriteriaValues().Text(), "\r\n\r\n\r\n\r\n");
    EXPECT_EQ(dialog.CriteriaOperators().Text(), "\r\n\r\n\r\n\r\n");
}

TEST_F(FilterDialog, WithoutADatasetExecuteShowsNothing) {
    TZVFilterDialog dialog(nullptr);
    // No hook is queued, so there is nothing that would close a form. Execute has to return on its
    // own when DataSet is null.
    dialog.Execute();
    EXPECT_EQ(tk::PendingModalHooks(), 0);
}

// ---- properties ----

TEST_F(FilterDialog, AFreedDatasetLeavesTheComponentWithoutFields) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty");
    // Frees the dataset while the dialog is still linked to it. The link and the field list must
    // go, so that the Execute at the end finds no dataset and returns, although the criteria still
    // have two lines.
    People.reset();
    EXPECT_EQ(dialog.DataSet(), nullptr);
    EXPECT_EQ(dialog.Fields()->Count(), 0);
    EXPECT_EQ(dialog.CriteriaValues().Count(), 2) << "the criteria are left as they are";
    EXPECT_EQ(dialog.CriteriaOperators().Count(), 2);
    dialog.Execute();
}

TEST_F(FilterDialog, AFreedDialogTakesItsRecordTestOffTheDataset) {
    TFilterRecordEvent own = [](TDataSet*, bool& accept) { accept = true; };
    People->SetOnFilterRecord(own);
    {
        // The inner scope destroys the dialog while People lives on. The installed event points at
        // a method of the dialog, so it would dangle if it were not taken off on destruction.
        TZVFilterDialog dialog(nullptr);
        Link(dialog, "Name");
        RunDialog(dialog, [](TForm& f) {
            // "i" occurs in Smith, Goldsmith and Miller, so records are left and no undo takes
            // place. The dialog's test is therefore still installed when the scope ends.
            TypeInto(f, "Name", "i");
            Tick(f, "PartialCompare", cbChecked);
            Press(f, "OK");
        });
    }
    EXPECT_EQ(People->OnFilterRecord(), own);
}

TEST_F(FilterDialog, AtRunTimeARefusedFieldListChangesNothingSilently) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty");
    TStringList list;
    // One unsuitable name refuses the whole list, even though Name is valid: Notes and Stamp have
    // types that are not offered, and Nope does not exist. No Answer is queued, since no message
    // box is expected outside the designer.
    list.SetCommaText("Name,Notes");
    dialog.SetFields(&list);
    list.SetCommaText("Name,Nope");
    dialog.SetFields(&list);
    list.SetCommaText("Name,Stamp");
    dialog.SetFields(&list);
    EXPECT_EQ(dialog.Fields()->CommaText(), "Name,Qty");
    // With the dataset closed, the field types can be checked only by opening it. SetFields has to
    // close it again afterwards, and an accepted list gives the criteria one line per field, seven
    // here.
    People->Close();
    list.SetCommaText("Active,Born,Starts,Price,Rate,Small,Count");
    dialog.SetFields(&list);
    EXPECT_EQ(dialog.Fields()->CommaText(), "Active,Born,Starts,Price,Rate,Small,Count");
    EXPECT_EQ(dialog.CriteriaValues().Count(), 7);
    EXPECT_FALSE(People->Active()) << "opened for the check only";
}

TEST_F(FilterDialog, TheLabelsArePublishedWithTheirEnglishTexts) {
    TZVFilterDialog dialog(nullptr);
    std::vector<std::string> names;
    for (const TPropInfo* p : zorva::TZVFltDlgLabels::StaticClass()->Properties()) names.push_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"AllValuesRequired", "CancelButton", "CaseSensitive", "ClearButton",
                                               "ConfirmDeleteFilter", "FilterSaved", "IncludePartialValues",
                                               "InvalidFilterFile", "LoadButton", "NoSavedFilters", "OKButton",
                                               "OpenFilterTitle", "SaveButton", "SaveFilterPrompt",
                                               "SaveFilterTitle", "Title"}));
    names.clear();
    for (const TPropInfo* p : TZVFilterDialog::StaticClass()->Properties())
        if (p->Owner == TZVFilterDialog::StaticClass()) names.push_back(p->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"DataSet", "DialogLabels", "Fields", "FilterFileName", "OnFilter",
                                               "OnNoRecords", "Options", "UseDisplayLabels"}));
    // Translated texts show in the dialog.
    zorva::TZVFltDlgLabels german;
    // Only two texts are replaced, and the rest keep their English defaults, as the unchanged
    // Cancel shows. Press looks for a button by its caption, so it must ask for the new text.
    german.SetTitle("Filterbedingung");
    german.SetOKButton("Gut");
    dialog.SetDialogLabels(&german);
    EXPECT_EQ(dialog.DialogLabels()->CancelButton(), "Cancel");
    Link(dialog, "Name");
    RunDialog(dialog, [](TForm& f) {
        EXPECT_EQ(f.Caption(), "Filterbedingung");
        Press(f, "Gut");
    });
}

// ---- design time ----

class FilterDialogDesign : public TPeopleTest {
protected:
    // Designer is built before the units are registered in the constructor's body, and as a member
    // of the derived class it is destroyed before People. The tests get plain pointers from
    // NewDialog and do not free them.
    FilterDialogDesign() : Designer(TDataModule::StaticClass()) { RegisterPackageUnits(); }
    TZVFilterDialog* NewDialog() {
        return static_cast<TZVFilterDialog*>(Designer.CreateComponent(TZVFilterDialog::StaticClass(), nullptr));
    }
    TTestDesigner Designer;
};

TEST_F(FilterDialogDesign, LinkingADatasetOffersItsFieldsOfTheOfferedTypesOnly) {
    People->Close();
    // A closed dataset has no field objects, so the names cannot simply be read from it. The list
    // must still come out complete, with nine of the twelve fields and without Notes, Stamp and
    // Amount, and the dataset must be closed afterwards.
    ASSERT_EQ(People->FieldCount(), 0);
    TZVFilterDialog* dialog = NewDialog();
    dialog->SetDataSet(People.get());
    EXPECT_EQ(dialog->Fields()->CommaText(), "Name,Qty,Active,Born,Starts,Price,Rate,Small,Count");
    EXPECT_EQ(dialog->CriteriaValues().Count(), 9);
    EXPECT_FALSE(People->Active());
    dialog->SetDataSet(nullptr);
    EXPECT_EQ(dialog->Fields()->Count(), 0);
}

TEST_F(FilterDialogDesign, ARefusedFieldListIsExplainedAndKeepsTheOldOne) {
    TZVFilterDialog* dialog = NewDialog();
    dialog->SetDataSet(People.get());
    TStringList old;
    // A copy is needed here. Comparing with the dialog's own list would compare it with itself and
    // show nothing.
    old.Assign(dialog->Fields());
    for (const char* bad : {"Notes", "Nope", "Stamp", "Amount"}) {
        TStringList list;
        list.SetCommaText(std::string("Name,") + bad + ",Qty");
        // A hook answers one form, so each refused list needs its own Answer, queued before
        // SetFields because the message box is shown during that call.
        Answer("OK");
        dialog->SetFields(&list);
        EXPECT_EQ(dialog->Fields()->CommaText(), old.CommaText());
    }
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{
                            {"Error", "Field \"Notes\" is missing or of invalid type", {"OK"}},
                            {"Error", "Field \"Nope\" is missing or of invalid type", {"OK"}},
                            {"Error", "Field \"Stamp\" is missing or of invalid type", {"OK"}},
                            {"Error", "Field \"Amount\" is missing or of invalid type", {"OK"}}}));
}

TEST_F(FilterDialogDesign, TheFieldsAreStoredAndTheCriteriaStartEmptyAfterLoading) {
    TZVFilterDialog* dialog = NewDialog();
    dialog->SetName("Filter1");
    // The reader creates components from the class names in the text, so the dataset's class has
    // to be registered before the text can be loaded.
    RegisterClass(TMemoryDataSet::StaticClass());
    auto* people = static_cast<TMemoryDataSet*>(Designer.CreateComponent(TMemoryDataSet::StaticClass(), nullptr));
    // The reference to the dataset is written by name, so the dataset must have one and must live
    // in the same designer as the dialog.
    people->SetName("People2");
    people->FieldDefs().Add("Name", ftString, 20);
    people->FieldDefs().Add("Qty", ftInteger);
    dialog->SetDataSet(static_cast<TDataSet*>(people));
    dialog->Fields()->SetCommaText("Name,Qty");
    dialog->SetFilterFileName("/tmp/f.db");
    dialog->SetOptions({zorva::fdCanSelectFile});
    std::string text = Designer.SaveToString();
    EXPECT_NE(text.find("DataSet = People2"), std::string::npos) << text;
    EXPECT_NE(text.find("Options = [fdCanSelectFile]"), std::string::npos) << text;
    EXPECT_EQ(text.find("DialogLabels."), std::string::npos) << "default texts are not stored: " << text;
    Designer.LoadFromString(text);
    // The components are looked up again by name after loading, and the earlier pointers are no
    // longer used.
    auto* loaded = static_cast<TZVFilterDialog*>(Designer.Root()->FindComponent("Filter1"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Fields()->CommaText(), "Name,Qty");
    EXPECT_EQ(loaded->DataSet(), Designer.Root()->FindComponent("People2"));
    EXPECT_EQ(loaded->CriteriaValues().Text(), "\r\n\r\n");
    EXPECT_EQ(loaded->CriteriaOperators().Text(), "\r\n\r\n");
}

TEST_F(FilterDialogDesign, RegisterPutsTheDialogOnTheDatabasePageWithItsBitmap) {
    {
        // Credited to the package, as its loader does.
        TRegisteringModule credit(ModuleFromAddress(reinterpret_cast<const void*>(&zorva::flt_dlg::Register)));
        // The fixture's constructor has already registered the units, so this registers the dialog
        // a second time, and the palette must still offer it.
        zorva::flt_dlg::Register();
    }
    std::vector<TClass> classes = GetPaletteClasses("Zorva: Database");
    EXPECT_NE(std::find(classes.begin(), classes.end(), TZVFilterDialog::StaticClass()), classes.end());
    HRSRC bitmap = FindPaletteBitmap(TZVFilterDialog::StaticClass());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_STREQ(bitmap->Name, "TZVFILTERDIALOG");
    TBitmap picture;
    // The resource entry lies inside the module that holds it, so its own address is enough to
    // find the module to load the picture from.
    picture.LoadFromResourceName(ModuleFromAddress(bitmap), "TZVFILTERDIALOG");
    EXPECT_EQ(picture.Width(), 24);
    EXPECT_EQ(picture.Height(), 24);
}

} // namespace
} // namespace fltdlgtest

namespace fltdlgtest {
namespace {

// Copies the strings out, so that a list read inside a hook can still be compared after its form
// is gone.
std::vector<std::string> ItemsOf(const TStrings* items) {
    std::vector<std::string> names;
    for (int i = 0; i < items->Count(); ++i) names.push_back(items->Strings(i));
    return names;
}

// Clicks the name in the list of a field selection dialog.
void ClickName(zorva::TZVFieldSelectionDialog& dialog, const std::string& name) {
    int index = dialog.ListBox->Items()->IndexOf(name);
    // A fatal assertion leaves only this helper. The calling hook carries on without a click, so
    // it still gets to close its form.
    ASSERT_GE(index, 0) << name;
    TRect r = dialog.ListBox->ItemRect(index);
    tk::Click(dialog.ListBox, {r.Left + 5, (r.Top + r.Bottom) / 2});
}

// The cast to a reference throws std::bad_cast when the modal form is of another class, so a wrong
// form ends the test instead of being used.
zorva::TZVFieldSelectionDialog& Selection(TForm& f) { return dynamic_cast<zorva::TZVFieldSelectionDialog&>(f); }

// ---- choosing the fields ----

TEST_F(FilterDialog, SelectFieldsInsertsOnlyFieldsOfTheOfferedTypes) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Qty,Name");
    std::vector<std::string> offered;
    tk::WhenModal([&](TForm& f) {
        EXPECT_EQ(ItemsOf(Selection(f).ListBox->Items()), (std::vector<std::string>{"Qty", "Name"}));
        ClickName(Selection(f), "Qty");
        // The second hook is queued before the click on InsertButton, because that click opens the
        // inner form and does not return until it is closed.
        tk::WhenModal([&](TForm& insert) {
            offered = ItemsOf(Selection(insert).ListBox->Items());
            tk::Click(tk::FindControl(insert, "BitBtn1"));
        });
        tk::Click(tk::FindControl(f, "InsertButton"));
        tk::Click(tk::FindControl(f, "BitBtn1"));
    });
    dialog.SelectFields();
    EXPECT_EQ(offered, (std::vector<std::string>{"Active", "Born", "Starts", "Price", "Rate", "Small", "Count"}));
    // The inner form was accepted without choosing anything, and all it offered was inserted. The
    // new names go in directly after the selected Qty and before Name, which makes 1 + 7 + 1 = 9
    // fields.
    EXPECT_EQ(dialog.Fields()->CommaText(), "Qty,Active,Born,Starts,Price,Rate,Small,Count,Name");
    EXPECT_EQ(dialog.CriteriaValues().Count(), 9);
    EXPECT_EQ(dialog.CriteriaValues().Text(), "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
}

TEST_F(FilterDialog, SelectFieldsCancelledKeepsFieldsAndCriteria) {
    TZVFilterDialog dialog(nullptr);
    Link(dialog, "Name,Qty");
    RunDialog(dialog, [](TForm& f) {
        TypeInto(f, "Name", "Sm");
        Tick(f, "PartialCompare", cbChecked);
        Press(f, "OK");
    });
    tk::WhenModal([](TForm& f) {
        ClickName(Selection(f), "Name");
        // The key removes Name from the list on the form only. After BitBtn2 the component still
        // has both fields and the "Sm" entered earlier.
        tk::PressKey(VK_DELETE);
        EXPECT_EQ(ItemsOf(Selection(f).ListBox->Items()), std::vector<std::string>{"Qty"});
        tk::Click(tk::FindControl(f, "BitBtn2"));
    });
    dialog.SelectFields();
    EXPECT_EQ(dialog.Fields()->CommaText(), "Name,Qty");
    EXPECT_EQ(dialog.CriteriaValues().Text(), "Sm\r\n\r\n");
}

// ---- the component editor ----

TEST_F(FilterDialogDesign, TheEditorsOneVerbEditsTheFieldsAndADoubleClickRunsIt) {
    TZVFilterDialog* dialog = NewDialog();
    dialog->SetDataSet(People.get());
    TStringList two;
    two.SetCommaText("Name,Qty");
    dialog->SetFields(&two);
    EXPECT_EQ(Designer.GetVerbs(dialog), std::vector<std::string>{"&Edit Fields"});
    // Setting up the component may count as changes, so the count is put back to zero and the
    // checks below see only what the editor reports.
    Designer.ResetModified();

    // Cancel changes nothing.
    tk::WhenModal([](TForm& f) {
        EXPECT_EQ(ItemsOf(Selection(f).ListBox->Items()), (std::vector<std::string>{"Name", "Qty"}));
        ClickName(Selection(f), "Name");
        tk::PressKey(VK_DELETE);
        tk::Click(tk::FindControl(f, "BitBtn2"));
    });
    Designer.ExecuteVerb(dialog, 0);
    EXPECT_EQ(dialog->Fields()->CommaText(), "Name,Qty");
    EXPECT_EQ(Designer.ModifiedCount(), 0);

    // Every field can be inserted, a memo too, although the Fields setter refuses one.
    std::vector<std::string> offered;
    tk::WhenModal([&](TForm& f) {
        ClickName(Selection(f), "Name");
        tk::WhenModal([&](TForm& insert) {
            offered = ItemsOf(Selection(insert).ListBox->Items());
            tk::Click(tk::FindControl(insert, "BitBtn1"));
        });
        tk::Click(tk::FindControl(f, "InsertButton"));
        tk::Click(tk::FindControl(f, "BitBtn1"));
    });
    Designer.EditComponent(dialog);
    EXPECT_EQ(offered, (std::vector<std::string>{"Active", "Born", "Starts", "Price", "Notes", "Rate", "Stamp",
                                                 "Amount", "Small", "Count"}));
    const std::string all = "Name,Active,Born,Starts,Price,Notes,Rate,Stamp,Amount,Small,Count,Qty";
    EXPECT_EQ(dialog->Fields()->CommaText(), all);
    // Ten fields were inserted, but the whole edit is reported to the designer as one change.
    EXPECT_EQ(Designer.ModifiedCount(), 1);

    TStringList same;
    same.SetCommaText(all);
    dialog->SetFields(&two);
    // The setter refuses the very list the editor has just stored. A single message is expected
    // although Notes, Stamp and Amount are all unsuitable, so checking stops at the first bad
    // name.
    Answer("OK");
    dialog->SetFields(&same);
    EXPECT_EQ(Messages, (std::vector<TSeenMessage>{{"Error", "Field \"Notes\" is missing or of invalid type", {"OK"}}}));
    EXPECT_EQ(dialog->Fields()->CommaText(), "Name,Qty");
}

TEST_F(FilterDialogDesign, WithoutADatasetTheEditorStillOpensTheList) {
    TZVFilterDialog* dialog = NewDialog();
    // Without a dataset the names cannot be checked, so they are written straight into the list.
    // Insert is disabled as there are no fields to offer, but reordering works: moving B up turns
    // "A,B" into "B,A".
    dialog->Fields()->SetCommaText("A,B");
    Designer.ResetModified();
    tk::WhenModal([](TForm& f) {
        EXPECT_FALSE(Find<TBitBtn>(f, "InsertButton")->Enabled());
        ClickName(Selection(f), "B");
        tk::Click(tk::FindControl(f, "UpButton"));
        tk::Click(tk::FindControl(f, "BitBtn1"));
    });
    Designer.ExecuteVerb(dialog, 0);
    EXPECT_EQ(dialog->Fields()->CommaText(), "B,A");
    EXPECT_EQ(Designer.ModifiedCount(), 1);
}

} // namespace
} // namespace fltdlgtest
