#pragma once
// What the network window's commands tell when a going stopped them.

#include "platform/ModalWatch.h"
#include "platform/UiServices.h"

#include <string>
#include <utility>

namespace korvalin::detail {

/// A command stopped by a going (the window or the design closed, a device or preset deleted,
/// the link lost meanwhile) tells the user once what it did not finish, after the going has
/// happened: a box asked for while the going waits would be refused, and one posted would come
/// up over the going's own questions.
inline void TellStoppedAfterTheGoing(std::string text)
{
    platform::AfterGoings([text = std::move(text)] {
        platform::Ui().MessageBox(text, platform::kMbOk | platform::kMbIconWarning);
    });
}

}  // namespace korvalin::detail
