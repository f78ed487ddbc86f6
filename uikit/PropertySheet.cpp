#include "uikit/PropertySheet.h"

#include "uikit/DialogHost.h"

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

namespace {
PropertySheet* runningSheet = nullptr;  // the user-interface thread's innermost modal sheet
}  // namespace

PropertySheet* PropertySheet::Running() { return runningSheet; }

int PropertySheet::DoModal()
{
    outer_ = std::exchange(runningSheet, this);
    const int result = Dialogs().RunSheet(*this);
    runningSheet = outer_;
    return result;
}

}  // namespace korvalin::uikit
