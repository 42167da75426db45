// The windows' message queue: a message and its word posted from any thread reach the window's
// handler on the window's thread, in the order posted, and the poster never waits.
#pragma once

#include <wx/event.h>

#include <cstdint>
#include <utility>

namespace trelvik {

wxDECLARE_EVENT(EVT_QUEUED_MESSAGE, wxThreadEvent);

// Queues `message` with `wParam` to `window`.
void QueueMessage(wxEvtHandler& window, uint32_t message, uint32_t wParam);

// Hands every message queued to `window` to `handler(message, wParam)`.
template <typename Handler>
void OnQueuedMessages(wxEvtHandler& window, Handler handler) {
    window.Bind(EVT_QUEUED_MESSAGE, [handler = std::move(handler)](wxThreadEvent& event) {
        handler(static_cast<uint32_t>(event.GetInt()), static_cast<uint32_t>(event.GetExtraLong()));
    });
}

}  // namespace trelvik
