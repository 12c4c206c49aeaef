/*
 * Checks the name-to-factory registry for custom controls. Lookups ignore letter case but
 * otherwise match exactly, a later registration for a name replaces the earlier one, and null
 * names or factories are ignored. CreateControlHelper answers the builder through the same
 * registry. NamedControl lets each factory return a control whose class string shows which factory
 * ran.
 */
#include "toolkit/core/skin/custom_control_factory.h"

#include <memory>

#include <gtest/gtest.h>

#include "toolkit/core/control/control.h"

namespace {

// Class points at one of the constexpr arrays below, so each instantiation reports its own class
// text.
template <const wchar_t* Class>
class NamedControl : public Weft::CControlUI {
public:
    const wchar_t* GetControlClass() const override { return Class; }
};

constexpr wchar_t kGrid[] = L"GameGrid";
constexpr wchar_t kItem[] = L"GameItem";
constexpr wchar_t kReplaced[] = L"Replaced";

Weft::CControlUI* MakeGrid() {
    return new NamedControl<kGrid>;
}
Weft::CControlUI* MakeItem() {
    return new NamedControl<kItem>;
}
Weft::CControlUI* MakeReplaced() {
    return new NamedControl<kReplaced>;
}

// The class the factory makes for a name, or "" for none.
std::wstring ClassMadeFor(const wchar_t* name) {
    // The made control is owned here and deleted on return; a null result gives the empty string.
    std::unique_ptr<Weft::CControlUI> control(CreateCustomControl(name));
    return control != nullptr ? control->GetControlClass() : L"";
}

TEST(CustomControlFactoryTest, NamesMatchInAnyLetterCase) {
    RegisterCustomControl(L"GameGrid", &MakeGrid);
    RegisterCustomControl(L"GAMEITEM", &MakeItem);
    const struct {
        const wchar_t* name;
        const wchar_t* made;
    } cases[] = {
        {L"GameGrid", kGrid}, {L"gamegrid", kGrid}, {L"GAMEGRID", kGrid}, {L"GameItem", kItem},
        {L"gameitem", kItem}, {L"GameGrid ", L""},  {L"Unknown", L""},    {L"", L""},
    };
    // A trailing space, an unknown name or the empty name makes nothing.
    for (const auto& c : cases)
        EXPECT_EQ(ClassMadeFor(c.name), c.made) << c.name;
    EXPECT_EQ(ClassMadeFor(nullptr), L"");
}

TEST(CustomControlFactoryTest, ASecondRegistrationReplacesTheFirstAndNullsAreIgnored) {
    RegisterCustomControl(L"Swapped", &MakeGrid);
    RegisterCustomControl(L"SWAPPED", &MakeReplaced);
    // The null factory and the null name are both dropped, so the MakeReplaced registration
    // stands.
    RegisterCustomControl(L"swapped", nullptr);
    RegisterCustomControl(nullptr, &MakeItem);
    EXPECT_EQ(ClassMadeFor(L"Swapped"), kReplaced);
}

TEST(CustomControlFactoryTest, TheBuilderHelperAsksTheFactory) {
    RegisterCustomControl(L"HelperGrid", &MakeGrid);
    CreateControlHelper helper;
    std::unique_ptr<Weft::CControlUI> control(helper.CreateControl(L"helpergrid"));
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->GetControlClass(), kGrid);
    EXPECT_EQ(helper.CreateControl(L"Nothing"), nullptr);
}

}  // namespace
