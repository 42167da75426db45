#include "core/Notify.h"

CMainDialogPort* g_pMainDlg = nullptr;
uint32_t g_dwErrorCode = 0;

void Notify(uint32_t message, uint32_t wParam) {
    if (g_pMainDlg != nullptr) {
        g_pMainDlg->PostToDialog(message, wParam);
        return;
    }
    if (message == WM_OP_FAILED || message == WM_OP_FATAL) {
        g_dwErrorCode = wParam;
    }
}

void ReportSuccess(uint32_t stringId) {
    Notify(WM_PROGRESS, 100);
    Notify(WM_OP_SUCCEEDED, stringId);
}

bool StopRequested() {
    return g_pMainDlg != nullptr && g_pMainDlg->ReadStopFlag();
}
