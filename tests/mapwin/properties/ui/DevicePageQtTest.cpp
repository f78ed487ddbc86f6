// The "Device" page in the real sheet: a name that is refused must be refused as the user
// leaves the field, with the program's own message box, not only when the sheet is closed,
// or the user goes on filling the page around a name that will not be taken.
#include "../../../uikit/ui/ModalDialogs.h"

#include "host/ui/QtUiServices.h"
#include "mapwin/properties/ObjectPages.h"
#include "mapwin/properties/cPRPPropSheet.h"
#include "uikit/ui/QtDialogHost.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace korvalin::mapwin {
namespace {

int argc = 1;
char name[] = "mapwin_properties_ui_tests";
char* argv[] = {name, nullptr};

/// Answers every message box that shows with the next queued button, keeping its text.
class MessageBoxAnswers {
public:
    MessageBoxAnswers()
    {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible() || answers_.empty())
                return;
            texts.push_back(box->text().toStdString());
            if (!picture.empty()) {
                box->grab().save(QString::fromStdString(picture));
                picture.clear();
            }
            const QMessageBox::StandardButton answer = answers_.front();
            answers_.pop_front();
            box->button(answer)->click();
        });
        poll_.start(10);
    }
    void Queue(QMessageBox::StandardButton answer) { answers_.push_back(answer); }

    std::vector<std::string> texts;
    std::string picture;

private:
    QTimer poll_;
    std::deque<QMessageBox::StandardButton> answers_;
};

TEST(DevicePageQtTest, LeavingTheNameFieldChecksTheNameThere)
{
    QApplication qt(argc, argv);
    uikit::ui::QtDialogHost host;
    uikit::SetDialogHost(&host);
    ui::QtUiServices services(nullptr);
    platform::SetUi(&services);
    const std::filesystem::path pictures = KORVALIN_BINARY_DIR "/pictures/mapwin";
    std::filesystem::create_directories(pictures);

    cPRPPropPageDevice page([](const std::string& n) { return n != "Stage Left"; });
    page.name = "Main";
    cPRPPropSheet sheet;
    sheet.AddPage(page);
    MessageBoxAnswers boxes;

    using Button = QMessageBox::StandardButton;
    const struct {
        std::string typed;
        Button answer;  // NoButton: no box is to show
        const char* message;
        std::string nameAfter;
        bool focusStaysOnName;
    } cases[] = {
        {"Stage Left", QMessageBox::Ok, kDeviceNameTaken, "Stage Left", true},
        {std::string(22, 'x'), QMessageBox::Ok, kDeviceNameTooLong, std::string(22, 'x'), true},
        {"", QMessageBox::Cancel, kDeviceNameMissing, "Main", false},
        {std::string(21, 'x'), QMessageBox::NoButton, nullptr, std::string(21, 'x'), false},
        // The name just taken is not asked about again.
        {std::string(21, 'x'), QMessageBox::NoButton, nullptr, std::string(21, 'x'), false},
    };
    auto work = [&](QDialog& dialog) {
        auto* nameEdit = test::Control<QLineEdit>(dialog, cPRPPropPageDevice::kNameId);
        auto* comment = test::Control<QPlainTextEdit>(dialog, cPRPPropPageDevice::kCommentId);
        ASSERT_TRUE(nameEdit && comment);
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        for (const auto& c : cases) {
            SCOPED_TRACE(c.typed);
            const std::size_t shown = boxes.texts.size();
            nameEdit->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return nameEdit->hasFocus(); }));
            nameEdit->selectAll();
            if (c.typed.empty())
                QTest::keyClick(nameEdit, Qt::Key_Delete);
            else
                QTest::keyClicks(nameEdit, QString::fromStdString(c.typed));
            if (c.answer != QMessageBox::NoButton)
                boxes.Queue(c.answer);
            if (c.message == kDeviceNameTaken)
                boxes.picture = (pictures / "DeviceNameTaken.png").string();
            // Tab takes the focus on to the comment: the name is checked there and then. The
            // sheet is its window's again once a box has gone, as the window manager does it.
            QTest::keyClick(nameEdit, Qt::Key_Tab);
            QApplication::processEvents();
            QApplication::setActiveWindow(&dialog);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            if (c.message != nullptr) {
                ASSERT_EQ(boxes.texts.size(), shown + 1);
                EXPECT_EQ(boxes.texts.back(), c.message);
            } else {
                EXPECT_EQ(boxes.texts.size(), shown);
            }
            EXPECT_EQ(nameEdit->text().toStdString(), c.nameAfter);
            EXPECT_EQ(page.IsValid(), !c.focusStaysOnName);
            QWidget* expected = c.focusStaysOnName ? static_cast<QWidget*>(nameEdit) : comment;
            EXPECT_EQ(QApplication::focusWidget(), expected);
            if (c.focusStaysOnName)
                EXPECT_EQ(nameEdit->selectedText(), nameEdit->text()) << "the whole name, to type over";
        }
        dialog.grab().save(QString::fromStdString((pictures / "DevicePage.png").string()));
        dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    };
    test::WhenDialogShows(kObjectPropertiesCaption, [&](QDialog& dialog) {
        work(dialog);
        if (dialog.isVisible())  // a check above failed: the sheet must not wait for ever
            dialog.done(QDialog::Rejected);
    });
    EXPECT_EQ(sheet.DoModal(), uikit::kIdOk);
    EXPECT_EQ(page.name, std::string(21, 'x'));
    EXPECT_EQ(boxes.texts.size(), 3u) << "OK asks nothing more of a name already taken";

    platform::SetUi(nullptr);
    uikit::SetDialogHost(nullptr);
}

}  // namespace
}  // namespace korvalin::mapwin
