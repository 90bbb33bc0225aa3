/*
 * Checks how TFormatSettings::FromUserLocale turns the locale variables of the process into
 * separators, formats and names. The environment is the shared state: the fixture clears the
 * variables before a test and puts them back afterwards. A test for a real locale first calls
 * REQUIRE_LOCALE, which builds the locale and points LOCPATH at it, then sets LANG or an LC_
 * variable, and only then reads the settings. A test is skipped, not failed, when localedef cannot
 * build its locale.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "rtl/formatsettings.h"
#include "rtl/sysutils.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace vcl;
namespace fs = std::filesystem;

namespace {
// SetUp and TearDown pair this list with FSaved by index, so its order must not change between the
// two. LOCPATH belongs here because UseLocale sets it.
const char* const kVariables[] = {"LC_ALL", "LC_NUMERIC", "LC_MONETARY", "LC_TIME", "LANG", "LOCPATH"};

// Compiles locales from the system's locale sources into a private folder (shared by the
// test processes, each locale built once), so that the tests do not depend on what the
// machine has generated.
class SysUtilsLocale : public testing::Test {
protected:
    void SetUp() override {
        for (const char* v : kVariables) {
            const char* value = std::getenv(v);
            // The value is copied before unsetenv, since the pointer from getenv need not outlive
            // a change to the environment. nullopt keeps "was unset" apart from "was empty", so
            // TearDown can restore either.
            FSaved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(v);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < FSaved.size(); ++i) {
            if (FSaved[i])
                setenv(kVariables[i], FSaved[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
    }

    // Makes `name` (e.g. "de_DE.UTF-8" from source de_DE and charmap UTF-8) loadable; false
    // when the system cannot compile it.
    static bool UseLocale(const std::string& source, const std::string& charmap) {
        const fs::path base = fs::temp_directory_path() / "zorva-test-locales";
        const std::string name = source + "." + charmap;
        const fs::path target = base / name;
        std::error_code ec;
        // A target folder only appears by the rename below, after its build, so a LC_TIME file in
        // it shows that the locale can be used and localedef need not run again.
        if (!fs::exists(target / "LC_TIME", ec)) {
            // The process id keeps the work folders of parallel test processes apart. Being below
            // the same base as the target, the folder can be moved there by a plain rename.
            const fs::path work = base / ("tmp-" + std::to_string(getpid()));
            fs::create_directories(work, ec);
            pid_t child = fork();
            if (child == 0) {
                // Sends localedef's output and warnings to nowhere, so that they do not mix with
                // the test report.
                int devnull = open("/dev/null", O_WRONLY);
                if (devnull >= 0) {
                    dup2(devnull, 1);
                    dup2(devnull, 2);
                }
                // The output path contains slashes, which makes localedef write a folder there
                // instead of adding to the system's locale archive.
                const std::string out = (work / name).string();
                execlp("localedef", "localedef", "-i", source.c_str(), "-f", charmap.c_str(), out.c_str(),
                       static_cast<char*>(nullptr));
                // Reached only when localedef could not be started. _exit ends the child without
                // running the exit handlers or flushing the buffers copied from the parent;
                // returning would run the remaining tests twice.
                _exit(127);
            }
            int status = 0;
            // If fork failed there is no child to wait for; no files appear, and the check of the
            // target below answers false.
            if (child > 0) waitpid(child, &status, 0);
            // localedef exits with 1 for warnings; the files decide.
            if (fs::exists(work / name / "LC_TIME", ec)) fs::rename(work / name, target, ec);  // a racing build may win
            fs::remove_all(work, ec);
        }
        // Looks at the target, not at this process's own build, so a locale finished first by
        // another process counts as well.
        if (!fs::exists(target / "LC_TIME", ec)) return false;
        setenv("LOCPATH", base.c_str(), 1);
        return true;
    }

private:
    std::vector<std::optional<std::string>> FSaved;
};

// A macro, because GTEST_SKIP returns from the function it stands in and must therefore be
// expanded in the test body. Both arguments must be string literals, as they are joined to the
// message at compile time.
#define REQUIRE_LOCALE(source, charmap)                                                \
    if (!UseLocale(source, charmap)) GTEST_SKIP() << "localedef cannot build " source "." charmap

// glibc's newlocale keeps the search list it builds from LOCPATH; that leak is not ours.
TFormatSettings FromUserLocale() {
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler notOurLeak;
#endif
    return TFormatSettings::FromUserLocale();
}

// EXPECT rather than ASSERT, so one run reports every field that differs. A field added to
// TFormatSettings must be added here too, or the default test will not notice it.
void ExpectSameSettings(const TFormatSettings& a, const TFormatSettings& b) {
    EXPECT_EQ(a.CurrencyFormat, b.CurrencyFormat);
    EXPECT_EQ(a.NegCurrFormat, b.NegCurrFormat);
    EXPECT_EQ(a.ThousandSeparator, b.ThousandSeparator);
    EXPECT_EQ(a.DecimalSeparator, b.DecimalSeparator);
    EXPECT_EQ(a.CurrencyDecimals, b.CurrencyDecimals);
    EXPECT_EQ(a.DateSeparator, b.DateSeparator);
    EXPECT_EQ(a.TimeSeparator, b.TimeSeparator);
    EXPECT_EQ(a.ListSeparator, b.ListSeparator);
    EXPECT_EQ(a.CurrencyString, b.CurrencyString);
    EXPECT_EQ(a.ShortDateFormat, b.ShortDateFormat);
    EXPECT_EQ(a.LongDateFormat, b.LongDateFormat);
    EXPECT_EQ(a.TimeAMString, b.TimeAMString);
    EXPECT_EQ(a.TimePMString, b.TimePMString);
    EXPECT_EQ(a.ShortTimeFormat, b.ShortTimeFormat);
    EXPECT_EQ(a.LongTimeFormat, b.LongTimeFormat);
    EXPECT_EQ(a.ShortMonthNames, b.ShortMonthNames);
    EXPECT_EQ(a.LongMonthNames, b.LongMonthNames);
    EXPECT_EQ(a.ShortDayNames, b.ShortDayNames);
    EXPECT_EQ(a.LongDayNames, b.LongDayNames);
    EXPECT_EQ(a.TwoDigitYearCenturyWindow, b.TwoDigitYearCenturyWindow);
}
} // namespace

TEST_F(SysUtilsLocale, CAndUnsetLocalesGiveExactlyTheDefault) {
    {
        SCOPED_TRACE("no locale variables");
        ExpectSameSettings(FromUserLocale(), TFormatSettings::Default());
    }
    // The last name belongs to no locale: a locale that cannot be loaded must give the default,
    // not an error.
    for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8"}) {
        SCOPED_TRACE(name);
        setenv("LANG", name, 1);
        ExpectSameSettings(FromUserLocale(), TFormatSettings::Default());
    }
}

TEST_F(SysUtilsLocale, GermanLocale) {
    REQUIRE_LOCALE("de_DE", "UTF-8");
    setenv("LANG", "de_DE.UTF-8", 1);
    TFormatSettings s = FromUserLocale();
    EXPECT_EQ(s.DecimalSeparator, ',');
    EXPECT_EQ(s.ThousandSeparator, '.');
    EXPECT_EQ(s.ListSeparator, ';');
    EXPECT_EQ(s.CurrencyString, "\xE2\x82\xAC");
    EXPECT_EQ(s.CurrencyFormat, 3);  // 1 €
    EXPECT_EQ(s.NegCurrFormat, 8);   // -1 €
    EXPECT_EQ(s.CurrencyDecimals, 2);
    EXPECT_EQ(s.DateSeparator, '.');
    // The format keeps '/' at the place of the separator, while the '.' itself is held in
    // DateSeparator.
    EXPECT_EQ(s.ShortDateFormat, "dd/MM/yyyy");
    EXPECT_EQ(s.LongDateFormat, "dddd d MMMM yyyy");
    EXPECT_EQ(s.TimeSeparator, ':');
    EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss");
    EXPECT_EQ(s.ShortTimeFormat, "hh:nn");
    // Month names count from 0, so index 2 is March. Day names start with Sunday at 0, which makes
    // Monday 1.
    EXPECT_EQ(s.LongMonthNames[2], "M\xC3\xA4rz");
    EXPECT_EQ(s.ShortMonthNames[11], "Dez");
    EXPECT_EQ(s.LongDayNames[1], "Montag");
    EXPECT_EQ(s.ShortDayNames[0], "So");
    // The locale has no AM/PM strings: those fall back to the default.
    EXPECT_EQ(s.TimeAMString, "AM");
    EXPECT_EQ(s.TimePMString, "PM");
    // Joins the settings above: '.' groups the thousands, ',' starts the two decimals, and
    // negative format 8 puts the sign in front and the symbol after a space.
    EXPECT_EQ(FloatToStrF(-1234.5L, ffCurrency, 15, 2, s), "-1.234,50 \xE2\x82\xAC");
}

TEST_F(SysUtilsLocale, AmericanLocaleUsesTwelveHourTimes) {
    REQUIRE_LOCALE("en_US", "UTF-8");
    // Uses LC_ALL where the other tests use LANG, so the overriding variable is covered as well.
    setenv("LC_ALL", "en_US.UTF-8", 1);
    TFormatSettings s = FromUserLocale();
    EXPECT_EQ(s.DecimalSeparator, '.');
    EXPECT_EQ(s.ThousandSeparator, ',');
    EXPECT_EQ(s.ListSeparator, ',');
    EXPECT_EQ(s.CurrencyString, "$");
    EXPECT_EQ(s.CurrencyFormat, 0);  // $1
    EXPECT_EQ(s.NegCurrFormat, 1);   // -$1
    EXPECT_EQ(s.ShortDateFormat, "MM/dd/yyyy");
    EXPECT_EQ(s.DateSeparator, '/');
    EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss AMPM");
    EXPECT_EQ(s.ShortTimeFormat, "hh:nn AMPM");
    EXPECT_EQ(s.LongMonthNames[0], "January");
}

TEST_F(SysUtilsLocale, FrenchNarrowSpaceGroupsWithASpace) {
    REQUIRE_LOCALE("fr_FR", "UTF-8");
    setenv("LANG", "fr_FR.UTF-8", 1);
    TFormatSettings s = FromUserLocale();
    EXPECT_EQ(s.DecimalSeparator, ',');
    // ThousandSeparator holds a single char, so the multi-byte narrow space of the locale has to
    // become a plain one.
    EXPECT_EQ(s.ThousandSeparator, ' ');
    EXPECT_EQ(s.ShortDateFormat, "dd/MM/yyyy");
    EXPECT_EQ(s.DateSeparator, '/');
    EXPECT_EQ(s.ShortDayNames[0], "dim.");
    EXPECT_EQ(s.LongMonthNames[1], "f\xC3\xA9vrier");
    EXPECT_EQ(FloatToStrF(1234567.5L, ffNumber, 15, 1, s), "1 234 567,5");
}

TEST_F(SysUtilsLocale, LegacyCharsetsAreConvertedToUtf8) {
    REQUIRE_LOCALE("de_DE", "ISO-8859-1");
    setenv("LANG", "de_DE.ISO-8859-1", 1);
    TFormatSettings s = FromUserLocale();
    // In ISO-8859-1 the umlaut is the single byte E4; the setting must hold its two UTF-8 bytes.
    // That charset has no euro sign, hence the currency string EUR.
    EXPECT_EQ(s.ShortMonthNames[2], "M\xC3\xA4r");
    EXPECT_EQ(s.CurrencyString, "EUR");
    EXPECT_EQ(s.DecimalSeparator, ',');
}

TEST_F(SysUtilsLocale, LiteralTextInFormatsStaysLiteral) {
    REQUIRE_LOCALE("ja_JP", "UTF-8");
    setenv("LANG", "ja_JP.UTF-8", 1);
    // The first literal below is split before "dd" because a hex escape takes in all hex digits
    // that follow it, and d is one.
    TFormatSettings s = FromUserLocale();
    // No one-character separator: the date keeps its unit characters and the default separator.
    EXPECT_EQ(s.ShortDateFormat, "yyyy\xE5\xB9\xB4MM\xE6\x9C\x88" "dd\xE6\x97\xA5");
    EXPECT_EQ(s.DateSeparator, '/');
    EXPECT_EQ(s.LongTimeFormat, "hh\xE6\x99\x82nn\xE5\x88\x86ss\xE7\xA7\x92");
    EXPECT_EQ(s.ShortTimeFormat, "hh\xE6\x99\x82nn\xE5\x88\x86");
}

TEST_F(SysUtilsLocale, EachCategoryFallsBackOnItsOwn) {
    REQUIRE_LOCALE("de_DE", "UTF-8");
    setenv("LANG", "de_DE.UTF-8", 1);
    // LC_NUMERIC and LC_TIME override LANG for their own category. The unknown LC_TIME locale
    // gives the default dates, not the German ones of LANG. This needs LC_ALL unset, as SetUp
    // leaves it.
    setenv("LC_NUMERIC", "C", 1);
    setenv("LC_TIME", "xx_NOWHERE.UTF-8", 1);
    TFormatSettings s = FromUserLocale();
    const TFormatSettings d = TFormatSettings::Default();
    EXPECT_EQ(s.DecimalSeparator, d.DecimalSeparator);
    EXPECT_EQ(s.ThousandSeparator, d.ThousandSeparator);
    EXPECT_EQ(s.ShortDateFormat, d.ShortDateFormat);
    EXPECT_EQ(s.LongMonthNames, d.LongMonthNames);
    EXPECT_EQ(s.CurrencyString, "\xE2\x82\xAC");  // LC_MONETARY still comes from LANG
}
