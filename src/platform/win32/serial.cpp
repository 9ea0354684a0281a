// The serial port on Windows: a COM port (\\.\COMn) opened for this program
// alone, as Windows opens every COM port, set to 9600 baud, 8 data bits, no
// parity, 2 stop bits through its DCB and read back. Waiting for input is a
// read of one byte with a time-out (COMMTIMEOUTS): it returns as soon as the
// byte is there, and the byte is kept for the next read_some.
#include "platform/serial.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/win32/wide.hpp"

namespace platform {

namespace {

// How long a write may wait for the driver to take a frame before the device
// counts as gone. A frame is at most a few dozen bytes; a working line takes
// it at once.
constexpr DWORD WRITE_STALL_MS = 2000;
// A wait reads the first byte that comes and keeps it here for read_some.
constexpr size_t LOOKAHEAD = 1;

// The open ports with the settings they had, for the console's control
// handler (its own thread) to give back when the program is ended.
struct OpenPort {
    HANDLE h;
    DCB saved;
};
std::mutex g_ports_mutex;
std::vector<OpenPort>& open_ports() {
    static std::vector<OpenPort> ports;
    return ports;
}

void note_open(HANDLE h, const DCB& saved) {
    std::lock_guard<std::mutex> lock(g_ports_mutex);
    open_ports().push_back({h, saved});
}

void note_closed(HANDLE h) {
    std::lock_guard<std::mutex> lock(g_ports_mutex);
    auto& ports = open_ports();
    for (size_t i = 0; i < ports.size(); ++i)
        if (ports[i].h == h) {
            ports.erase(ports.begin() + static_cast<long>(i));
            return;
        }
}

void set_9600_8n2(DCB& d) {
    d.BaudRate = CBR_9600;
    d.ByteSize = 8;
    d.Parity = NOPARITY;
    d.StopBits = TWOSTOPBITS;
    d.fBinary = TRUE;
    d.fParity = FALSE;
    d.fOutxCtsFlow = FALSE;
    d.fOutxDsrFlow = FALSE;
    // Cables that take their power from the modem lines need DTR and RTS up.
    d.fDtrControl = DTR_CONTROL_ENABLE;
    d.fRtsControl = RTS_CONTROL_ENABLE;
    d.fDsrSensitivity = FALSE;
    d.fOutX = FALSE;
    d.fInX = FALSE;
    d.fErrorChar = FALSE;
    d.fNull = FALSE;
    d.fAbortOnError = FALSE;
}

// The settings the line depends on, as read back from the driver.
bool is_9600_8n2(const DCB& d) {
    return d.BaudRate == CBR_9600 && d.ByteSize == 8 && d.Parity == NOPARITY && d.StopBits == TWOSTOPBITS &&
           !d.fOutxCtsFlow && !d.fOutxDsrFlow && !d.fOutX && !d.fInX && !d.fNull;
}

// "COM3" is the device \\.\COM3 (COM10 and up are reached only that way).
std::wstring device_name(const std::string& path) {
    const bool bare_com = path.size() > 3 && (path[0] == 'C' || path[0] == 'c') && (path[1] == 'O' || path[1] == 'o') &&
                          (path[2] == 'M' || path[2] == 'm') &&
                          path.find_first_not_of("0123456789", 3) == std::string::npos;
    return win32::widen(bare_com ? "\\\\.\\" + path : path);
}

}  // namespace

struct SerialPort::Native {
    HANDLE h = INVALID_HANDLE_VALUE;
    DCB saved{};
    COMMTIMEOUTS saved_timeouts{};
    DWORD read_wait = MAXDWORD - 1;  // the read time-out set last; MAXDWORD-1: none yet
    uint8_t ahead[LOOKAHEAD] = {};   // read while waiting, not yet handed out
    size_t ahead_pos = 0, ahead_len = 0;

