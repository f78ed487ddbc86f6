#pragma once

// A test of the designer on its real windows inside one QApplication: started on a blank screen,
// its main window shown and the splash closed; the design closes without a question at the end.

#include "DesignerOnScreen.h"

#include <QKeyEvent>
#include <QMdiArea>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvalin::testing {

class DesignerWindowsTest : public ::testing::Test {
protected:
    /// `tag` names the test's profile; `size` is the main window's.
    explicit DesignerWindowsTest(const std::string& tag, QSize size = QSize(1100, 800)) : profile_(tag), size_(size) {}

    void SetUp() override
    {
        platform::SetUi(&services_);
        designer_.emplace(services_);
        ASSERT_TRUE(designer_->Start(profile_.Path()));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<ui::MainWindow*>(w))
                main_ = window;
        ASSERT_NE(main_, nullptr);
        main_->resize(size_);
        main_->activateWindow();
        // The first key of a session only closes the splash.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(main_, &key);
    }
    void TearDown() override
    {
        // What the test placed is not the user's: the design closes without a question.
        if (designer_ && App().HasDesign())
            App().Document().SetModifiedFlag(false);
        if (main_)
            main_->close();
        designer_.reset();
        platform::SetUi(nullptr);
    }
    DesignerApp& App() { return designer_->App(); }
    QMdiArea& Client() { return *main_->ClientArea(); }

    static inline int argc_ = 1;
    static inline char arg0_[] = "designer_windows_tests";
    static inline char* argv_[] = {arg0_, nullptr};
    QApplication qtApp_{argc_, argv_};
    ui::QtUiServices services_;
    BlankScreenProfile profile_;
    QSize size_;
    std::optional<DesignerOnScreen> designer_;
    ui::MainWindow* main_ = nullptr;
};

}  // namespace korvalin::testing
