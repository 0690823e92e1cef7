/*
 * Types key sequences into TCalculator and compares its display, then clicks through the drop-down
 * of TCalcEdit and checks that "=" puts the result into the edit and closes the popup.
 */
#include "CalcEdit.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(CalcEdit, CalculatorKeys)
{
    // Operators run left to right: 2+3*4 is (2+3)*4 = 20. "5+=" reuses 5 as the second operand, a
    // later operator replaces an earlier one, "~" changes the sign and "<" removes the last digit,
    // so 123<<4 becomes 14. After an error the next digit starts afresh.
    const std::pair<const char*, const char*> cases[] = {
        {"2+3*4=", "20"},
        {"12,5-0,5=", "12"},
        {"7/2=", "3,5"},
        {"5+=", "10"},
        {"9*-2=", "7"},
        {"3~*2=", "-6"},
        {"123<<4=", "14"},
        {"1/0=", "Ошибка"},
        {"1/0=5+1=", "6"},
        {"8+2C", "0"},
        {",5+,,25=", "0,75"},
    };
    for (const auto& [keys, display] : cases) {
        TCalculator calculator;
        for (const QChar key : QString::fromUtf8(keys))
            calculator.Press(key);
        EXPECT_EQ(calculator.Display(), QString::fromUtf8(display)) << keys;
    }
    TCalculator started;
    started.SetValue(1.5);
    started.Press(u'*');
    started.Press(u'4');
    started.Press(u'=');
    EXPECT_EQ(started.Value(), 6);
}

TEST(CalcEdit, TheDropDownPutsItsResultIntoTheEdit)
{
    TCalcEdit edit;
    edit.SetText("2.5");
    edit.show();
    edit.DropButton()->click();
    EXPECT_TRUE(edit.Popup()->isVisible());
    // The edit writes a point, the calculator a comma.
    EXPECT_EQ(edit.Popup()->findChild<QLineEdit*>()->text(), "2,5");
    for (const char* key : {"btnKey*", "btnKey4", "btnKey="})
        edit.Popup()->findChild<QPushButton*>(key)->click();
    EXPECT_EQ(edit.Text(), "10");
    EXPECT_FALSE(edit.Popup()->isVisible());
}
