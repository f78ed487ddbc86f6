#include "ui/MainFrameBars.h"

#include "uikit/ui/QtWindowHost.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <map>
#include <vector>

namespace korvalin::ui {

MainFrameBars::MainFrameBars(QMainWindow& window, CAPPMainFrame& frame)
    : window_(window), frame_(frame)
{
    // Bars follow their handlers as the framework's idle update does.
    auto* tick = new QTimer(this);
    connect(tick, &QTimer::timeout, this, [this] { UpdateBars(); });
    tick->start(250);
}

MainFrameBars::~MainFrameBars()
{
    // The windows go first, while the logic they host still exists.
    window_.removeEventFilter(this);
    if (QWidget* central = window_.centralWidget())
        central->removeEventFilter(this);
    delete logoHost_;
    for (QToolBar* dock : docks_)
        delete dock;
    for (auto* button : buttons_)
        delete button;
}

void MainFrameBars::CreateBarWindows()
{
    if (docks_[0])
        return;
    // The top dock area shows the logo at its right end, behind the bars.
    logoHost_ = new uikit::ui::QtWindowHost(logoDock_, &window_);
    logoHost_->setObjectName(QStringLiteral("logoDock"));
    window_.installEventFilter(this);
    if (QWidget* central = window_.centralWidget())
        central->installEventFilter(this);
    for (int i = 0; i < kBarCount; ++i) {
        auto bar = static_cast<BarId>(i);
        auto* dock = new QToolBar(QString::fromLatin1(BarSection(bar)), &window_);
        dock->setObjectName(QString::fromLatin1(BarSection(bar)));
        dock->setAllowedAreas(Qt::TopToolBarArea);
        dock->setContentsMargins(0, 0, 0, 0);
        if (CAPPToolBar* buttons = frame_.ToolBar(bar)) {
            auto* host = new uikit::ui::QtWindowHost(*buttons, dock);
            host->setFixedSize(host->sizeHint());
            dock->addWidget(host);
            // The map and preset combo boxes sit in the gaps left for them at their bars' left.
            if (bar == BarId::MapBar || bar == BarId::PresetBar) {
                QComboBox*& combo = bar == BarId::MapBar ? mapCombo_ : presetCombo_;
                combo = new QComboBox(host);
                combo->setObjectName(bar == BarId::MapBar ? QStringLiteral("mapCombo") : QStringLiteral("presetCombo"));
                combo->setGeometry(10, 1, 120, 20);
            }
        }
        if (bar == BarId::PresetBar) {
            // The preset bar's light grey ground, behind its buttons and its combo box.
            presetHost_ = new uikit::ui::QtWindowHost(presetBackground_, dock);
            presetHost_->setObjectName(QStringLiteral("presetBarBackground"));
            presetHost_->lower();
            dock->installEventFilter(this);
        }
        // A bar is as wide as its buttons, as the dock bar's own are: the last of a row would
        // otherwise stretch to the row's end over the logo behind it.
        dock->setMaximumWidth(dock->sizeHint().width());
        window_.addToolBar(Qt::TopToolBarArea, dock);
        docks_[static_cast<std::size_t>(i)] = dock;
        dockedAt_[static_cast<std::size_t>(i)] = QRect(0, 0, 1, 1);
    }
    PlaceLogoDock();
    for (QComboBox* combo : {mapCombo_, presetCombo_}) {
        BarComboBox& model = combo == mapCombo_ ? frame_.MapCombo() : frame_.PresetCombo();
        connect(combo, qOverload<int>(&QComboBox::activated), this, [&model](int index) {
            model.selection = index;
            if (model.selectionChanged)
                model.selectionChanged(index);
        });
    }
    CreateStatusBar();
    UpdateBars();
}

QWidget* MainFrameBars::LogoDock() const
{
    return logoHost_;
}

bool MainFrameBars::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::LayoutRequest || type == QEvent::Show) {
        if (presetHost_ && watched == Dock(BarId::PresetBar))
            presetHost_->setGeometry(Dock(BarId::PresetBar)->rect());
        else
            PlaceLogoDock();
    }
    return QObject::eventFilter(watched, event);
}

void MainFrameBars::PlaceLogoDock()
{
    QWidget* central = window_.centralWidget();
    if (!logoHost_ || !central)
        return;
    // Below the menu bar, which spans the window: whether the window is shown yet or not, a
    // menu bar nobody hid takes its row (the logo's top would be under it).
    const QWidget* menus = window_.menuWidget();
    const int top = menus && !menus->isHidden() ? menus->geometry().bottom() + 1 : 0;
    logoHost_->setGeometry(0, top, window_.width(), std::max(0, central->geometry().top() - top));
    logoHost_->lower();
}

void MainFrameBars::FloatAt(BarId bar, const QRect& saved)
{
    const auto i = static_cast<std::size_t>(bar);
    QToolBar* dock = docks_[i];
    if (!dock)
        return;
    if (dockedAt_[i]) {
        window_.removeToolBar(dock);
        dockedAt_[i].reset();
    }
    dock->setParent(&window_, Qt::Tool);
    dock->move(saved.topLeft());
    dock->adjustSize();
}

