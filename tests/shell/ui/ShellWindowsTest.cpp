// Guards the shell's Qt entry points: the gallery's preview and swatch are drawn by their
// window-free controls inside the real dialog, and the kit list opens once per design, with
// its caption, and copies its report to the system clipboard.
#include "ImageFixture.h"

#include "images/ui/ImageWindows.h"
#include "shell/KitList.h"
#include "shell/ui/ShellWindows.h"
#include "uikit/ui/ProgramPrinter.h"
#include "uikit/ui/QtDialogHost.h"
#include "uikit/ui/QtWindowHost.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>

namespace korvalin::test {
namespace {

// Each test drives a real Qt window from inside the event loop. Calls that open a modal dialog
// don't return until it closes, so a timer is set up first and its callback inspects, then ends,
// the dialog. The kit list opens without blocking, so its tests trigger the window's actions
// directly and read the result from the clipboard, a preview or a file. They share a fixture that
// builds a fresh application for each test, and each closes its kit list before that application
// goes.
int argc = 1;
char arg0[] = "shell_ui_tests";
char* argv[] = {arg0, nullptr};

// QApplication keeps references to argc and argv, so both are namespace-scope variables that
// outlive it. app is declared before qtHost, so it is constructed first and destroyed last.
class ShellWindows : public ImageFixture {
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        uikit::SetDialogHost(&qtHost);
    }
    QApplication app{argc, argv};
    uikit::ui::QtDialogHost qtHost;
};

TEST_F(ShellWindows, GalleryShowsItsPreviewInTheDialog)
{
    RegisterDocumentImage(doc->Registry(), *doc, MakeImageForFile(WriteBmp("a.bmp", 8, 4)));
    bool checked = false;
    // Must be queued before ShowGallery: the zero timeout fires once the dialog's own loop runs. A
    // failed ASSERT in here leaves only the lambda, so checked stays false and the test body
    // reports that too.
    QTimer::singleShot(0, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), "Gallery");
        // The preview and the swatch are hosted windows, not blank widgets.
        EXPECT_EQ(window->findChildren<uikit::ui::QtWindowHost*>().size(), 2);
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->text() == "OK")
                button->click();
        checked = true;
    });
    CCOMManagedResource* chosen = ShowGallery(nullptr, *doc, profile.get());
    EXPECT_TRUE(checked);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetName(), (dir / "a.bmp").string());
}

TEST_F(ShellWindows, KitListOpensOncePerDesignAndCopies)
{
    QWidget* window = ShowKitList(nullptr, *doc, "Hall");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Kit List");
    EXPECT_EQ(ShowKitList(nullptr, *doc, "Hall"), window);
    // Actions are matched by their full text, mnemonic ampersand included. A renamed action is
    // never triggered, and the clipboard check below then fails.
    for (QAction* action : window->actions())
        if (action->text() == "&Copy")
            action->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("\"Kit List\" for Korvalin project 'Hall'\r\n"));
    CloseKitList(*doc);
    // The closed window is only compared by address, never dereferenced, since closing may have
    // deleted it.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                !QApplication::topLevelWidgets().contains(window));
    SetTextClipboard(nullptr);
}

TEST_F(ShellWindows, KitListPrintPreviewShowsTheReportsPages)
{
    QWidget* window = ShowKitList(nullptr, *doc, "Hall");
    ASSERT_NE(window, nullptr);
    // No real page count is -1, so this value surviving means that the callback never reached the
    // count.
    int pages = -1;
    QTimer::singleShot(0, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(preview, nullptr);
        auto* pane = preview->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(pane, nullptr);
        // Lays the pages out now, so that the count doesn't depend on whether the preview has
        // already painted itself.
        pane->updatePreview();
        pages = pane->pageCount();
        preview->reject();
    });
    QAction* previewAction = nullptr;
    for (QAction* action : window->actions())
        if (action->text() == "Print Pre&view")
            previewAction = action;
    ASSERT_NE(previewAction, nullptr) << "the kit list offers Print Preview";
    previewAction->trigger();
    EXPECT_EQ(pages, 1) << "the short report of a new design fills one page";
    CloseKitList(*doc);
    SetTextClipboard(nullptr);
}

TEST_F(ShellWindows, KitListPrintsOnThePrinterThatPrintSetupChose)
{
    QWidget* window = ShowKitList(nullptr, *doc, "Hall");
    ASSERT_NE(window, nullptr);
    // Print Setup chose a printer that writes a PDF file; the print dialog is accepted as it stands.
    const std::filesystem::path pdf = dir / "kit.pdf";
    // A reference to the shared printer, not a copy: the settings made here are the ones the
    // window prints with, hence the file name is cleared at the end.
    QPrinter& printer = uikit::ui::ProgramPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf.string()));
    // Repeats, unlike the single shots above: ticks that find no modal dialog do nothing, and the
    // first one after the dialog opens accepts it.
    QTimer accept;
    QObject::connect(&accept, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    accept.start(20);
    for (QAction* action : window->actions())
        if (action->text() == "&Print...")
            action->trigger();
    accept.stop();
    QFile file(QString::fromStdString(pdf.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the report went to the chosen printer";
    EXPECT_TRUE(file.readAll().startsWith("%PDF"));
    printer.setOutputFileName({});
    CloseKitList(*doc);
    SetTextClipboard(nullptr);
}

TEST_F(ShellWindows, KitListWindowListsTheCablesOfTheDesignsMapWindows)
{
    struct CabledPage : DesignPage {
        CabledPage() : DesignPage("Map Window") {}
        void CollectCables(std::vector<DesignCable>& cables) override { cables.push_back({"Amp/Out", "Rack/In"}); }
    };
    doc->AddMapPage(new CabledPage);
    QWidget* window = ShowKitList(nullptr, *doc, "Hall");
    ASSERT_NE(window, nullptr);
    for (QAction* action : window->actions())
        if (action->text() == "&Copy")
            action->trigger();
    const QString report = QGuiApplication::clipboard()->text();
    // One cable must give the singular "cable"; the line break right after it rules out "cables".
    EXPECT_TRUE(report.contains("and 1 network cable\r\n")) << report.toStdString();
    EXPECT_TRUE(report.contains("From Amp/Out to Rack/In\r\n")) << report.toStdString();
    CloseKitList(*doc);
    SetTextClipboard(nullptr);
}

}  // namespace
}  // namespace korvalin::test
