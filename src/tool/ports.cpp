/*
 * Gathers the serial ports of the system and the network lines of the ports file into PortInfo
 * entries, and prints such a list as text for people or as JSON for scripts. Network lines are
 * only parsed, not connected to; for TLS ones the certificate files are read too. What goes wrong
 * with a line or its certificates is kept as text, in the problems list or in the port's
 * tls_problem, and the other ports are still listed.
 */
#include "tool/ports.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/network_line.hpp"
#include "platform/port_list.hpp"
#include "platform/tls_settings.hpp"
#include "platform/whole_files.hpp"
#include "tool/json.hpp"

namespace tool {
namespace {

// How to get at a port this user may not open: join its group only where
// that group may read and write it, log in again only where the user joined
// it since this login began.
std::string access_advice(const PortInfo& p) {
    if (p.group.empty()) return "no access";
    if (!p.group_may_use)
        return "no access (only " + (p.owner.empty() ? std::string("its owner") : p.owner) + " may open it)";
    // The session already has a group that may use the port, so neither joining nor a new login
    // would help. This must come before the in_group test, which would otherwise advise logging in
    // again.
    if (p.in_group_now) return "no access";
    if (p.in_group) return "no access (you are in group " + p.group + ": log in again)";
    return "no access (join group " + p.group + ")";
}

// A TLS line's server check and client certificate, as its files give them.
void fill_tls(PortInfo& p, const std::string& host, const std::string& ports_file) {
    // Set before anything can fail, so that a line with unusable files is still shown as TLS, with
    // tls_problem as the reason. Each early return leaves the fields after it at their defaults.
    p.tls = true;
    platform::TlsFiles files;
    if (!platform::tls_files_from(ports_file, host, files, p.tls_problem)) return;
    // A CA file takes precedence over a server certificate: with both, the check is "ca" and the
    // subject and expiry are the CA's. With neither, the check is "system" and there is no
    // certificate to summarize.
    const std::string& anchor = !files.ca.empty() ? files.ca : files.server_cert;
    p.server_check = anchor.empty() ? "system" : files.ca.empty() ? "pinned" : "ca";
    platform::CertificateSummary c;
    if (!anchor.empty()) {
        if (!platform::summarize_certificate(anchor, c, p.tls_problem)) return;
        p.server_subject = c.subject;
        p.server_expires = c.expires + (c.expired ? " (expired)" : "");
    }
    p.client_cert = !files.cert.empty();
    if (p.client_cert) {
        if (!platform::summarize_certificate(files.cert, c, p.tls_problem)) return;
        p.client_subject = c.subject;
    }
}

std::string tls_fields(const PortInfo& p) {
    // Comes first because after a problem the subject and expiry may be empty although
    // server_check is already set.
    if (!p.tls_problem.empty()) return "  TLS files: " + p.tls_problem;
    std::string s = "  server ";
    if (p.server_check == "system") s += "from the system's CAs";
    else s += (p.server_check == "ca" ? "from CA " : "") + p.server_subject + " until " + p.server_expires;
    s += p.client_cert ? "  client certificate " + p.client_subject : "  no client certificate";
    return s;
}

void add_field(std::string& line, const char* label, const std::string& value) {
    // An empty value drops its label and spacing too, so callers pass fields without checking
    // them.
    if (value.empty()) return;
    line += "  ";
    line += label;
    line += value;
}

}  // namespace

std::string ports_file_path() { return platform::ports_file_path(); }

std::vector<PortInfo> network_ports_from(const std::string& path, std::vector<std::string>& problems) {
    std::vector<PortInfo> ports;
    std::ifstream in(path);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        std::istringstream words(text);
        std::string name;
        // A blank line fails the extraction, so name[0] is looked at only when there is a name.
        // TLS host entries share this file but are not ports.
        if (!(words >> name) || name[0] == '#' || platform::is_tls_host_entry(name)) continue;
        platform::NetworkAddress address;
        std::string error;
        // When the first test fails the parser is not run and error is still empty; the message
        // then lists the accepted forms. Either way the loop goes on with the next line.
        if (!platform::is_network_line_name(name) || !platform::parse_network_line_name(name, address, error)) {
            problems.push_back(path + ":" + std::to_string(number) + ": " + name + ": " +
                               (error.empty() ? "not a tcp://, rfc2217://, tls:// or rfc2217+tls://HOST:PORT line" : error));
            continue;
        }
        PortInfo p;
        p.device = name;
        p.network = true;
        // The rest of the line, inner spaces included, is the note; with nothing after the name
        // the read fails and the note stays empty.
        std::getline(words >> std::ws, p.note);
        if (address.tls) fill_tls(p, address.host, path);
        ports.push_back(p);
    }
    // Added after the loop, so problems of host entries follow those of the ports, whatever their
    // order in the file.
    for (std::string& problem : platform::tls_host_entry_problems(path)) problems.push_back(std::move(problem));
    return ports;
}