void MainFrameBars::DockAt(BarId bar, const QRect& saved)
{
    const auto i = static_cast<std::size_t>(bar);
    if (!docks_[i])
        return;
    if (docks_[i]->isWindow())
        docks_[i]->setParent(&window_, Qt::Widget);
    // Every docked bar is laid out again: rows by the saved tops (bars within half a bar's
    // height of a row's first share it), each row left to right. Taking a bar out of the layout
    // hides it: each comes back as it was.
    std::map<QToolBar*, bool> shown;
    for (std::size_t k = 0; k < docks_.size(); ++k)
        if (dockedAt_[k]) {
            shown[docks_[k]] = !docks_[k]->isHidden();
            if (window_.toolBarBreak(docks_[k]))
                window_.removeToolBarBreak(docks_[k]);
            window_.removeToolBar(docks_[k]);
        }
    shown[docks_[i]] = !docks_[i]->isHidden();
    dockedAt_[i] = saved;
    std::vector<std::pair<QRect, QToolBar*>> docked;
    for (std::size_t k = 0; k < docks_.size(); ++k)
        if (dockedAt_[k])
            docked.emplace_back(*dockedAt_[k], docks_[k]);
    std::stable_sort(docked.begin(), docked.end(),
                     [](const auto& a, const auto& b) { return a.first.top() < b.first.top(); });
    std::vector<std::vector<std::pair<QRect, QToolBar*>>> rows;
    for (const auto& entry : docked) {
        if (rows.empty() || entry.first.top() - rows.back().front().first.top() > 11)
            rows.emplace_back();
        rows.back().push_back(entry);
    }
    bool first = true;
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(),
                         [](const auto& a, const auto& b) { return a.first.left() < b.first.left(); });
        if (!first)
            window_.addToolBarBreak(Qt::TopToolBarArea);
        first = false;
        for (const auto& entry : row) {
            window_.addToolBar(Qt::TopToolBarArea, entry.second);
            entry.second->setVisible(shown[entry.second]);
        }
    }
}

QComboBox* MainFrameBars::Combo(uikit::CommandId id) const
{
    return id == CAPPMainFrame::kMapCombo ? mapCombo_ : id == CAPPMainFrame::kPresetCombo ? presetCombo_ : nullptr;
}

void MainFrameBars::CreateStatusBar()
{
    QStatusBar* status = window_.statusBar();
    CMainStatusBar& model = frame_.StatusBar();
    const auto& panes = model.Panes();
    int button = 0;
    // Pane 0 is the status bar's own message; the others follow it in order.
    for (std::size_t i = 1; i < panes.size(); ++i) {
        if (i >= 1 && i <= static_cast<std::size_t>(CMainStatusBar::kButtonCount)) {
            auto* host = new uikit::ui::QtWindowHost(model.Button(button), status);
            host->setObjectName(QStringLiteral("statusButton%1").arg(button));
            host->setFixedSize(host->sizeHint());
            host->setToolTip(QString::fromStdString(model.ButtonTip(button)));
            status->addPermanentWidget(host);
            buttons_[static_cast<std::size_t>(button++)] = host;
            continue;
        }
        auto* label = new QLabel(status);
        label->setObjectName(QStringLiteral("pane%1").arg(i));
        if (panes[i].width > 0) {
            // Text, frame and margins: a pane never cuts the widest text it shows.
            const int needed = panes[i].widest.empty()
                                   ? 0
                                   : label->fontMetrics().horizontalAdvance(QString::fromStdString(panes[i].widest)) +
                                         2 * label->frameWidth() + 2 * label->margin() + label->indent() + 4;
            label->setFixedWidth(std::max(panes[i].width, needed));
        }
        if (panes[i].border)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status->addPermanentWidget(label);
        panes_[i] = label;
    }
    RefreshStatusBar();
}

void MainFrameBars::RefreshStatusBar()
{
    // The bars' periodic pass runs this while the designer is idle, so it touches only what
    // changed: a label given its own text again is left as it is, and the buttons repaint
    // themselves when their state changes.
    const auto& panes = frame_.StatusBar().Panes();
    for (std::size_t i = 0; i < panes.size(); ++i) {
        if (QLabel* label = panes_[i]) {
            label->setText(QString::fromStdString(panes[i].text));
            label->setVisible(panes[i].visible);
        }
    }
}

void MainFrameBars::RefreshCombo(uikit::CommandId id)
{
    QComboBox* combo = Combo(id);
    if (!combo)
        return;
    const BarComboBox& model = id == CAPPMainFrame::kMapCombo ? frame_.MapCombo() : frame_.PresetCombo();
    combo->clear();
    for (const std::string& item : model.items)
        combo->addItem(QString::fromStdString(item));
    combo->setCurrentIndex(model.selection);
    combo->setEnabled(model.enabled);
}

void MainFrameBars::UpdateBars()
{
    if (!frame_.BarsCreated())
        return;
    for (int i = 0; i < kBarCount; ++i)
        if (CAPPToolBar* bar = frame_.ToolBar(static_cast<BarId>(i)))
            bar->UpdateCommandStates();
    frame_.StatusBar().UpdateIndicators(frame_);
    RefreshStatusBar();
}

}  // namespace korvalin::ui
