#pragma once
// Shows the library's messages in modal message boxes while a window program runs.
#include <memory>

#include "platform/MessagePresenter.h"
#include "viewer/ViewerApi.h"

namespace viewer::window {

NPVISTREL_API std::unique_ptr<platform::MessagePresenter> makeDialogPresenter();

}  // namespace viewer::window
