#include "platform/win32/process_util.hpp"

#include "platform/win32/wide.hpp"

namespace platform::win32 {

namespace {

// One argument as the C runtime of the child takes its command line apart:
// quoted when it holds a blank or a quote, backslashes before a quote doubled.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, L'\\');
    return out + L"\"";
}

}  // namespace

std::wstring program_file(const std::string& path) {
    std::wstring w = win32::widen(path);
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    const size_t name = w.find_last_of(L'\\');
    if (w.find(L'.', name == std::wstring::npos ? 0 : name) == std::wstring::npos) w += L".exe";
    return w;
}

std::wstring command_line(const std::wstring& file, const std::vector<std::string>& args) {
    std::wstring line = quoted(file);
    for (size_t i = 1; i < args.size(); ++i) line += L' ' + quoted(widen(args[i]));
    return line;
}

}  // namespace platform::win32
