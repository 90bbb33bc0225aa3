// Packages loaded at run time: their palette pages, bitmaps and editors come and go with them.

#include <dlfcn.h>

#include <cctype>

#include <gtest/gtest.h>

#include "design/packages.h"
#include "design/registration.h"
#include "design/testdesigner.h"
#include "fixtures.h"

namespace designtest {
namespace {

// Loads real shared libraries through TPackageLoader and checks that the class registry, the
// palette, the bitmap resources and the process's library map follow a package in and out. Each
// test builds its own loader, while the registry is reached through free functions, so a package
// left loaded would still show there. LibraryIsMapped is the check on the map: with RTLD_NOLOAD,
// dlopen loads nothing, but it takes a reference when the library is resident, and the dlclose
// gives that reference back. Names joins class names with commas, so one comparison covers both
// content and order.
bool LibraryIsMapped(const char* fileName) {
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

std::string Names(const std::vector<TClass>& classes) {
    std::string s;
    for (TClass c : classes) s += (s.empty() ? "" : ",") + std::string(c->Name);
    return s;
}

TEST(Package, ItsComponentsAppearOnItsPaletteAndGoWhenItIsUnloaded) {
    TPackageLoader loader;
    HMODULE module = loader.LoadPackage(ZORVA_TEST_PACKAGE);
    // Fatal, because the FindPackage result below is dereferenced.
    ASSERT_NE(module, 0u);
    ASSERT_EQ(loader.Packages().size(), 1u);
    EXPECT_EQ(loader.FindPackage(module)->Description, "Zorva test widgets");

    std::vector<std::string> pages = GetPalettePages();
    EXPECT_NE(std::find(pages.begin(), pages.end(), "Test Widgets"), pages.end());
    std::vector<TClass> classes = GetPaletteClasses("Test Widgets");
    EXPECT_EQ(Names(classes), "TPkgWidget,TPkgGauge");
    EXPECT_EQ(GetClass("TPkgWidget"), classes.at(0));
    EXPECT_EQ(GetPaletteModule(classes.at(0)), module);

    // The palette bitmaps are the package's resources named after the classes.
    for (TClass c : classes) {
        HRSRC bitmap = FindPaletteBitmap(c);
        ASSERT_NE(bitmap, nullptr) << c->Name;
        std::string upper = c->Name;
        // The cast to unsigned char matters: toupper is undefined for negative values other than
        // EOF, which a signed char can hold. "TPkgWidget" becomes "TPKGWIDGET".
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(bitmap, FindResource(module, upper, RT_BITMAP));
        auto* bytes = static_cast<const unsigned char*>(LockResource(LoadResource(module, bitmap)));
        // Eight bytes is the length of a PNG signature. Its first byte is not text, so the letters
        // are compared from offset 1.
        ASSERT_GE(SizeofResource(module, bitmap), 8u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes) + 1, 3), "PNG");
    }
    EXPECT_EQ(FindResource(0, "TPKGWIDGET", RT_BITMAP), nullptr) << "the program has no such bitmap";

