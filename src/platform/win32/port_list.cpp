// The COM ports of this machine on Windows: every port the system maps
// (HARDWARE\DEVICEMAP\SERIALCOMM), described from SetupAPI where the device
// is known there (friendly name, maker, USB vendor and product, serial
// number, driver), and tried for whether another program has it open.
#include "platform/port_list.hpp"

#include <windows.h>

#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <algorithm>
#include <cstdlib>

#include "platform/win32/wide.hpp"

namespace platform {
namespace {

std::string device_property(HDEVINFO set, SP_DEVINFO_DATA& dev, DWORD property) {
    wchar_t buf[512] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &dev, property, &type, reinterpret_cast<BYTE*>(buf),
                                           sizeof buf - sizeof(wchar_t), nullptr))
        return "";
    return win32::narrow(buf);  // the first string of a list
}

std::string port_name_of(HDEVINFO set, SP_DEVINFO_DATA& dev) {
    HKEY key = SetupDiOpenDevRegKey(set, &dev, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) return "";
    wchar_t buf[64] = {};
    DWORD size = sizeof buf - sizeof(wchar_t);
    DWORD type = 0;
    const bool ok = RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) ==
                    ERROR_SUCCESS && type == REG_SZ;
    RegCloseKey(key);
    return ok ? win32::narrow(buf) : "";
}

// "USB\VID_0403&PID_6001&REV_0600": the four hex digits after `tag`.
std::string hex_after(const std::string& id, const char* tag) {
    const size_t at = id.find(tag);
    return at == std::string::npos ? "" : id.substr(at + std::char_traits<char>::length(tag), 4);
}

// A USB device's instance ID ends in the serial number it reports; one with
// '&' in its last part was made up by Windows for a device without one.
std::string serial_of(HDEVINFO set, SP_DEVINFO_DATA& dev) {
    wchar_t buf[512] = {};
    if (!SetupDiGetDeviceInstanceIdW(set, &dev, buf, 511, nullptr)) return "";
    const std::string id = win32::narrow(buf);
    if (id.rfind("USB\\", 0) != 0 && id.rfind("FTDIBUS\\", 0) != 0) return "";
    const std::string last = id.substr(id.find_last_of('\\') + 1);
    return last.find('&') == std::string::npos ? last : "";
}

// The ports SetupAPI describes, by their COM name.
void describe_from_setupapi(std::vector<SystemSerialPort>& ports) {
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) return;
    SP_DEVINFO_DATA dev{};
    dev.cbSize = sizeof dev;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &dev); ++i) {
        const std::string name = port_name_of(set, dev);
        if (name.rfind("COM", 0) != 0) continue;
        auto p = std::find_if(ports.begin(), ports.end(), [&](const SystemSerialPort& s) { return s.device == name; });
        if (p == ports.end()) {
            ports.push_back({});
            p = ports.end() - 1;
            p->device = name;
        }
        p->product = device_property(set, dev, SPDRP_FRIENDLYNAME);
        p->vendor = device_property(set, dev, SPDRP_MFG);
        p->driver = device_property(set, dev, SPDRP_SERVICE);
        const std::string hardware = device_property(set, dev, SPDRP_HARDWAREID);
        p->vendor_id = hex_after(hardware, "VID_");
        p->product_id = hex_after(hardware, "PID_");
        p->serial = serial_of(set, dev);
    }
    SetupDiDestroyDeviceInfoList(set);
}

// The names the system maps to serial devices (every COM port, also those
// of drivers SetupAPI does not class as ports).
void mapped_ports(std::vector<SystemSerialPort>& ports) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD i = 0;; ++i) {
        wchar_t value_name[256];
        DWORD name_size = 256;
        wchar_t data[64] = {};
        DWORD data_size = sizeof data - sizeof(wchar_t);
        DWORD type = 0;
        if (RegEnumValueW(key, i, value_name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data),
                          &data_size) != ERROR_SUCCESS)
            break;
        if (type != REG_SZ) continue;
        SystemSerialPort p;
        p.device = win32::narrow(data);
        const bool known = std::any_of(ports.begin(), ports.end(), [&](const SystemSerialPort& s) { return s.device == p.device; });
        if (!known) ports.push_back(p);
    }
    RegCloseKey(key);
}

// Whether the port may be opened now: a port is this program's alone once
// open, so one in use by another program refuses with "access denied".
void try_open(SystemSerialPort& p) {
    const std::wstring device = win32::widen("\\\\.\\" + p.device);
    HANDLE h = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        p.accessible = true;
        return;
    }
    p.in_use = GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION;
}

// COM2 before COM10.
bool port_before(const SystemSerialPort& a, const SystemSerialPort& b) {
    auto number = [](const std::string& d) { return d.size() > 3 ? std::atoi(d.c_str() + 3) : 0; };
    if (number(a.device) != number(b.device)) return number(a.device) < number(b.device);
    return a.device < b.device;
}

}  // namespace

std::vector<SystemSerialPort> system_serial_ports() {
    std::vector<SystemSerialPort> ports;
    mapped_ports(ports);
    describe_from_setupapi(ports);
    std::sort(ports.begin(), ports.end(), port_before);
    for (SystemSerialPort& p : ports) try_open(p);
    return ports;
}

bool is_listed_tty_name(const std::string&) { return false; }

const char* usb_adapter_appears_as() { return "a new COM port"; }

}  // namespace platform