bool is_listed_tty_name(const std::string& name) { return platform::is_listed_tty_name(name); }

std::vector<PortInfo> list_serial_ports() {
    std::vector<PortInfo> ports;
    for (platform::SystemSerialPort& found : platform::system_serial_ports()) {
        PortInfo p;
        // Assigns only the base part of PortInfo; the network and TLS fields keep their defaults.
        // Without the reference the cast would make a temporary and the assignment would be lost.
        static_cast<platform::SystemSerialPort&>(p) = std::move(found);
        ports.push_back(std::move(p));
    }
    return ports;
}

std::string format_ports_text(const std::vector<PortInfo>& ports) {
    if (ports.empty())
        return std::string("no serial ports found (a USB adapter shows up as ") + platform::usb_adapter_appears_as() +
               " once plugged in)\n";
    std::string out;
    for (const PortInfo& p : ports) {
        std::string line = p.device;
        if (p.network) {
            line += p.tls ? "  network line (ser2net), TLS, not tried" + tls_fields(p) : "  network line (ser2net), not tried";
            add_field(line, "", p.note);
            out += line + "\n";
            // Driver, USB and access fields apply to local ports only; a network line ends here.
            continue;
        }
        add_field(line, "driver ", p.driver);
        if (!p.vendor_id.empty()) add_field(line, "usb ", p.vendor_id + ":" + p.product_id);
        std::string name = p.vendor;
        // The space goes in only between two names, so a product without a vendor does not start
        // with one.
        if (!p.product.empty()) name += (name.empty() ? "" : " ") + p.product;
        add_field(line, "", name);
        add_field(line, "serial ", p.serial);
        add_field(line, "", p.by_id);
        // Access advice is the last resort: it would mislead for a port that is merely in use.
        if (p.accessible) {
            line += "  ok";
        } else if (p.in_use) {
            line += "  in use by another program";
        } else {
            line += "  " + access_advice(p);
        }
        out += line + "\n";
    }
    return out;
}

std::string format_ports_json(const std::vector<PortInfo>& ports) {
    json::Writer w;
    w.begin_array(json::Layout::lines);
    // Every port gets the same keys, local or network, with empty or false values where they do
    // not apply, so scripts need not test for a key.
    for (const PortInfo& p : ports) {
        w.begin_object(json::Layout::spaced).member("device", p.device).member("network", p.network);
        w.member("note", p.note).member("driver", p.driver).member("vendor_id", p.vendor_id);
        w.member("product_id", p.product_id).member("vendor", p.vendor).member("product", p.product);
        w.member("serial", p.serial).member("by_id", p.by_id).member("accessible", p.accessible);
        w.member("group", p.group).member("owner", p.owner).member("group_may_use", p.group_may_use);
        w.member("in_group", p.in_group).member("in_use", p.in_use).member("tls", p.tls);
        w.member("server_check", p.server_check).member("server_subject", p.server_subject);
        w.member("server_expires", p.server_expires).member("client_certificate", p.client_cert);
        w.member("client_subject", p.client_subject).member("tls_problem", p.tls_problem).end();
    }
    // Closes the outer list; with no ports the output is "[]" and a line break, not the sentence
    // of the text form.
    return w.end().text() + "\n";
}

}  // namespace tool
