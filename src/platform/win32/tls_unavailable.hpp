// Why a TLS line does not open on Windows.
#pragma once

namespace platform::win32 {

inline constexpr const char* TLS_UNAVAILABLE = "TLS lines (tls://, rfc2217+tls://) are not available on Windows yet";

}  // namespace platform::win32
