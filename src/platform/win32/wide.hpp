// Text between the programs' narrow strings (UTF-8) and the UTF-16 of the
// Win32 calls, and the system's own words for an error.
#pragma once
#include <string>

#include <windows.h>

namespace platform::win32 {

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);
// The system's message for the error code `code` (GetLastError()), without
// its trailing full stop and line end, e.g. "Access is denied".
std::string system_message(DWORD code);

// A handle closed when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE h = INVALID_HANDLE_VALUE) {
        if (valid()) CloseHandle(h_);
        h_ = h;
    }
    HANDLE release() {
        HANDLE h = h_;
        h_ = INVALID_HANDLE_VALUE;
        return h;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

}  // namespace platform::win32
