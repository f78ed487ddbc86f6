// The number box through a real Qt line edit (offscreen): the pages read and write it while
// the user types, so a write must not move the caret or drop the selection.
#include "mapwin/ValueText.h"
#include "mapwin/ui/NumericEdit.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace {
int argc = 1;
char arg0[] = "mapwin_ui_tests";
char* argv[] = {arg0, nullptr};
}  // namespace

namespace korvalin::mapwin::ui {

TEST(NumericEditTest, ReadsAndWritesKeepingTheCaretAndSelection)
{
    QApplication app(argc, argv);
    NumericEdit edit;
    edit.setEchoMode(QLineEdit::Password);
    NumericEdit shown;
    EXPECT_EQ(shown.echoMode(), QLineEdit::Normal);

    edit.show();
    QTest::keyClicks(&edit, "12.5");
    EXPECT_DOUBLE_EQ(edit.GetReal(), 12.5);
    edit.setCursorPosition(2);
    edit.SetReal(2.5);
    EXPECT_EQ(edit.text(), "2.500000");
    EXPECT_EQ(edit.cursorPosition(), 2);

    edit.setSelection(1, 3);
    edit.SetInt(-40);
    EXPECT_EQ(edit.text(), "-40");
    EXPECT_EQ(edit.selectionStart(), 1);
    EXPECT_EQ(edit.GetInt(), -40);

    edit.SetReal(kValueAuto);
    EXPECT_EQ(edit.text(), "AUTO");
    EXPECT_EQ(edit.GetReal(), kValueAuto);
    edit.setText("notch");
    EXPECT_EQ(edit.GetReal(), 0.0);
    edit.setText("12345678901234567890999");  // read to 19 characters
    EXPECT_EQ(edit.GetInt(), 2147483647);

    shown.show();
    shown.SetReal(-12.5);
    shown.resize(120, shown.sizeHint().height());
    EXPECT_TRUE(shown.grab().save(KORVALIN_BINARY_DIR "/NumericEdit.png"));
}

}  // namespace korvalin::mapwin::ui
