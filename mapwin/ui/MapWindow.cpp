#include "mapwin/ui/MapWindow.h"

#include "doc/MapWindowRecord.h"
#include "mapwin/ui/MapPrinting.h"
#include "mapwin/view/CMAPFrame.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace korvalin::mapwin::ui {

namespace {

/// Every open map window; a window that was closed leaves a null pointer, dropped on the next look.
std::vector<QPointer<MapWindow>>& Windows()
{
    static std::vector<QPointer<MapWindow>> windows;
    std::erase_if(windows, [](const QPointer<MapWindow>& w) { return w.isNull(); });
    return windows;
}

/// A window without a placement opens big enough to work on a page.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 420;

QWidget* OuterFrame(QWidget* window)
{
    return qobject_cast<QMdiSubWindow*>(window->parentWidget()) ? window->parentWidget() : window;
}

}  // namespace

MapWindow::MapWindow(CAPPKorvalinDoc& document, CMapWindowRecord& record, QWidget* parent)
    : QWidget(parent), document_(document), tabs_(new QTabWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    frame_ = std::make_unique<CMAPFrame>(document, record);
    for (int i = 0; i < frame_->TabCount(); ++i)
        AddTab(i);
    frame_->tabAdded = [this](int index) {
        AddTab(index);
        tabs_->setCurrentIndex(index);
    };
    frame_->tabRemoved = [this](int index) { delete tabs_->widget(index); };
    if (frame_->CurrentTab() >= 0)
        tabs_->setCurrentIndex(frame_->CurrentTab());
    QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        frame_->SelectTab(index);
        ShowCurrentTitle();
    });
    ShowCurrentTitle();
}

MapWindow::~MapWindow()
{
    // The hosts go while the views they show still exist.
    delete tabs_;
    frame_.reset();
}

uikit::ui::QtScrollViewHost& MapWindow::HostAt(int index)
{
    return *static_cast<uikit::ui::QtScrollViewHost*>(tabs_->widget(index));
}

void MapWindow::AddTab(int index)
{
    auto* host = new uikit::ui::QtScrollViewHost(frame_->ViewAt(index), tabs_);
    tabs_->insertTab(index, host, QString::fromStdString(frame_->TabTitle(index)));
    tabs_->tabBar()->setTabTextColor(index, Qt::black);
}

void MapWindow::ShowCurrentTitle()
{
    const int current = tabs_->currentIndex();
    setWindowTitle(current >= 0 ? QString::fromStdString(frame_->TabTitle(current)) : QStringLiteral("Map Window"));
}

MapWindow* OpenMapWindow(QWidget* parent, CAPPKorvalinDoc& document, CMapWindowRecord& record,
                         const RecordRect* placement)
{
    InstallMapPrinting(parent);
    auto* window = new MapWindow(document, record);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QWidget* outer = window;
    if (auto* area = qobject_cast<QMdiArea*>(parent)) {
        QMdiSubWindow* sub = area->addSubWindow(window);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        outer = sub;
    } else {
        window->setParent(parent, Qt::Window);
    }
    if (placement && placement->right > placement->left && placement->bottom > placement->top)
        outer->setGeometry(placement->left, placement->top, placement->right - placement->left,
                           placement->bottom - placement->top);
    else
        outer->resize(kDefaultWidth, kDefaultHeight);
    outer->show();
    Windows().push_back(window);
    return window;
}

MapWindow* FindMapWindowOf(const DesignPage& page)
{
    for (const QPointer<MapWindow>& window : Windows())
        if (window->Frame().TabOf(page) >= 0)
            return window;
    return nullptr;
}

void SelectMapTabOf(const DesignPage& page)
{
    if (MapWindow* window = FindMapWindowOf(page))
        window->Tabs().setCurrentIndex(window->Frame().TabOf(page));
}

void ShowMapWindowOf(const DesignPage& page)
{
    MapWindow* window = FindMapWindowOf(page);
    if (!window)
        return;
    QWidget* outer = OuterFrame(window);
    if (outer->isMinimized())
        outer->showNormal();
    outer->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(outer); sub && sub->mdiArea())
        sub->mdiArea()->setActiveSubWindow(sub);
    window->Tabs().setCurrentIndex(window->Frame().TabOf(page));
}

void CloseMapWindowOf(const DesignPage& page)
{
    if (MapWindow* window = FindMapWindowOf(page))
        delete OuterFrame(window);
}

void CloseMapWindows(const CAPPKorvalinDoc& document)
{
    std::vector<QPointer<MapWindow>> windows = Windows();
    for (const QPointer<MapWindow>& window : windows)
        if (window && &window->Document() == &document)
            delete OuterFrame(window);
}

int MapViewCount(const CAPPKorvalinDoc& document)
{
    int count = 0;
    for (const QPointer<MapWindow>& window : Windows())
        if (&window->Document() == &document)
            count += window->Frame().TabCount();
    return count;
}

}  // namespace korvalin::mapwin::ui
