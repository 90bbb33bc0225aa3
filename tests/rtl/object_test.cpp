/*
 * Exercises the component runtime through TThing, a small component with an enum property and a
 * link to another component. The ClassInfo tests read the property table that Publish fills and
 * create an instance through the class registry. The Component tests cover ownership, naming and
 * the link, which rests on a pair: SetBuddy asks the target for a notification, and Notification
 * drops the pointer when that target goes.
 */
#include <gtest/gtest.h>

#include "rtl/component.h"

using namespace vcl;

namespace {
VCL_ENUM(TShade, shLight, shDark, shNone)

class TThing : public TComponent {
    VCL_CLASS(TThing, TComponent)
public:
    using TComponent::TComponent;
    TShade Shade() const { return FShade; }
    void SetShade(TShade s) { FShade = s; }
    TComponent* Buddy() const { return FBuddy; }
    void SetBuddy(TComponent* b) {
        FBuddy = b;
        // Without this request a target with another owner, or none, could be freed and leave
        // FBuddy dangling.
        if (b) b->FreeNotification(this);
    }
    static void Publish(TPublisher<TThing>& p) {
        p.Property("Shade", &TThing::Shade, &TThing::SetShade).Default(shDark);
        p.Property("Buddy", &TThing::Buddy, &TThing::SetBuddy);
    }

protected:
    void Notification(TComponent* c, TOperation op) override {
        inherited::Notification(c, op);
        // Removal of some other component must leave the link alone, hence the comparison.
        if (op == opRemove && c == FBuddy) FBuddy = nullptr;
    }

private:
    TShade FShade = shDark;
    TComponent* FBuddy = nullptr;
};
} // namespace

TEST(ClassInfo, PublishedTableKeepsAncestorsFirstInDeclarationOrder) {
    auto& props = TThing::StaticClass()->Properties();
    // Two properties come from TComponent and two from TThing::Publish, so Shade sits at index 2.
    ASSERT_EQ(props.size(), 4u);
    EXPECT_EQ(props[0]->Name, "Name");
    EXPECT_EQ(props[1]->Name, "Tag");
    EXPECT_EQ(props[2]->Name, "Shade");
    EXPECT_EQ(props[3]->Name, "Buddy");
    EXPECT_EQ(props[2]->PropType->EnumNames, (std::vector<std::string>{"shLight", "shDark", "shNone"}));
    EXPECT_TRUE(TThing::StaticClass()->InheritsFrom(TComponent::StaticClass()));
    EXPECT_EQ(TThing::StaticClass()->FindProperty("shade"), props[2]);
}

TEST(ClassInfo, RegistryFindsByNameAndCreatesWithOwner) {
    RegisterClass(TThing::StaticClass());
    TComponent owner(nullptr);
    TClass c = FindClass("tthing");
    TObject* made = c->Create(&owner);
    ASSERT_NE(dynamic_cast<TThing*>(made), nullptr);
    EXPECT_EQ(owner.ComponentCount(), 1);
    try {
        FindClass("TNoSuchThing");
        FAIL();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), "Class TNoSuchThing not found");
    }
}

TEST(Component, FreeingTheTargetClearsReferencesOfOtherOwners) {
    auto* a = new TComponent(nullptr);
    auto* b = new TThing(nullptr);
    b->SetBuddy(a);
    a->Free();
    EXPECT_EQ(b->Buddy(), nullptr);
    b->Free();
}

TEST(Component, OwnerFreesInReverseOrderAndNamesAreChecked) {
    auto* owner = new TComponent(nullptr);
    auto* first = new TThing(owner);
    first->SetName("First");
    auto* second = new TThing(owner);
    second->SetBuddy(first);
    // Differs from the sibling's "First" in case alone, which counts as a duplicate; "1abc" fails
    // for its leading digit.
    EXPECT_THROW(second->SetName("first"), EComponentError);
    EXPECT_THROW(second->SetName("1abc"), EComponentError);
    EXPECT_EQ(owner->FindComponent("FIRST"), first);
    owner->Free();  // no dangling pointer under the address sanitizer
}
