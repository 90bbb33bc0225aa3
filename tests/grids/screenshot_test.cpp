// A golden screenshot of a small form with a string grid, a calendar and an open pop-up
// menu: the classic look of the three in one picture.
//
// tests/fixtures/grids/grid_form.png is written when it is missing; after a deliberate
// change of the look run with ZORVA_UPDATE_GOLDENS=1 once. Pixels are exact only for the
// same cairo, pango, fontconfig and freetype builds.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <iostream>

#include <unistd.h>

#include "backend/headless/testkit.h"
#include "graphics/imagecompare.h"
#include "ui/calendar/calendar.h"
#include "ui/grids/stringgrid.h"
#include "ui/menus/menus.h"

using namespace vcl;
namespace tk = vcl::testkit;

TEST(GridScreenshot, AFormWithAGridACalendarAndAnOpenMenuLooksClassic) {
    tk::TTestSession session(TSize{480, 300}, EncodeDate(2026, 12, 22) + 0.5);
    auto* form = new TForm(nullptr);
    form->SetPosition(poDesigned);
    form->SetBounds(8, 8, 460, 270);
    form->SetCaption("Grids");
    auto* grid = new TStringGrid(form);
    grid->SetParent(form);
    grid->SetBounds(8, 8, 220, 120);
    grid->SetColCount(4);
    grid->SetRowCount(8);
    grid->SetDefaultColWidth(50);
    grid->SetDefaultRowHeight(18);
    const char* heads[] = {"", "Name", "City", "Qty"};
    for (int c = 0; c < 4; ++c) grid->SetCells(c, 0, heads[c]);
    const char* names[] = {"Ann", "Bob", "Cy", "Dee", "Eve", "Fay", "Gus"};
    for (int r = 1; r < 8; ++r) {
        grid->SetCells(0, r, std::to_string(r));
        grid->SetCells(1, r, names[r - 1]);
        grid->SetCells(2, r, r % 2 ? "Oslo" : "Rome");
        grid->SetCells(3, r, std::to_string(r * 7));
    }
    auto* calendar = new TCalendar(form);
    calendar->SetParent(form);
    calendar->SetBounds(236, 8, 200, 140);
    auto* menu = new TPopupMenu(form);
    for (const char* caption : {"&Copy", "&Paste", "-", "Select &all"}) {
        auto* item = new TMenuItem(form);
        item->SetCaption(caption);
        menu->Items()->Add(item);
    }
    menu->Items()->Items(0)->SetShortCut(ShortCut('C', {ssCtrl}));
    menu->Items()->Items(1)->SetEnabled(false);
    menu->Items()->Items(3)->SetChecked(true);
    grid->SetPopupMenu(menu);
    form->Show();
    grid->SetFocus();
    tk::PressKey(VK_DOWN);
    tk::PressKey(VK_RIGHT, {ssShift});
    tk::Click(grid, {120, 80}, mbRight);
    ASSERT_TRUE(MenuActive());
    tk::MouseMove(tk::ScreenPoint(grid, {150, 88}));   // the first entry highlighted

    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zorva_grids_shot_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string shot = (dir / "grid_form.png").string();
    tk::CaptureScreen(shot);
    std::string golden = std::string(ZORVA_FIXTURES_DIR) + "/grids/grid_form.png";
    const char* update = std::getenv("ZORVA_UPDATE_GOLDENS");
    if (!std::filesystem::exists(golden) || (update && std::string(update) == "1")) {
        std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
        std::cout << "wrote " << golden << "\n";
    } else {
        TImageDifference diff = ComparePNGFiles(shot, golden);
        EXPECT_TRUE(diff.Equal()) << diff.DifferentPixels << " pixels differ, the first at " << diff.FirstDifference.X
                                  << "," << diff.FirstDifference.Y << "; see " << shot;
    }
    CloseMenus();
    form->Free();
}
