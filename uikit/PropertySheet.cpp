#include "uikit/PropertySheet.h"

#include "platform/ModalWatch.h"
#include "uikit/DialogHost.h"

#include <algorithm>
#include <utility>

namespace korvalin::uikit {

void PropertySheet::Open()
{
    ended_ = false;
    active_ = -1;
    if (!pages_.empty()) {
        active_ = 0;
        pages_[0]->Initialise();
        pages_[0]->OnSetActive();
    }
}

bool PropertySheet::SetActivePage(int index)
{
    if (index < 0 || index >= static_cast<int>(pages_.size()) || index == active_)
        return index == active_;
    if (active_ >= 0 && !pages_[static_cast<std::size_t>(active_)]->OnKillActive())
        return false;
    active_ = index;
    PropertyPage& page = *pages_[static_cast<std::size_t>(index)];
    // A page's window, and with it its initialisation, exists only once it has been shown.
    page.Initialise();
    page.OnSetActive();
    return true;
}

bool PropertySheet::PressOk()
{
    if (ended_)
        return true;  // closed from outside: OK applies nothing any more
    if (active_ >= 0 && !pages_[static_cast<std::size_t>(active_)]->OnKillActive())
        return false;
    for (PropertyPage* page : pages_)
        if (page->IsInitialised())
            page->OnApply();
    ended_ = true;
    result_ = kIdOk;
    return true;
}

void PropertySheet::PressCancel()
{
    ended_ = true;
    result_ = kIdCancel;
}

void PropertySheet::Close()
{
    if (ended_)
        return;
    PressCancel();
    if (closer_)
        closer_();
}

int PropertySheet::DoModal()
{
    // What the sheet shows may go while it is open (see platform::ModalWatch). Ended so by a
    // going, the user is told when a page held what they had entered: no page applies it.
    platform::RunningModal running([this] {
        if (!ended_ && platform::GoingWaits() &&
            std::any_of(pages_.begin(), pages_.end(), [](const PropertyPage* page) { return page->UserEntered(); }))
            TellNotAppliedAfterGoing(title_);
        Close();
    });
    if (running.Refused()) {
        PressCancel();
        return kIdCancel;
    }
    return Dialogs().RunSheet(*this);
}

}  // namespace korvalin::uikit
