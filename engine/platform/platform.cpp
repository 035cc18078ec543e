/*
 * Checks web addresses and passes the accepted ones to the device's launcher. An address goes
 * through the check first, then into the trace and the list of opened addresses, and only then,
 * unless the platform is headless, to the launcher. A refusal or a failed launch becomes an error
 * line and a false result.
 */
#include "engine/platform/platform.h"

#include "engine/base/log.h"
#include "engine/platform/launch.h"

namespace engine {

namespace {

// Only `text` is folded to lower case, so `prefix` must already be lower case.
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool isHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// The address as it may appear in a log line: printable, bounded.
std::string printable(std::string_view url) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const char ch : url.substr(0, 200)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f && c != '\\' && c != '"') {
            out.push_back(ch);
        } else {
            // Two hex digits per byte: a newline becomes \x0a. Quotes and backslashes are escaped
            // too, since the log line puts the address in quotes.
            out += "\\x";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    if (url.size() > 200) out += "...";
    return out;
}

} // namespace

Platform::Platform(Log& log) : log_(log) {}

Platform::~Platform() = default;

std::string Platform::urlProblem(std::string_view url) {
    if (url.empty()) return "the address is empty";
    if (url.size() > kMaxUrlLength)
        return "the address is longer than " + std::to_string(kMaxUrlLength) + " bytes";
    for (const char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == ' ') return "the address contains a space";
        if (c < 0x20 || c == 0x7f) return "the address contains a control character";
        if (c > 0x7f) return "the address contains a byte outside printable ASCII";
    }
    std::string_view rest;
    if (startsWithNoCase(url, "https://"))
        rest = url.substr(8);
    else if (startsWithNoCase(url, "http://"))
        rest = url.substr(7);
    else
        return "only http and https addresses are opened";

    // The authority ends at the first slash, question mark or hash; with none of them it is the
    // whole rest.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    if (!host.empty() && host.front() == '[') {
        // An IPv6 literal: [hex and colons], then an optional port.
        const auto close = host.find(']');
        // A bracket closing at index 1 means empty brackets.
        if (close == std::string_view::npos || close == 1)
            return "the address has a malformed host";
        for (const char c : host.substr(1, close - 1))
            if (!(isHostChar(c) || c == ':') || c == '-') return "the address has a malformed host";
        authority = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!authority.empty() && authority.front() != ':')
            return "the address has a malformed host";
    } else {
        // "example.org:8080" splits into host "example.org" and authority ":8080"; without a colon
        // the authority becomes empty and the port check is skipped.
        const auto colon = host.find(':');
        authority = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
        host = host.substr(0, colon);
        if (host.empty()) return "the address has no host";
        for (const char c : host)
            if (!isHostChar(c)) return "the address has a malformed host";
    }
    // What is left of the authority is ":port".
    if (!authority.empty()) {
        const std::string_view port = authority.substr(1);
        if (port.empty() || port.size() > 5) return "the address has a malformed port";
        for (const char c : port)
            if (c < '0' || c > '9') return "the address has a malformed port";
    }
    return {};
}

bool Platform::openUrl(std::string_view url) {
    // A refused address may hold control bytes, so it is logged through printable(); an accepted
    // one is already printable ASCII and is traced as it is.
    if (const std::string problem = urlProblem(url); !problem.empty()) {
        log_.error("url: refusing to open \"" + printable(url) + "\": " + problem);
        return false;
    }
    const std::string address(url);
    log_.write("url", "open " + address);
    // Recorded before the launch, so the list also holds addresses whose launch then fails.
    opened_.push_back(address);
    if (headless_) return true;

    if (const std::string problem = launchUrl(opener_, address); !problem.empty()) {
        log_.error("url: " + problem);
        return false;
    }
    return true;
}

} // namespace engine
