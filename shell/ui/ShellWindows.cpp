#include "shell/ui/ShellWindows.h"

#include "document/KorvalinDoc.h"
#include "gfx/ui/QtDeviceContext.h"
#include "platform/ModalWatch.h"
#include "shell/KitList.h"
#include "shell/Preferences.h"
#include "shell/ShellCommands.h"
#include "uikit/CommandIds.h"
#include "uikit/ui/ProgramPrinter.h"
#include "uikit/ui/QtMdiArea.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <map>

namespace korvalin {

namespace {

/// The system clipboard for the reports' Copy.
class QtTextClipboard : public TextClipboard {
public:
    bool Open() override { return QGuiApplication::clipboard() != nullptr; }
    bool SetText(const std::string& text) override
    {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        return true;
    }
    void Close() override {}
};

/// The kit list's window: the report view hosted, with its commands.
class KitListWindow : public QWidget {
public:
    KitListWindow(CAPPKorvalinDoc& document, const std::string& title, QWidget* parent)
        : QWidget(parent), view_(document.Registry(), title)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        host_ = new uikit::ui::QtScrollViewHost(view_, this);
        layout->addWidget(host_);
        view_.setCaption = [this](const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); };
        view_.collectCables = [&document] { return document.CollectCables(); };
        auto* copy = new QAction(tr("&Copy"), this);
        copy->setShortcuts({QKeySequence::Copy, QKeySequence(Qt::CTRL | Qt::Key_Insert)});
        connect(copy, &QAction::triggered, this, [this] { view_.Copy(); });
        auto* print = new QAction(tr("&Print..."), this);
        print->setShortcut(QKeySequence::Print);
        connect(print, &QAction::triggered, this, [this] { PrintKitList(this, view_); });
        auto* preview = new QAction(tr("Print Pre&view"), this);
        connect(preview, &QAction::triggered, this, [this] { PreviewKitList(this, view_); });
        addAction(copy);
        addAction(print);
        addAction(preview);
        setContextMenuPolicy(Qt::ActionsContextMenu);
        // The main window's Print and Print Preview reach the view (Copy is its own) while this
        // window is the active one.
        view_.OnCommand(uikit::cmd::kFilePrint, [this] { PrintKitList(this, view_); });
        view_.OnCommand(uikit::cmd::kFilePrintPreview, [this] { PreviewKitList(this, view_); });
        view_.OnInitialUpdate();
    }
    // The host lets go of the view before the view goes.
    ~KitListWindow() override { delete host_; }

private:
    cKITListView view_;
    uikit::ui::QtScrollViewHost* host_ = nullptr;
};

std::map<const CAPPKorvalinDoc*, QPointer<QWidget>>& KitWindows()
{
    static std::map<const CAPPKorvalinDoc*, QPointer<QWidget>> windows;
    return windows;
}

}  // namespace

bool ShowPreferences(QWidget*, platform::Profile& profile)
{
    return RunPreferences(profile);
}

bool ShowFileProperties(QWidget*, CAPPKorvalinDoc& document, platform::Profile* profile)
{
    return RunFileProperties(document, profile, EventClassTable());
}

QWidget* ShowKitList(QWidget* parent, CAPPKorvalinDoc& document, const std::string& title)
{
    static QtTextClipboard systemClipboard;
    if (!GetTextClipboard())
        SetTextClipboard(&systemClipboard);
    QPointer<QWidget>& existing = KitWindows()[&document];
    if (existing) {
        uikit::ui::BringToFront(existing);
        if (!qobject_cast<QMdiSubWindow*>(existing->parentWidget()))
            existing->activateWindow();
        return existing;
    }
    auto* window = new KitListWindow(document, title, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (auto* area = qobject_cast<QMdiArea*>(parent)) {
        // Inside a main window, its keys (Ctrl+C, Ctrl+P) are the main window's, which reach the
        // report while this window is the active one; the same keys here would leave both
        // unanswered. The menu still names them.
        for (QAction* action : window->actions()) {
            if (action->shortcut().isEmpty())
                continue;
            action->setText(action->text() + QLatin1Char('\t') + action->shortcut().toString(QKeySequence::NativeText));
            action->setShortcuts({});
        }
        uikit::ui::ShowChildWindow(uikit::ui::AddChildWindow(area, window), QSize(520, 400));
    } else {
        window->setParent(parent, Qt::Window);
        window->resize(520, 400);
        window->show();
    }
    existing = window;
    return window;
}

void CloseKitList(CAPPKorvalinDoc& document)
{
    auto it = KitWindows().find(&document);
    if (it == KitWindows().end())
        return;
    if (QWidget* window = it->second) {
        QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()) ? window->parentWidget() : window;
        delete frame;
    }
    KitWindows().erase(it);
}

namespace {

/// The page size the kit list lays its lines out on, in hundredths of an inch.
gfx::Size PageHundredths(const QPrinter& printer)
{
    const QRectF inches = printer.pageLayout().paintRect(QPageLayout::Inch);
    return {static_cast<int>(inches.width() * 100), static_cast<int>(inches.height() * 100)};
}

/// Draws pages `first` to `last` of the kit list, laid out on `printer`'s page; false when the
/// printer cannot be drawn on.
bool PrintKitPages(QPrinter& printer, cKITListView& view, int first, int last)
{
    const gfx::Size page = PageHundredths(printer);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect device = printer.pageLayout().paintRectPixels(printer.resolution());
    for (int number = first; number <= last; ++number) {
        if (number > first)
            printer.newPage();
        gfx::QtDeviceContext dc(painter, {device.width(), device.height()});
        dc.SetPrinting(true);
        view.PrintPage(dc, number, {device.width(), device.height()}, {printer.resolution(), printer.resolution()},
                       page.cx, page.cy);
    }
    painter.end();
    return true;
}

}  // namespace

bool PrintKitList(QWidget* parent, cKITListView& view)
{
    QPrinter& printer = uikit::ui::ProgramPrinter();
    const int lastPage = view.PreparePrinting(PageHundredths(printer).cy);
    printer.setFromTo(1, lastPage);
    // Owned by the main window: the list's window goes with its design, and would take a
    // dialog it owned, which lives on this stack, with it.
    QPrintDialog dialog(&printer, parent ? parent->window() : nullptr);
    dialog.setMinMax(1, lastPage);
    // The list's design may close while the dialog waits (see platform::ModalWatch).
    platform::RunningModal running([&dialog] { dialog.reject(); });
    if (running.Refused() || dialog.exec() != QDialog::Accepted)
        return false;
    const int first = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int last = printer.toPage() > 0 ? printer.toPage() : lastPage;
    return PrintKitPages(printer, view, first, last);
}

void PreviewKitList(QWidget* parent, cKITListView& view)
{
    QPrintPreviewDialog dialog(&uikit::ui::ProgramPrinter(), parent ? parent->window() : nullptr);
    // The preview lays the lines out again on whatever page it is shown, as a print does.
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&view](QPrinter* target) {
        PrintKitPages(*target, view, 1, view.PreparePrinting(PageHundredths(*target).cy));
    });
    platform::RunningModal running([&dialog] { dialog.reject(); });
    if (!running.Refused())
        dialog.exec();
}

}  // namespace korvalin
