#include "wx/QueuedMessages.h"

namespace trelvik {

wxDEFINE_EVENT(EVT_QUEUED_MESSAGE, wxThreadEvent);

void QueueMessage(wxEvtHandler& window, uint32_t message, uint32_t wParam) {
    // A thread event carries its own copy of its data, so any thread may queue it.
    auto* event = new wxThreadEvent(EVT_QUEUED_MESSAGE);
    event->SetInt(static_cast<int>(message));
    event->SetExtraLong(static_cast<long>(wParam));
    wxQueueEvent(&window, event);
}

}  // namespace trelvik
