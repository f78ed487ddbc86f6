#pragma once

// The user's answers while the network window goes online over a new design of two devices.

#include "ModalUser.h"

#include <QLineEdit>
#include <QPushButton>

namespace korvalin::testing {

/// The search dialog, closed once `found` devices answered.
inline ModalUser::Step SearchUntilFound(int found)
{
    const QString seen = QStringLiteral("Found %1 devices").arg(found);
    return [seen](QWidget& w) {
        auto* lower = Control<QLineEdit>(w, 1013);
        if (!lower || !lower->text().startsWith(seen))
            return false;
        Control<QPushButton>(w, 2)->click();
        return true;
    };
}

/// Go Online's windows: the 115200 note, the compile question, the search until `found`
/// devices answer, the recompile for the hardware found and the second search.
inline void AnswerGoingOnline(ModalUser& user, int found)
{
    user.Then(Box("Note that the REAR port"));
    user.Then(Box("Some of your devices needs compiling"));
    user.Then(SearchUntilFound(found));
    // The devices' hardware differs from what the new devices were compiled for: they are
    // compiled again and going online starts once more.
    user.Then(Box("Korvalin has detected that some of the devices need to be"));
    user.Then(SearchUntilFound(found));
}

}  // namespace korvalin::testing
