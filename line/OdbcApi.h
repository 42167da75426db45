// The ODBC call-level interface as the driver manager exports it: the few types, constants and
// entry points the line uses, bound by name at run time so that a program without a line never
// needs the driver manager. The values are those of the ODBC 3 interface, the same on every host;
// only the calling convention differs (32-bit Windows exports __stdcall).
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define TRELVIK_ODBC_CALL __stdcall
#else
#define TRELVIK_ODBC_CALL
#endif

namespace trelvik::odbc {

using Handle = void*;
using Return = int16_t;
using Small = int16_t;
using USmall = uint16_t;
using Integer = int32_t;
// SQLLEN and SQLULEN are as wide as a pointer on both 64-bit hosts (unixODBC's default build,
// Windows' odbc32.dll).
using Len = intptr_t;
using ULen = uintptr_t;
using Char = unsigned char;

inline constexpr Small kHandleEnvironment = 1;
inline constexpr Small kHandleConnection = 2;
inline constexpr Small kHandleStatement = 3;

inline constexpr Return kSuccess = 0;
inline constexpr Return kSuccessWithInfo = 1;
inline constexpr Return kNoData = 100;

inline constexpr Integer kAttributeOdbcVersion = 200;
inline constexpr intptr_t kOdbcVersion3 = 3;
inline constexpr Integer kAttributeAutocommit = 102;
inline constexpr intptr_t kAutocommitOff = 0;
inline constexpr intptr_t kAutocommitOn = 1;
inline constexpr Integer kAttributeLoginTimeout = 103;
inline constexpr USmall kDriverNoPrompt = 0;
inline constexpr USmall kInfoDbmsName = 17;
inline constexpr Integer kNullTerminated = -3;
inline constexpr Small kParameterInput = 1;
inline constexpr Small kCTypeChar = 1;
inline constexpr Small kCTypeSignedBigInt = -25;
inline constexpr Small kSqlVarchar = 12;
inline constexpr Small kSqlBigInt = -5;
inline constexpr Len kNullData = -1;
inline constexpr Len kNoTotal = -4;
inline constexpr Small kCommit = 0;
inline constexpr Small kRollback = 1;
inline constexpr USmall kFreeClose = 0;
inline constexpr USmall kFreeResetParameters = 3;

inline bool Succeeded(Return result) {
    return result == kSuccess || result == kSuccessWithInfo;
}

// The entry points, each with its export name. One list: the binding walks it by name.
struct EntryPoints {
    Return(TRELVIK_ODBC_CALL* SQLAllocHandle)(Small, Handle, Handle*) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLFreeHandle)(Small, Handle) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLSetEnvAttr)(Handle, Integer, void*, Integer) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLSetConnectAttr)(Handle, Integer, void*, Integer) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLDriverConnect)(Handle, void*, Char*, Small, Char*, Small, Small*,
                                                USmall) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLDisconnect)(Handle) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLGetInfo)(Handle, USmall, void*, Small, Small*) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLExecDirect)(Handle, Char*, Integer) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLBindParameter)(Handle, USmall, Small, Small, Small, ULen, Small,
                                                void*, Len, Len*) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLNumResultCols)(Handle, Small*) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLFetch)(Handle) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLGetData)(Handle, USmall, Small, void*, Len, Len*) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLRowCount)(Handle, Len*) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLFreeStmt)(Handle, USmall) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLEndTran)(Small, Handle, Small) = nullptr;
    Return(TRELVIK_ODBC_CALL* SQLGetDiagRec)(Small, Handle, Small, Char*, Integer*, Char*, Small,
                                             Small*) = nullptr;

    // Calls visit(name, slot) for every entry point, in the order above.
    template <class Visit>
    void ForEach(Visit visit) {
        visit("SQLAllocHandle", SQLAllocHandle);
        visit("SQLFreeHandle", SQLFreeHandle);
        visit("SQLSetEnvAttr", SQLSetEnvAttr);
        visit("SQLSetConnectAttr", SQLSetConnectAttr);
        visit("SQLDriverConnect", SQLDriverConnect);
        visit("SQLDisconnect", SQLDisconnect);
        visit("SQLGetInfo", SQLGetInfo);
        visit("SQLExecDirect", SQLExecDirect);
        visit("SQLBindParameter", SQLBindParameter);
        visit("SQLNumResultCols", SQLNumResultCols);
        visit("SQLFetch", SQLFetch);
        visit("SQLGetData", SQLGetData);
        visit("SQLRowCount", SQLRowCount);
        visit("SQLFreeStmt", SQLFreeStmt);
        visit("SQLEndTran", SQLEndTran);
        visit("SQLGetDiagRec", SQLGetDiagRec);
    }
};
inline constexpr int kEntryPointCount = 16;

}  // namespace trelvik::odbc
