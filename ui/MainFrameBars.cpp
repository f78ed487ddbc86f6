#include "ui/MainFrameBars.h"

#include "uikit/ui/QtWindowHost.h"

#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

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
    for (QToolBar* dock : docks_)
        delete dock;
    for (auto* button : buttons_)
        delete button;
}

void MainFrameBars::CreateBarWindows()
{
    if (docks_[0])
        return;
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
        window_.addToolBar(Qt::TopToolBarArea, dock);
        docks_[static_cast<std::size_t>(i)] = dock;
    }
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
        if (panes[i].width > 0)
            label->setFixedWidth(panes[i].width);
        if (panes[i].border)
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        status->addPermanentWidget(label);
        panes_[i] = label;
    }
    RefreshStatusBar();
}

void MainFrameBars::RefreshStatusBar()
{
    const auto& panes = frame_.StatusBar().Panes();
    for (std::size_t i = 0; i < panes.size(); ++i) {
        if (QLabel* label = panes_[i]) {
            label->setText(QString::fromStdString(panes[i].text));
            label->setVisible(panes[i].visible);
        }
    }
    for (auto* button : buttons_)
        if (button)
            button->update();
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
