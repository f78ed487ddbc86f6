// Guards the tests' own modal guard: a window whose job goes on (a download, a search, a
// compile showing its progress) is waited for however long it runs, while one that shows the
// same thing past the bound is failed and closed, so a test neither aborts a slow job nor
// hangs on a window nobody answers.
#include "tests/support/ui/ModalGuard.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace korvalin {
namespace {

int guardArgc = 1;
char guardArg0[] = "loader_ui_tests";
char* guardArgv[] = {guardArg0, nullptr};

/// Bounds short enough for a test, long against the job's steps even on a busy machine.
constexpr int kBoundMs = 2000;
constexpr int kJobMs = 3 * kBoundMs;

class ModalGuardTest : public ::testing::Test {
protected:
    ModalGuardTest()
    {
        test::ModalGuard::Ensure().SetBounds(kBoundMs, kBoundMs);
        new QVBoxLayout(&dialog);
        dialog.layout()->addWidget(&progress);
        dialog.setWindowTitle(QStringLiteral("Working"));
    }

    QApplication qt{guardArgc, guardArgv};
    QDialog dialog;
    QLabel progress{QStringLiteral("0")};
};

TEST_F(ModalGuardTest, AWindowWhoseJobGoesOnIsWaitedForPastTheBound)
{
    // The job shows each step, and ends the window itself once done.
    QElapsedTimer job;
    job.start();
    QTimer step;
    int steps = 0;
    QObject::connect(&step, &QTimer::timeout, [&] {
        progress.setText(QString::number(++steps));
        if (job.elapsed() > kJobMs)
            dialog.accept();
    });
    step.start(50);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(test::ModalGuard::Ensure().Closed(), 0);
}

TEST_F(ModalGuardTest, AWindowShowingTheSameThingPastTheBoundIsFailedAndClosed)
{
    QElapsedTimer shown;
    shown.start();
    int result = QDialog::Accepted;
    EXPECT_NONFATAL_FAILURE(result = dialog.exec(), "a modal window nobody answered");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(test::ModalGuard::Ensure().Closed(), 1);
    EXPECT_GE(shown.elapsed(), kBoundMs);
}

}  // namespace
}  // namespace korvalin
