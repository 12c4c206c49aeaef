/*
 * Checks attribute parsing and geometry of the basic controls with no window: label text-style
 * flags and effect ranges, progress bounds, slider thumb placement and hit testing, option and
 * check box toggling, and creation by registered class name. Each test builds controls on the
 * stack while the fixture's ScopedMainThread is alive and reads the results back through getters.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/scoped_main_thread.h"
#include "toolkit/controls/basic/button.h"
#include "toolkit/controls/basic/label.h"
#include "toolkit/controls/basic/option.h"
#include "toolkit/controls/basic/progress.h"
#include "toolkit/controls/basic/slider.h"
#include "toolkit/controls/control_registry.h"
#include "toolkit/core/control/control_classes.h"

namespace {

using Weft::CLabelUI;
using Weft::CProgressUI;
using Weft::CSliderUI;

class TextControlsArithmetic : public ::testing::Test {
protected:
    tarnvex::test::ScopedMainThread mainThread;
};

TEST_F(TextControlsArithmetic, AlignmentTakesTheLastSubstringThatMatches) {
    // Bits in set must be on after the attribute and bits in clear must be off.
    struct Case {
        const wchar_t* name;
        const wchar_t* value;
        UINT set;
        UINT clear;
    } cases[] = {
        {L"align", L"center right", DT_RIGHT, DT_CENTER}, {L"align", L"right", DT_RIGHT, DT_CENTER},
        {L"align", L"center", DT_CENTER, DT_RIGHT},       {L"align", L"left", 0, DT_CENTER | DT_RIGHT},
        {L"valign", L"top", 0, DT_VCENTER | DT_BOTTOM},   {L"valign", L"vcenter bottom", DT_BOTTOM, DT_VCENTER},
        {L"endellipsis", L"true", DT_END_ELLIPSIS, 0},    {L"multiline", L"true", DT_WORDBREAK, DT_SINGLELINE},
    };
    for (const Case& c : cases) {
        CLabelUI label;
        // Starting each label from left means only the tested attribute sets the checked flags.
        label.SetAttribute(L"align", L"left");
        label.SetAttribute(c.name, c.value);
        EXPECT_EQ(label.GetTextStyle() & c.set, c.set) << c.value;
        EXPECT_EQ(label.GetTextStyle() & c.clear, 0u) << c.value;
    }
}

TEST_F(TextControlsArithmetic, EffectAttributesKeepTheirRanges) {
    CLabelUI label;
    // Read as a distance of 4 at 90 degrees: X comes out 0 and Y 4.
    label.SetAttribute(L"shadowoffset", L"4,90");
    EXPECT_NEAR(label.GetTextEffects().shadowOffsetX, 0.0f, 1e-5);
    EXPECT_NEAR(label.GetTextEffects().shadowOffsetY, 4.0f, 1e-5);
    // This pair is refused and the previous offset stays.
    label.SetAttribute(L"shadowoffset", L"9,200");
    EXPECT_NEAR(label.GetTextEffects().shadowOffsetY, 4.0f, 1e-5);
    // Zero is not kept: the value reads back as 3, while 1.5 is taken as given.
    label.SetAttribute(L"luminousfuzzy", L"0");
    EXPECT_FLOAT_EQ(label.GetLuminousFuzzy(), 3.0f);
    label.SetAttribute(L"luminousfuzzy", L"1.5");
    EXPECT_FLOAT_EQ(label.GetLuminousFuzzy(), 1.5f);
    const struct {
        const wchar_t* color;
        bool gradient;
    } gradients[] = {{L"#FF00FF00", true}, {L"#FFFFFFFF", false}, {L"0", false}};
    // Only the green colour turns the gradient on; white and 0 leave it off.
    for (const auto& g : gradients) {
        label.SetAttribute(L"textcolor1", g.color);
        EXPECT_EQ(label.GetTextEffects().gradientEnabled, g.gradient) << g.color;
    }
}

TEST_F(TextControlsArithmetic, ProgressValuesAndBadInput) {
    struct Case {
        const wchar_t* attributes;
        int min, max, value;
    } cases[] = {
        {L"value=\"150\"", 0, 100, 100},
        {L"value=\"-5\"", 0, 100, 0},
        {L"min=\"10\" max=\"20\" value=\"15\"", 10, 20, 15},
        {L"min=\"abc\" max=\"\" value=\"x\"", 0, 0, 0},
        {L"min=\"5\" max=\"5\" value=\"9\"", 5, 5, 5},
    };
    // 150 clamps to 100 and -5 to 0, unparsable text gives 0 for every value, and with equal
    // bounds of 5 a value of 9 clamps to 5.
    for (const Case& c : cases) {
        CProgressUI progress;
        progress.ApplyAttributeList(c.attributes);
        EXPECT_EQ(progress.GetMinValue(), c.min) << c.attributes;
        EXPECT_EQ(progress.GetMaxValue(), c.max) << c.attributes;
        EXPECT_EQ(progress.GetValue(), c.value) << c.attributes;
    }
}

// The slider's rectangle starts at x 0, 110 wide and 20 high, with a 10 x 10 thumb.
TEST_F(TextControlsArithmetic, SliderThumbAndValueAtPoint) {
    struct Case {
        const wchar_t* range;
        int value;
        int pointX;
        int valueAtPoint;
        int thumbLeft;
    } cases[] = {
        {L"min=\"0\" max=\"100\"", 50, 55, 50, 50},
        {L"min=\"0\" max=\"100\"", 0, 3, 0, 0},
        {L"min=\"0\" max=\"100\"", 100, 108, 100, 100},
        {L"min=\"0\" max=\"100\"", 25, 30, 25, 25},
        // Equal bounds act as min .. min + 1, as painting will store them: no division by zero.
        {L"min=\"0\" max=\"0\"", 0, 55, 0, 0},
        {L"min=\"7\" max=\"3\"", 3, 108, 8, 0},
    };
    // With a 10-wide thumb the track is 100 wide: value 25 puts the thumb at 25, and x 30 less
    // half a thumb is 25. Reversed bounds 7 and 3 read 8 at the right end, min + 1.
    for (const Case& c : cases) {
        CSliderUI slider;
        slider.ApplyAttributeList(c.range);
        slider.SetValue(c.value);
        slider.SetPos({0, 0, 110, 20}, false);
        EXPECT_EQ(slider.ValueAtPoint({c.pointX, 10}), c.valueAtPoint) << c.range << " x " << c.pointX;
        const RECT thumb = slider.GetThumbRect();
        EXPECT_EQ(thumb.left, c.thumbLeft) << c.range << " value " << c.value;
        EXPECT_EQ(thumb.right - thumb.left, 10);
        // The 10-high thumb is centred in the 20-high rectangle.
        EXPECT_EQ(thumb.top, 5);
    }
}

// 110 high with a 10-high thumb leaves a 100 track: value 50 ends the thumb at 110 - 50 = 60, and
// y 2 reads the maximum.
TEST_F(TextControlsArithmetic, VerticalSliderCountsFromTheBottom) {
    CSliderUI slider;
    slider.ApplyAttributeList(L"hor=\"false\" value=\"50\"");
    slider.SetPos({0, 0, 20, 110}, false);
    EXPECT_EQ(slider.GetThumbRect().bottom, 60);
    EXPECT_EQ(slider.ValueAtPoint({10, 55}), 50);
    EXPECT_EQ(slider.ValueAtPoint({10, 2}), 100);
    EXPECT_EQ(slider.ValueAtPoint({10, 108}), 0);
}

TEST_F(TextControlsArithmetic, OptionsWithoutAWindowToggleAndCheckBoxesFollow) {
    Weft::COptionUI option;
    option.SetAttribute(L"selected", L"true");
    EXPECT_TRUE(option.IsSelected());
    // Without a window, Activate toggles the selection off; once disabled it does nothing and
    // returns false.
    EXPECT_TRUE(option.Activate());
    EXPECT_FALSE(option.IsSelected());
    option.SetEnabled(false);
    EXPECT_FALSE(option.Activate());
    Weft::CCheckBoxUI box;
    box.SetCheck(true, false);
    EXPECT_TRUE(box.GetCheck());
    // A check box answers to the Option and Button names but not to unrelated ones.
    EXPECT_EQ(box.QueryInterfaceByName(L"Option"), &box);
    EXPECT_EQ(box.QueryInterfaceByName(L"Button"), &box);
    EXPECT_EQ(box.QueryInterfaceByName(L"Progress"), nullptr);
}

TEST_F(TextControlsArithmetic, RegisteredClassesAndStateOperations) {
    Weft::RegisterStockControls();
    const wchar_t* names[] = {L"Label", L"Text", L"Button", L"Option", L"CheckBox", L"Progress", L"Slider"};
    for (const wchar_t* name : names) {
        // Each registered name creates a control that reports that same class name.
        Weft::CControlUI* control = Weft::CreateControlByClass(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_STREQ(control->GetControlClass(), name);
        delete control;
    }
    Weft::CCheckBoxUI box;
    box.SetAttribute(L"group", L"g");
    // The free functions reach a check box through its option side, so checked and selected agree.
    Weft::SetCheckBoxChecked(&box, true);
    EXPECT_TRUE(Weft::IsCheckBoxChecked(&box));
    EXPECT_TRUE(Weft::IsOptionSelected(&box));
    EXPECT_EQ(Weft::GetOptionGroupName(&box), L"g");
    Weft::SelectOption(&box, false, false);
    EXPECT_FALSE(box.GetCheck());
    // Clearing the operations and registering null factories leaves later tests without these
    // registrations.
    Weft::SetControlClassOperations({});
    for (const wchar_t* name : names)
        Weft::RegisterControlClass(name, nullptr);
}

}  // namespace
