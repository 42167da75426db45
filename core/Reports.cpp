#include "core/Reports.h"

uint32_t g_dwErrorCode = 0;

namespace trelvik {
namespace {

bool IsResult(uint32_t message) {
    return message == WM_OP_FAILED || message == WM_OP_FATAL || message == WM_OP_SUCCEEDED;
}

}  // namespace

void CommandLineReports::Post(uint32_t message, uint32_t wParam) {
    if (message == WM_OP_FAILED || message == WM_OP_FATAL) {
        g_dwErrorCode = wParam;
    }
}

Reports& CommandLineRule() {
    static CommandLineReports rule;
    return rule;
}

void HeldReports::Post(uint32_t message, uint32_t wParam) {
    if (IsResult(message)) {
        lastResult_ = wParam;
        lastMessage_ = message;
        holding_ = true;
    }
    if (!holding_ || released_) {
        outer_.Post(message, wParam);
        return;
    }
    held_.push_back({message, wParam});
}

void HeldReports::Release() {
    if (released_) {
        return;
    }
    released_ = true;
    for (const Held& report : held_) {
        outer_.Post(report.message, report.wParam);
    }
    held_.clear();
}

void QuietReports::Post(uint32_t message, uint32_t wParam) {
    if (message == WM_OP_FAILED || message == WM_OP_FATAL) {
        lastFailure_ = wParam;
    }
}

}  // namespace trelvik
