#include "ui/MainWindow.h"

#include "app/DesignerApp.h"
#include "classlib/BoxDescriptorRecord.h"
#include "classlib/ClassDescriptor.h"
#include "ui/MainFrameBars.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>

namespace korvalin::ui {

namespace {
QString IdText(const std::array<std::uint8_t, 8>& id)
{
    QString text;
    for (auto b : id)
        text += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return text;
}
}  // namespace

MainWindow::MainWindow(DesignerApp& app, QWidget* parent) : QMainWindow(parent), app_(app)
{
    setWindowTitle(QStringLiteral("Korvalin Designer"));

    auto* splitter = new QSplitter(this);
    library_ = new QTreeWidget(splitter);
    library_->setObjectName(QStringLiteral("library"));
    library_->setHeaderLabels({tr("Class library")});
    network_ = new QTreeWidget(splitter);
    network_->setObjectName(QStringLiteral("network"));
    network_->setHeaderLabels({tr("Device"), tr("Type"), tr("Version"), tr("Device id")});
    network_->setRootIsDecorated(false);
    splitter->setStretchFactor(1, 2);
    setCentralWidget(splitter);

    bars_ = std::make_unique<MainFrameBars>(*this, app_);
    splitter->insertWidget(1, bars_->ClassTreeWidget());

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("E&xit"), qApp, &QApplication::closeAllWindows);

    QMenu* network = menuBar()->addMenu(tr("&Network"));
    startComms_ = network->addAction(tr("Go &Online"), this, [this] { app_.StartComms(); });
    stopComms_ = network->addAction(tr("Go O&ffline"), this, [this] { app_.StopComms(); });
    network->addSeparator();
    search_ = network->addAction(tr("&Search Network"), this, [this] { app_.SearchNetwork(); });

    linkState_ = new QLabel(this);
    statusBar()->addPermanentWidget(linkState_);
    statusBar()->showMessage(tr("Ready"));
    resize(1024, 700);
    RefreshNetwork();
}

MainWindow::~MainWindow() = default;

void MainWindow::RefreshLibrary()
{
    library_->clear();
    auto* types = new QTreeWidgetItem(library_, {tr("Device types")});
    for (BoxDescriptorRecord* box : app_.Library().GetBoxes())
        new QTreeWidgetItem(types, {QString::fromStdString(box->GetName())});
    auto* classes = new QTreeWidgetItem(library_, {tr("Processing objects")});
    for (ClassDescriptor* c : app_.Library().GetClasses(true))
        new QTreeWidgetItem(classes, {QString::fromStdString(c->GetName())});
    library_->expandAll();
    bars_->RefreshClassTree();
}

void MainWindow::RefreshNetwork()
{
    bool online = app_.IsOnline();
    linkState_->setText(online ? tr("Online") : tr("Offline"));
    startComms_->setEnabled(!online);
    stopComms_->setEnabled(online);
    search_->setEnabled(online);

    network_->clear();
    for (const FoundDeviceRecord& device : app_.FoundDevices()) {
        new QTreeWidgetItem(network_, {QString::fromStdString(device.NameText()),
                                       QString::fromStdString(app_.DeviceTypeName(device)),
                                       QString::number(device.applicationVersion / 100.0, 'f', 2),
                                       IdText(device.id)});
    }
    network_->header()->resizeSections(QHeaderView::ResizeToContents);
}

}  // namespace korvalin::ui