    // One read of what the driver holds, waiting up to `wait_ms` for a first
    // byte (0: not at all): the count, or -1 when the device has gone.
    long read(uint8_t* buf, size_t n, DWORD wait_ms);
};

// One read of what the driver holds, waiting up to `wait_ms` for a first
// byte (0: not at all): the count, or -1 when the device has gone.
long SerialPort::Native::read(uint8_t* buf, size_t n, DWORD wait_ms) {
    if (wait_ms != read_wait) {
        COMMTIMEOUTS t{};
        // Waiting: a read of one byte, which ends the moment it comes (or at
        // the time-out); the rest of the answer is read without waiting. Not
        // waiting: what is there, at once.
        t.ReadIntervalTimeout = wait_ms ? 0 : MAXDWORD;
        t.ReadTotalTimeoutMultiplier = 0;
        t.ReadTotalTimeoutConstant = wait_ms;
        t.WriteTotalTimeoutConstant = WRITE_STALL_MS;
        if (!SetCommTimeouts(h, &t)) return -1;
        read_wait = wait_ms;
    }
    DWORD got = 0;
    if (!ReadFile(h, buf, static_cast<DWORD>(n), &got, nullptr)) {
        DWORD errors = 0;
        // A framing or overrun error is cleared and the line goes on; a
        // port that cannot even say so has gone.
        return ClearCommError(h, &errors, nullptr) ? 0 : -1;
    }
    return static_cast<long>(got);
}


void restore_serial_ports_for_exit() {
    std::lock_guard<std::mutex> lock(g_ports_mutex);
    for (OpenPort& p : open_ports()) SetCommState(p.h, &p.saved);
}

std::string serial_device_path(int port) {
    const char* var = port == 1 ? "QD6_COM2" : "QD6_COM1";
    const char* value = std::getenv(var);
    if (value && *value) return value;
    return default_serial_device(port);
}

const char* default_serial_device(int port) { return port == 1 ? "COM2" : "COM1"; }

const char* example_adapter_device() { return "COM3"; }

std::string serial_open_error(const std::string& path, int err) {
    const DWORD e = static_cast<DWORD>(err);
    std::string text = path + ": ";
    if (e == ERROR_SHARING_VIOLATION || e == ERROR_BUSY)
        return text + "Device or resource busy (in use by another program)";
    if (e == ERROR_ACCESS_DENIED) return text + "Access is denied (in use by another program, or not this user's)";
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
        return text + "no such port (not present: is the cable plugged in and its driver installed?)";
    return text + win32::system_message(e);
}

SerialPort::SerialPort() = default;
SerialPort::~SerialPort() { close(); }

bool SerialPort::fail(const std::string& text) {
    error_ = text;
    close();
    return false;
}

bool SerialPort::open(const std::string& path) {
    close();
    error_.clear();
    gone_ = false;
    path_ = path;
    HANDLE h = CreateFileW(device_name(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error_ = serial_open_error(path, static_cast<int>(GetLastError()));
        return false;
    }
    native_ = std::make_unique<Native>();
    native_->h = h;
    fd_ = 0;
    if (GetFileType(h) != FILE_TYPE_CHAR || !GetCommState(h, &native_->saved) ||
        !GetCommTimeouts(h, &native_->saved_timeouts))
        return fail(path + ": not a serial port");
    have_saved_ = true;
    note_open(h, native_->saved);
    SetupComm(h, 4096, 4096);
    if (!configure()) return false;
    trace_.start(path_);
    drain();
    return true;
}

bool SerialPort::configure() {
    if (fd_ < 0) return false;
    DCB d{};
    d.DCBlength = sizeof d;
    if (!GetCommState(native_->h, &d)) return fail(path_ + ": " + win32::system_message(GetLastError()));
    set_9600_8n2(d);
    if (!SetCommState(native_->h, &d)) return fail(path_ + ": " + win32::system_message(GetLastError()));
    DCB back{};
    back.DCBlength = sizeof back;
    if (!GetCommState(native_->h, &back) || !is_9600_8n2(back))
        return fail(path_ + ": the port does not take 9600 baud, 8 data bits, 2 stop bits");
    native_->read_wait = MAXDWORD - 1;
    return true;
}

void SerialPort::close() {
    if (fd_ < 0) return;
    if (have_saved_ && !gone_) {
        SetCommState(native_->h, &native_->saved);
        SetCommTimeouts(native_->h, &native_->saved_timeouts);
    }
    have_saved_ = false;
    note_closed(native_->h);
    CloseHandle(native_->h);
    native_.reset();
    fd_ = -1;
    trace_.stop();
    said_readable_ = false;
}

void SerialPort::mark_gone(const char* what, int err) {
    gone_ = true;
    error_ = path_ + ": device disconnected";
    trace_.note("gone", std::string(what) + (err ? ": " + win32::system_message(static_cast<DWORD>(err)) : ""));
}

void SerialPort::drain() {
    if (fd_ < 0 || gone_) return;
    PurgeComm(native_->h, PURGE_RXCLEAR);
    native_->ahead_pos = native_->ahead_len = 0;
    said_readable_ = false;
}

bool SerialPort::write_all(const uint8_t* data, size_t n) {
    if (fd_ < 0 || gone_) return false;
    size_t done = 0;
    while (done < n) {
        DWORD w = 0;
        if (!WriteFile(native_->h, data + done, static_cast<DWORD>(n - done), &w, nullptr)) {
            mark_gone("write", static_cast<int>(GetLastError()));
            return false;
        }
        if (w == 0) {  // the write time-out passed with nothing taken
            mark_gone("write stalled", 0);
            return false;
        }
        trace_.bytes("TX", data + done, w);
        done += w;
    }
    return true;
}

long SerialPort::read_some(uint8_t* buf, size_t n) {
    if (fd_ < 0 || gone_) return -1;
    Native& nat = *native_;
    if (nat.ahead_pos < nat.ahead_len) {
        const size_t k = std::min(n, nat.ahead_len - nat.ahead_pos);
        std::memcpy(buf, nat.ahead + nat.ahead_pos, k);
        nat.ahead_pos += k;
        said_readable_ = false;
        return static_cast<long>(k);
    }
    const long r = nat.read(buf, n, 0);
    if (r < 0) {
        mark_gone("read", static_cast<int>(GetLastError()));
        return -1;
    }
    if (r > 0) {
        said_readable_ = false;
        trace_.bytes("RX", buf, static_cast<size_t>(r));
    }
    return r;
}

SerialWait SerialPort::wait_readable(uint32_t timeout_ms) {
    if (fd_ < 0 || gone_) return SerialWait::gone;
    Native& nat = *native_;
    if (nat.ahead_pos < nat.ahead_len) return SerialWait::readable;
    // MAXDWORD is the "return at once" of the time-outs, not a wait.
    const DWORD wait = timeout_ms >= MAXDWORD - 1 ? MAXDWORD - 2 : timeout_ms;
    const long r = nat.read(nat.ahead, sizeof nat.ahead, wait);
    if (r < 0) {
        mark_gone("wait", static_cast<int>(GetLastError()));
        return SerialWait::gone;
    }
    if (r == 0) return SerialWait::timed_out;
    trace_.bytes("RX", nat.ahead, static_cast<size_t>(r));
    nat.ahead_pos = 0;
    nat.ahead_len = static_cast<size_t>(r);
    said_readable_ = true;
    return SerialWait::readable;
}

}  // namespace platform