    loader.UnloadPackage(module);
    EXPECT_TRUE(loader.Packages().empty());
    // Fetched again, since the vector filled earlier is a snapshot that unloading cannot change.
    pages = GetPalettePages();
    EXPECT_EQ(std::find(pages.begin(), pages.end(), "Test Widgets"), pages.end());
    EXPECT_TRUE(GetPaletteClasses("Test Widgets").empty());
    EXPECT_EQ(GetClass("TPkgWidget"), nullptr);
    EXPECT_EQ(FindResource(module, "TPKGWIDGET", RT_BITMAP), nullptr);
    EXPECT_FALSE(LibraryIsMapped(ZORVA_TEST_PACKAGE)) << "the package stayed mapped after unloading";
}

TEST(Package, ItsComponentEditorListsAndRunsItsVerbsAndADoubleClickRunsTheFirst) {
    TPackageLoader loader;
    HMODULE module = loader.LoadPackage(ZORVA_TEST_PACKAGE);
    // Declared after the loader and so destroyed before it.
    TTestDesigner designer(TTestForm::StaticClass());
    TComponent* widget = designer.CreateComponent(GetClass("TPkgWidget"), nullptr);
    EXPECT_EQ(widget->Name(), "PkgWidget1");
    EXPECT_TRUE(widget->IsDesigning());

    EXPECT_EQ(designer.GetVerbs(widget),
              (std::vector<std::string>{"&Increment Count", "&Reset Count", "Confirm &Reset..."}));
    designer.ResetModified();
    designer.ExecuteVerb(widget, 0);
    designer.ExecuteVerb(widget, 0);
    // The path resolves without a SelectComponent call because CreateComponent leaves the new
    // component selected.
    EXPECT_EQ(designer.GetPropertyValue("Count"), "2");
    EXPECT_EQ(designer.ModifiedCount(), 2);
    designer.ExecuteVerb(widget, 1);
    EXPECT_EQ(designer.GetPropertyValue("Count"), "0");
    designer.ExecuteVerb(widget, 7);  // no such verb: nothing happens
    // Two increments and one reset make 3; the verb index out of range added nothing.
    EXPECT_EQ(designer.ModifiedCount(), 3);

    // Runs verb 0, the increment, so the count goes from 0 to 1.
    designer.EditComponent(widget);
    EXPECT_EQ(designer.GetPropertyValue("Count"), "1");

    // Its property editor offers the captions.
    EXPECT_EQ(designer.GetPropertyValues("Caption"), (std::vector<std::string>{"Gamma", "Alpha", "Beta"}));
    // The captions above arrive as Gamma, Alpha, Beta although this attribute is set, so
    // GetPropertyValues does not sort them itself.
    EXPECT_TRUE(designer.GetPropertyAttributes("Caption").Contains(paSortList));
    // A class of the package without an editor of its own gets the default editor.
    TComponent* gauge = designer.CreateComponent(GetClass("TPkgGauge"), nullptr);
    EXPECT_TRUE(designer.GetVerbs(gauge).empty());

    // Unloading frees the designer's components of the package's classes first.
    loader.UnloadPackage(module);
    EXPECT_EQ(designer.Root()->ComponentCount(), 0);
    TDesignerSelections selection;
    // The gauge was the last component created and so was selected. Its freeing has to take it out
    // of the selection too, or the designer would keep a dangling pointer.
    designer.GetSelections(selection);
    EXPECT_TRUE(selection.empty());
}

TEST(Package, ASecondLoadAfterUnloadingRegistersAgain) {
    TPackageLoader loader;
    loader.UnloadPackage(loader.LoadPackage(ZORVA_TEST_PACKAGE));
    HMODULE module = loader.LoadPackage(ZORVA_TEST_PACKAGE);
    EXPECT_EQ(Names(GetPaletteClasses("Test Widgets")), "TPkgWidget,TPkgGauge");
    // The bitmap lookup has to work against the second load, not just the class list.
    EXPECT_NE(FindPaletteBitmap(GetClass("TPkgGauge")), nullptr);
    loader.UnloadPackage(module);
}

TEST(Package, TheLoaderUnloadsWhatIsStillLoadedWhenItGoes) {
    {
        // The inner scope ends the loader's life with the package still loaded, so its destructor
        // has to do the unloading.
        TPackageLoader loader;
        loader.LoadPackage(ZORVA_TEST_PACKAGE);
    }
    EXPECT_TRUE(GetPaletteClasses("Test Widgets").empty());
    EXPECT_FALSE(LibraryIsMapped(ZORVA_TEST_PACKAGE));
}

TEST(Package, LoadFailuresNameTheFileAndTheReason) {
    TPackageLoader loader;
    const std::string missing = "/nonexistent/zorva_missing_package.so";
    try {
        loader.LoadPackage(missing);
        FAIL();
    } catch (const EPackageError& e) {
        // With position 0, rfind can match only at the start, so this checks the prefix and leaves
        // the reason after it open.
        EXPECT_EQ(e.Message().rfind("Can't load package " + missing + ": ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find("No such file"), std::string::npos) << e.Message();
    }
    try {
        loader.LoadPackage(ZORVA_TEST_NOTAPACKAGE);
        FAIL();
    } catch (const EPackageError& e) {
        EXPECT_EQ(e.Message(), std::string("Can't load package ") + ZORVA_TEST_NOTAPACKAGE +
                                   ": it has no entry point zorva_package_register");
    }
    // The library could be opened but was refused for its missing entry point, so the failed load
    // has to release it again.
    EXPECT_FALSE(LibraryIsMapped(ZORVA_TEST_NOTAPACKAGE));

    HMODULE module = loader.LoadPackage(ZORVA_TEST_PACKAGE);
    try {
        loader.LoadPackage(ZORVA_TEST_PACKAGE);
        FAIL();
    } catch (const EPackageError& e) {
        EXPECT_EQ(e.Message(), std::string("Can't load package ") + ZORVA_TEST_PACKAGE + ": it is loaded already");
    }
    // The refused second load must not disturb the first: its module handle still unloads normally
    // here.
    loader.UnloadPackage(module);
    try {
        loader.UnloadPackage(module);
        FAIL();
    } catch (const EPackageError& e) {
        EXPECT_EQ(e.Message(), "Package module " + std::to_string(module) + " is not loaded");
    }
}

TEST(Package, ALibraryItNeedsThatTheProgramLacksDoesNotKeepItMapped) {
    // Without this precondition, finding the library mapped after the load would prove nothing.
    ASSERT_FALSE(LibraryIsMapped(ZORVA_TEST_SHARED_LIBRARY)) << "this program must not link the library";
    TPackageLoader loader;
    HMODULE module = loader.LoadPackage(ZORVA_TEST_SHARING_PACKAGE);
    EXPECT_TRUE(LibraryIsMapped(ZORVA_TEST_SHARED_LIBRARY));
    // Takes a second reference just to look up a symbol. It must be closed before UnloadPackage,
    // or this handle alone would keep the package mapped and fail the check after it.
    void* handle = dlopen(ZORVA_TEST_SHARING_PACKAGE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto uses = reinterpret_cast<int (*)()>(dlsym(handle, "testpkg_sharing_uses"));
    ASSERT_NE(uses, nullptr);
    EXPECT_EQ(uses(), 2) << "the package and the library count in one place";
    dlclose(handle);
    loader.UnloadPackage(module);
    EXPECT_FALSE(LibraryIsMapped(ZORVA_TEST_SHARING_PACKAGE)) << "the library kept the package mapped";
    // Loaded again, its entry point runs again, and it goes again.
    module = loader.LoadPackage(ZORVA_TEST_SHARING_PACKAGE);
    // Seeing the library mapped shows that the package was loaded with its dependency once more.
    // After unloading, only the package itself is required to be gone.
    EXPECT_TRUE(LibraryIsMapped(ZORVA_TEST_SHARED_LIBRARY));
    loader.UnloadPackage(module);
    EXPECT_FALSE(LibraryIsMapped(ZORVA_TEST_SHARING_PACKAGE));
}

TEST(Package, AnEntryPointThatRaisesLeavesNothingRegistered) {
    TPackageLoader loader;
    try {
        loader.LoadPackage(ZORVA_TEST_FAILING_PACKAGE);
        FAIL();
    } catch (const EPackageError& e) {
        EXPECT_EQ(e.Message(), std::string("Can't load package ") + ZORVA_TEST_FAILING_PACKAGE +
                                   ": the broken package refuses to register");
    }
    // Whatever the entry point registered before raising has to be rolled back: no package entry,
    // no palette classes, no class known by name and no mapping left.
    EXPECT_TRUE(loader.Packages().empty());
    EXPECT_TRUE(GetPaletteClasses("Test Broken").empty());
    EXPECT_EQ(GetClass("TPkgBroken"), nullptr);
    EXPECT_FALSE(LibraryIsMapped(ZORVA_TEST_FAILING_PACKAGE));
}

} // namespace
} // namespace designtest
