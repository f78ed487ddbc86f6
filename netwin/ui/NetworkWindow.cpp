#include "netwin/ui/NetworkWindow.h"

#include "document/KorvalinDoc.h"
#include "netwin/NetworkView.h"
#include "shell/KitList.h"
#include "uikit/View.h"
#include "uikit/ui/QtCommandBinding.h"
#include "uikit/ui/QtDialogHost.h"
#include "uikit/ui/QtScrollViewHost.h"
#include "uikit/ui/WindowPerDocument.h"

#include <QListWidget>
#include <QMenuBar>
#include <QSplitter>
#include <QVBoxLayout>

namespace korvalin {

namespace {

uikit::ui::WindowPerDocument<CNETFrame>& Frames()
{
    static uikit::ui::WindowPerDocument<CNETFrame> frames;
    return frames;
}

/// The network background tiled behind the form.
constexpr std::uint32_t kBackgroundBitmap = 269;

}  // namespace

/// @brief The form as a view of the design: the document's updates (the link started or
/// stopped from anywhere) refresh its buttons and lists.
class CNETFrame::DocumentUpdates final : public uikit::View {
public:
    DocumentUpdates(CAPPKorvalinDoc& document, CNTWView& form) : form_(form) { SetDocument(&document); }
    ~DocumentUpdates() override { SetDocument(nullptr); }
    void OnUpdate(uikit::View*, std::intptr_t, void*) override { form_.OnUpdate(); }

private:
    CNTWView& form_;
};

CNETFrame::CNETFrame(CAPPKorvalinDoc& document, NetworkWindowHost& host, QWidget* parent)
    : QWidget(parent), report_(std::make_unique<cKITView>()),
      view_(std::make_unique<CNTWView>(document.Registry(), host))
{
    setWindowTitle(QStringLiteral("Network Window"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The window's own menu: Tools, with the software loader, routed to the form.
    auto* menus = new QMenuBar(this);
    menus->setObjectName(QStringLiteral("networkMenus"));
    commands_ = std::make_unique<uikit::ui::QtCommandBinding>(*view_);
    commands_->BuildMenuBar(
        *menus, {uikit::MenuItem::Popup(
                    "&Tools", {uikit::MenuItem::Command(CNTWView::kLoadSoftware, "&Load Software...")})});
    layout->setMenuBar(menus);
    splitter_ = new QSplitter(Qt::Vertical, this);
    auto* splitter = static_cast<QSplitter*>(splitter_);
    layout->addWidget(splitter);
    form_ = new QWidget(splitter);
    form_->setObjectName(QStringLiteral("networkForm"));
    binding_ = uikit::ui::BindForm(*view_, *form_);
    uikit::ui::TileFormBackground(*form_, kBackgroundBitmap);
    formHeight_ = form_->minimumHeight();
    auto* report = new uikit::ui::QtScrollViewHost(*report_, splitter);
    report->setObjectName(QStringLiteral("optionsReport"));
    splitter->addWidget(form_);
    splitter->addWidget(report);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({formHeight_, formHeight_});
    view_->SetReportView(report_.get());
    view_->OnInitialUpdate();
    updates_ = std::make_unique<DocumentUpdates>(document, *view_);
    resize(form_->minimumWidth(), formHeight_ * 2);
}

CNETFrame::~CNETFrame()
{
    updates_.reset();
    commands_.reset();
    // The panes' widgets go before the form and the report they show.
    binding_.reset();
    form_ = nullptr;
    delete splitter_;
}

void CNETFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Each list keeps its left, top and width and reaches down to 10 pixels above the
    // bottom of its pane, or of the form's height when the pane is lower.
    if (!form_)
        return;
    const int bottom = std::max(form_->height(), formHeight_) - 10;
    for (int id : CNTWView::kLists)
        if (auto* list = form_->findChild<QListWidget*>(QString::number(id))) {
            QRect r = list->geometry();
            r.setBottom(std::max(r.top() + 20, bottom));
            list->setGeometry(r);
        }
}

CNETFrame* OpenNetworkWindow(QWidget* parent, CAPPKorvalinDoc& document, NetworkWindowHost& host)
{
    return Frames().Open(parent, &document, [&] { return new CNETFrame(document, host, nullptr); });
}

bool ActivateNetworkWindow(CAPPKorvalinDoc& document)
{
    return Frames().Activate(&document);
}

CNETFrame* FindNetworkWindow(const CAPPKorvalinDoc& document)
{
    return Frames().Find(&document);
}

void CloseNetworkWindow(CAPPKorvalinDoc& document)
{
    Frames().Close(&document);
}

}  // namespace korvalin
