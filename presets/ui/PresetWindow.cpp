/*
 * Hosts the presets form in a Qt window. Each frame owns its CCOMPresetView and a binding that
 * ties the view to the widgets of the form pane. The free functions open, activate, find and close
 * frames through one shared table keyed by the document's address.
 */
#include "presets/ui/PresetWindow.h"

#include "document/KorvalinDoc.h"
#include "presets/PresetView.h"
#include "uikit/ui/QtDialogHost.h"
#include "uikit/ui/WindowPerDocument.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace korvalin {

namespace {

uikit::ui::WindowPerDocument<CCOMPresetFrame>& Frames()
{
    static uikit::ui::WindowPerDocument<CCOMPresetFrame> frames;
    return frames;
}

/// The margin between the list's bottom and the window's.
constexpr int kListMargin = 12;
/// The picture tiled behind the form.
constexpr std::uint32_t kBackgroundBitmap = 221;

}  // namespace

CCOMPresetFrame::CCOMPresetFrame(CAPPKorvalinDoc& document, QWidget* parent)
    : QWidget(parent), view_(std::make_unique<CCOMPresetView>(document))
{
    setWindowTitle(QStringLiteral("Presets"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form_ = new QWidget(this);
    form_->setObjectName(QStringLiteral("presetsForm"));
    layout->addWidget(form_);
    // The form is bound before its minimum size is read and before OnInitialUpdate fills the list
    // through the view.
    binding_ = uikit::ui::BindForm(*view_, *form_);
    uikit::ui::TileFormBackground(*form_, kBackgroundBitmap);
    formSize_ = form_->minimumSize();
    view_->OnInitialUpdate();
    resize(formSize_);
}

CCOMPresetFrame::~CCOMPresetFrame()
{
    // The binding ends while the view and the form both still exist; Qt deletes the form later, as
    // a child of this widget.
    binding_.reset();
}

void CCOMPresetFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list keeps its left, top and right edges; its bottom follows the window's, never
    // above where the form first put it.
    if (!form_)
        return;
    if (auto* list = form_->findChild<QListWidget*>(QString::number(CCOMPresetView::kList))) {
        QRect r = list->geometry();
        // Moving the bottom changes only the height. With a form designed 260 high, a height of
        // 400 puts the bottom at 388, and a height of 200 still gives 248.
        r.setBottom(std::max(form_->height(), formSize_.height()) - kListMargin);
        list->setGeometry(r);
    }
}

CCOMPresetFrame* OpenPresetsWindow(QWidget* parent, CAPPKorvalinDoc& document)
{
    return Frames().Open(parent, &document, [&] { return new CCOMPresetFrame(document); });
}

bool ActivatePresetsWindow(CAPPKorvalinDoc& document)
{
    return Frames().Activate(&document);
}

CCOMPresetFrame* FindPresetsWindow(const CAPPKorvalinDoc& document)
{
    return Frames().Find(&document);
}

void ClosePresetsWindow(CAPPKorvalinDoc& document)
{
    Frames().Close(&document);
}

}  // namespace korvalin
