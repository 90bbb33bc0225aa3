#pragma once
// TTestDesigner: an in-process designer without a user interface, for tests of components,
// editors and packages. It designs one root, keeps the selection, runs component and
// property editors as the designer app would, answers the dialogs editors open through
// test callbacks, and counts Modified calls.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "design/compedit.h"
#include "design/propedit.h"
#include "rtl/resources.h"

namespace vcl {

class TTestDesigner : public TFormDesigner {
public:
    // Creates the root: an instance of `rootClass` (a component class such as a form or
    // data module, created without an owner) with csDesigning. Raises EComponentError when
    // the class cannot be created. A form root needs the application (a test session).
    explicit TTestDesigner(TClass rootClass);
    // Frees the root with its components.
    ~TTestDesigner() override;
    TTestDesigner(const TTestDesigner&) = delete;
    TTestDesigner& operator=(const TTestDesigner&) = delete;

    // The root; null only after a package that held the root's class was unloaded.
    TComponent* Root() const override { return FRoot; }
    void Modified() override;
    int ModifiedCount() const { return FModifiedCount; }
    void ResetModified() { FModifiedCount = 0; }
    // Called on every Modified.
    std::function<void()> OnModified;

    void GetSelections(TDesignerSelections& list) const override;
    // Components in the selection that are freed leave it.
    void SetSelections(const TDesignerSelections& list) override;

    TComponent* CreateComponent(TClass componentClass, TComponent* parent, Integer left = 0, Integer top = 0,
                                Integer width = 0, Integer height = 0) override;
    // Frees a component of the root (it leaves the selection) and calls Modified.
    void DeleteComponent(TComponent* component);

    const TMethodEntry* FindMethod(const std::string& name) const override;
    void GetMethods(const TTypeInfo* typeData, const TGetStrProc& proc) const override;
    // Creates a method without code: events bound to it do nothing and store its name. It
    // lasts as long as the designer; a form description naming it loads only into a root
    // class that publishes it.
    const TMethodEntry* CreateMethod(const std::string& name, const TTypeInfo* typeData) override;
    // Records the name (ShownMethods).
    void ShowMethod(const std::string& name) override;
    const std::vector<std::string>& ShownMethods() const { return FShownMethods; }

    // The form description. Loading replaces the root with a new instance of its class read
    // from `text` (events bound to its published methods by name, not run), with csDesigning
    // on every component, and clears the selection; on an error the root is left empty and
    // the reader's exception propagates.
    void LoadFromString(const std::string& text);
    std::string SaveToString() const;

    // Component editors.
    std::vector<std::string> GetVerbs(TComponent* component);
    void ExecuteVerb(TComponent* component, int index);
    // The double click.
    void EditComponent(TComponent* component);
    // The text the designer puts on its clipboard for the selected components (each one's
    // description); each one's editor's Copy runs after it.
    std::string CopySelection();

    // Property editors of the selection, by name or dotted path ("Font.Height").
    // Raises EPropertyError "Property X not found" when the selection has no such property.
    std::unique_ptr<TPropertyEditor> PropertyEditor(const std::string& path);
    // The names of the selection's properties as the inspector lists them.
    std::vector<std::string> PropertyNames();
    std::string GetPropertyValue(const std::string& path);
    void SetPropertyValue(const std::string& path, const std::string& value);
    std::vector<std::string> GetPropertyValues(const std::string& path);
    TPropertyAttributes GetPropertyAttributes(const std::string& path);
    void EditProperty(const std::string& path);

    // The modal dialogs editors open: a test sets what the user does in them. Without a
    // callback the designer has no such dialog.
    std::function<bool(TPersistent* font)> OnFontDialog;
    std::function<bool(Integer& color)> OnColorDialog;
    bool HasDialog(TDesignDialogKind kind) const override;
    bool ExecuteFontDialog(TPersistent* font) override;
    bool ExecuteColorDialog(Integer& color) override;

private:
    class TWatcher;
    void CreateRoot();
    void FreeRoot();
    void Forget(TComponent* component);
    void ModuleUnloading(HMODULE module);

    TClass FRootClass = nullptr;
    TComponent* FRoot = nullptr;
    TWatcher* FWatcher = nullptr;
    TDesignerSelections FSelection;
    std::vector<std::unique_ptr<TMethodEntry>> FMethods;
    std::vector<std::string> FShownMethods;
    int FModifiedCount = 0;
    int FUnloadListener = 0;
};

} // namespace vcl
