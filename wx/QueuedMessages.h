// The windows' message queue: a message and its word posted from any thread reach the window's
// handler on the window's thread, in the order posted, and the poster never waits. A message of
// the worker carries its answer along.
#pragma once

#include <wx/event.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "ui/WindowChannel.h"

namespace trelvik {

wxDECLARE_EVENT(EVT_QUEUED_MESSAGE, wxThreadEvent);

// Queues `message` to `window`.
void QueueMessage(wxEvtHandler& window, WindowMessage message);
inline void QueueMessage(wxEvtHandler& window, uint32_t message, uint32_t wParam) {
    QueueMessage(window, WindowMessage{message, wParam, {}});
}

// The message an event of the queue carries.
WindowMessage QueuedMessageOf(const wxThreadEvent& event);

// Hands every message queued to `window` to `handler(message)`.
template <typename Handler>
void OnQueuedMessages(wxEvtHandler& window, Handler handler) {
    window.Bind(EVT_QUEUED_MESSAGE, [handler = std::move(handler)](wxThreadEvent& event) {
        handler(QueuedMessageOf(event));
    });
}

}  // namespace trelvik
