/*
 * Joins the continuous control and the button look, passing each load, store and notice to both
 * halves. Whatever can change the General colour ends by copying it to the face, so the two stay
 * equal. Hold and LetGo bracket a mouse press.
 */
#include "controls/ContinuousButton.h"

#include "model/Possession.h"
#include "uikit/ScrollView.h"
#include "uikit/Window.h"

namespace korvalin::controls {

ContinuousButton::ContinuousButton()
{
    SetRect({0, 0, 20, 20});
    TakeFaceColour();
}

// The virtual base must be named here, as the most derived class constructs it. The holding flag
// is not copied, so a copy starts released.
ContinuousButton::ContinuousButton(ContinuousButton& source)
    : cCVSAttributeBase(source), cCVSContinuousControl(source), cCVSButtonAttributes(source)
{
}

void ContinuousButton::Serialize(platform::Archive& ar)
{
    cCVSContinuousControl::Serialize(ar);
    cCVSButtonAttributes::Serialize(ar);
    TakeFaceColour();
}

void ContinuousButton::ApplyDescriptor(const mapwin::DialogBoxElement& element)
{
    cCVSContinuousControl::ApplyDescriptor(element);
    cCVSButtonAttributes::ApplyDescriptor(element);
    TakeFaceColour();
}

mapwin::DialogBoxElement& ContinuousButton::FillDescriptor(mapwin::DialogBoxElement& element) const
{
    cCVSContinuousControl::FillDescriptor(element);
    return cCVSButtonAttributes::FillDescriptor(element);
}

void ContinuousButton::LoadAttributes(mapwin::ControlPages& pages) const
{
    cCVSContinuousControl::LoadAttributes(pages);
    cCVSButtonAttributes::LoadIntoPage(pages, UsesMonostatePage());
}

void ContinuousButton::StoreAttributes(const mapwin::ControlPages& pages)
{
    cCVSButtonAttributes::StoreFromPage(pages, UsesMonostatePage());
    cCVSContinuousControl::StoreAttributes(pages);
    // Comes last, once both halves have stored their pages.
    TakeFaceColour();
}

bool ContinuousButton::OnNotify(Possession* possession, PossessionNotice& notice)
{
    // A notice the look answers true for never reaches the continuous half.
    return cCVSButtonAttributes::OnNotify(possession, notice) || cCVSContinuousControl::OnNotify(possession, notice);
}

void ContinuousButton::Hold(int timerPeriod)
{
    // Set even without a host window, so tracking does not depend on the capture.
    holding_ = true;
    if (view != nullptr && view->Host() != nullptr) {
        view->Host()->SetCapture();
        if (timerPeriod > 0)
            view->Host()->SetTimer(kTimerId, timerPeriod);
    }
}

void ContinuousButton::LetGo()
{
    // Cleared first, so whatever the release triggers already sees tracking ended.
    holding_ = false;
    if (view != nullptr && view->Host() != nullptr) {
        view->Host()->KillTimer(kTimerId);
        view->Host()->ReleaseCapture();
    }
}

}  // namespace korvalin::controls
