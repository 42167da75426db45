#include "wx/QueuedMessages.h"

namespace trelvik {

wxDEFINE_EVENT(EVT_QUEUED_MESSAGE, wxThreadEvent);

void QueueMessage(wxEvtHandler& window, WindowMessage message) {
    // A thread event carries its own copy of its data, so any thread may queue it; the answer
    // rides along behind a pointer that nobody changes.
    auto* event = new wxThreadEvent(EVT_QUEUED_MESSAGE);
    event->SetPayload(std::make_shared<const WindowMessage>(std::move(message)));
    wxQueueEvent(&window, event);
}

WindowMessage QueuedMessageOf(const wxThreadEvent& event) {
    return *event.GetPayload<std::shared_ptr<const WindowMessage>>();
}

}  // namespace trelvik
