/*
 * Checks which paper a media name stands for, the sizes in the paper table and the default paper
 * under a given locale.
 */
#include <gtest/gtest.h>

#include "print_fixture.h"
#include "ui/printer/papers.h"

namespace vcl::test {

namespace {

// Measures in a name decide even when its words say nothing: custom_landscape_297x210mm is A4. An
// unlisted size, a missing height and an empty name give nullopt.
TEST(Papers, MediaNamesOfCupsMapToThePapers) {
    struct {
        const char* Media;
        std::optional<TPrinterPaper> Paper;
    } cases[] = {
        {"A4", ppA4},
        {"a4", ppA4},
        {"Letter", ppLetter},
        {"na_letter_8.5x11in", ppLetter},
        {"na_legal_8.5x14in", ppLegal},
        {"iso_a3_297x420mm", ppA3},
        {"iso_a5_148x210mm", ppA5},
        {"custom_landscape_297x210mm", ppA4},  // either way round
        {"om_small-photo_100x150mm", std::nullopt},
        {"na_letter_8.5xin", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PaperFromMediaName(c.Media), c.Paper) << c.Media;
}

TEST(Papers, TheTableHoldsTheStandardSizes) {
    EXPECT_STREQ(PaperInfo(ppLetter).Name, "Letter");
    // Sizes are inches times 72: 8.5 gives 612, 14 gives 1008, and 297 mm / 25.4 gives 841.89.
    EXPECT_NEAR(PaperInfo(ppLetter).WidthPoints(), 612, 1e-9);
    EXPECT_NEAR(PaperInfo(ppLegal).HeightPoints(), 1008, 1e-9);
    EXPECT_NEAR(PaperInfo(ppA4).HeightPoints(), 841.89, 0.001);
}

TEST(Papers, TheLocaleDecidesTheDefault) {
    // LC_ALL outranks LANG and the single categories, so the environment of the test run has no
    // say.
    TScopedEnv all("LC_ALL", "C");
    EXPECT_EQ(LocaleDefaultPaper(), ppA4);
    // A locale that is not installed falls back to A4 as well.
    TScopedEnv missing("LC_ALL", "xx_NOWHERE.UTF-8");
    EXPECT_EQ(LocaleDefaultPaper(), ppA4);
}

} // namespace

} // namespace vcl::test
