#include "mapwin/ui/MapWindow.h"

#include "mapwin/view/CMAPFrame.h"
#include "uikit/ui/QtScrollViewHost.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace korvalin::mapwin::ui {

MapWindow::MapWindow(CAPPKorvalinDoc& document, CMapWindowRecord& record, QWidget* parent)
    : QWidget(parent), tabs_(new QTabWidget(this))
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
    QObject::connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { frame_->SelectTab(index); });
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

}  // namespace korvalin::mapwin::ui
