// The serial ports of this machine as the system describes them.
#pragma once
#include <string>
#include <vector>

namespace platform {

struct SystemSerialPort {
    std::string device;    // /dev/ttyUSB0; COM3 on Windows
    std::string driver;    // ftdi_sio, cdc_acm, serial8250 ...; the driver service on Windows
    std::string vendor_id; // USB vendor and product, hex as the system gives them
    std::string product_id;
    std::string vendor;    // names from the device or the USB database; the friendly name on Windows
    std::string product;
    std::string serial;    // the adapter's serial number
    std::string by_id;     // /dev/serial/by-id/... (stays the same across replugging)
    bool accessible = false;  // this user may open it for reading and writing
    std::string group;        // the device's group, to join when not accessible
    std::string owner;        // the device's owner
    bool group_may_use = true;  // its mode lets the group read and write it
    bool in_group = false;    // the user is in that group (a new login may be due)
    bool in_group_now = false;  // ... and this login has it already
    bool in_use = false;      // another program has it open (told on Windows)
};

// POSIX: the devices /dev/ttyS* (only those with a UART behind them),
// /dev/ttyUSB* and /dev/ttyACM* from the system's device database. Windows:
// the COM ports the system knows of. Sorted by name.
std::vector<SystemSerialPort> system_serial_ports();

// Where a USB adapter appears once plugged in, for a list that is empty:
// "/dev/ttyUSB0"; on Windows "a new COM port".
const char* usb_adapter_appears_as();

// True for the device names the POSIX list takes: ttyS<n>, ttyUSB<n>, ttyACM<n>.
bool is_listed_tty_name(const std::string& name);

}  // namespace platform
