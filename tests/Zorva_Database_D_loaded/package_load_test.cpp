// The package loaded by the platform's package loader, as the designer loads it: its
// entry point puts the three query dialogs on "Zorva: Database" with their palette bitmaps
// and registers their component editors; unloading takes it all away again.

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/headless/testkit.h"
#include "design/packages.h"
#include "design/registration.h"
#include "design/testdesigner.h"
#include "graphics/bitmap.h"
#include "ui/core/screen.h"
#include "ui/forms/datamodule.h"
#include "ui/forms/form.h"

namespace zvdbloaded {
namespace {

using namespace vcl;
namespace tk = vcl::testkit;

constexpr const char* kPackage = ZORVA_DATABASE_D_PACKAGE;
constexpr const char* kPage = "Zorva: Database";

bool LibraryIsMapped(const char* fileName) {
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

std::vector<std::string> NamesOf(const std::vector<TClass>& classes) {
    std::vector<std::string> names;
    for (TClass c : classes) names.push_back(c->Name);
    return names;
}

// What the designer finds once the package is loaded: the page with the three dialogs, each
// with the package's 24 x 24 bitmap and its component editor, whose verb (and a double
// click) opens the package's field selection form.
void ExpectRegistered(HMODULE module) {
    std::vector<TClass> classes = GetPaletteClasses(kPage);
    ASSERT_EQ(NamesOf(classes), (std::vector<std::string>{"TZVFilterDialog", "TZVQBE", "TZVQBE2"}));
    struct TCase {
        const char* Bitmap;
        const char* Editor;
    } cases[] = {{"TZVFILTERDIALOG", "TZVFilterDialogEditor"}, {"TZVQBE", "TZVQBEEditor"}, {"TZVQBE2", "TZVQBE2Editor"}};
    TTestDesigner designer(TDataModule::StaticClass());
    for (std::size_t i = 0; i < classes.size(); ++i) {
        TClass c = classes[i];
        SCOPED_TRACE(c->Name);
        EXPECT_EQ(GetPaletteModule(c), module);
        HRSRC bitmap = FindPaletteBitmap(c);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap, FindResource(module, cases[i].Bitmap, RT_BITMAP)) << "the package's own resource";
        TBitmap picture;
        picture.LoadFromResourceName(module, cases[i].Bitmap);
        EXPECT_EQ(picture.Width(), 24);
        EXPECT_EQ(picture.Height(), 24);
        TClass editor = GetComponentEditorClass(c);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(std::string(editor->Name), cases[i].Editor);

        TComponent* component = designer.CreateComponent(c, nullptr);
        designer.ResetModified();
        EXPECT_EQ(designer.GetVerbs(component), std::vector<std::string>{"&Edit Fields"});
        std::vector<std::string> captions;
        for (int run = 0; run < 2; ++run)
            tk::WhenModal([&](TForm& f) {
                captions.push_back(f.ClassName() + " " + f.Caption());
                f.SetModalResult(mrCancel);
            });
        designer.ExecuteVerb(component, 0);
        designer.EditComponent(component);
        EXPECT_EQ(captions, std::vector<std::string>(2, "TZVFieldSelectionDialog Select Fields"));
        EXPECT_EQ(tk::PendingModalHooks(), 0);
        EXPECT_EQ(designer.ModifiedCount(), 0) << "cancelled";
    }
}

TEST(DatabasePackage, LoadedItPutsTheQueryDialogsOnItsPageWithBitmapsAndEditors) {
    tk::TTestSession session;
    ASSERT_FALSE(LibraryIsMapped(kPackage)) << "this program must not link the package";
    TPackageLoader loader;
    HMODULE module = loader.LoadPackage(kPackage);
    ASSERT_NE(module, 0u);
    EXPECT_EQ(loader.FindPackage(module)->Description, "Zorva database components");
    ExpectRegistered(module);
    // The released selection forms go, as the designer's message loop lets them.
    tk::ProcessMessages();

    loader.UnloadPackage(module);
    EXPECT_TRUE(GetPaletteClasses(kPage).empty());
    for (const char* name : {"TZVFilterDialog", "TZVQBE", "TZVQBE2"}) EXPECT_EQ(GetClass(name), nullptr) << name;
    EXPECT_FALSE(LibraryIsMapped(kPackage)) << "the package stayed mapped after unloading";

    // Loaded again (after a rebuild, say), it works as the first time.
    module = loader.LoadPackage(kPackage);
    ExpectRegistered(module);
    tk::ProcessMessages();
    loader.UnloadPackage(module);
}

TEST(DatabasePackage, UnloadedWhileItsSelectionFormAwaitsItsReleaseItFreesTheFormFirst) {
    tk::TTestSession session;
    TPackageLoader loader;
    HMODULE module = loader.LoadPackage(kPackage);
    TClass dialogClass = GetClass("TZVQBE2");  // its editor releases the selection form
    ASSERT_NE(dialogClass, nullptr);
    TTestDesigner designer(TDataModule::StaticClass());
    TComponent* component = designer.CreateComponent(dialogClass, nullptr);
    const int formsBefore = Screen().CustomFormCount();
    tk::WhenModal([](TForm& f) { f.SetModalResult(mrCancel); });
    designer.ExecuteVerb(component, 0);
    ASSERT_EQ(Screen().CustomFormCount(), formsBefore + 1) << "the selection form waits for its release";
    designer.DeleteComponent(component);

    loader.UnloadPackage(module);
    EXPECT_EQ(Screen().CustomFormCount(), formsBefore);
    EXPECT_FALSE(LibraryIsMapped(kPackage));
    tk::ProcessMessages();  // its release message finds nothing left to run
}

} // namespace
} // namespace zvdbloaded
