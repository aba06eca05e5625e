#include "bench/live/server/access.h"

#include <cctype>
#include <random>
#include <utility>

#include <boost/asio/ip/address.hpp>

#include "bench/base/letter_case.h"

namespace bench::live {

namespace {

// Compares in time that does not depend on where the texts differ.
bool SameSecret(std::string_view given, std::string_view secret)
{
    if (given.size() != secret.size() || secret.empty())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < secret.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ secret[i]);
    return difference == 0;
}

std::string RandomHex(std::random_device &device, int bytes)
{
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < bytes; ++i) {
        unsigned value = device() & 0xFF;
        text += Digits[value >> 4];
        text += Digits[value & 0xF];
    }
    return text;
}

} // namespace

const char *RoleName(Role role)
{
    switch (role) {
    case Role::Control:
        return "control";
    case Role::View:
        return "view";
    case Role::None:
        break;
    }
    return "none";
}

Tokens Tokens::Fresh()
{
    std::random_device device;
    return {RandomHex(device, 16), RandomHex(device, 16)};
}

bool IsLoopbackAddress(std::string_view text)
{
    boost::system::error_code error;
    boost::asio::ip::address address = boost::asio::ip::make_address(std::string(text), error);
    if (error)
        return false;
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        address = boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, address.to_v6());
    return address.is_loopback();
}

std::string Tickets::Issue(const std::string &token)
{
    std::random_device device;
    std::string ticket = RandomHex(device, 16);
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    while (!issued_.empty() && (issued_.size() >= Most || issued_.front().expires <= now))
        issued_.pop_front();
    issued_.push_back({ticket, token, now + Lifetime});
    return ticket;
}

std::optional<std::string> Tickets::Redeem(std::string_view ticket)
{
    auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    for (auto at = issued_.begin(); at != issued_.end(); ++at) {
        if (!SameSecret(ticket, at->ticket))
            continue;
        std::optional<std::string> token;
        if (at->expires > now)
            token = std::move(at->token);
        issued_.erase(at);
        return token;
    }
    return std::nullopt;
}

std::string WithoutFolders(std::string_view text)
{
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '"' || c == '\'' || c == '(' || c == '='; };
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        bool starts = (i == 0 || space(text[i - 1])) &&
                      (separator(text[i]) || (text[i] == '~' && i + 1 < text.size() && separator(text[i + 1])) ||
                       (i + 2 < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) && text[i + 1] == ':' &&
                        separator(text[i + 2])));
        if (!starts) {
            out += text[i++];
            continue;
        }
        std::size_t end = i, name = i;
        while (end < text.size() && !space(text[end]) && text[end] != ')' && text[end] != ',') {
            if (separator(text[end]))
                name = end + 1;
            ++end;
        }
        out += text.substr(name, end - name);
        i = end;
    }
    return out;
}

bool MayTakeTokenFromAddress(std::string_view fetch_site)
{
    // A browser says nothing to an origin it does not hold secure, as a LAN
    // address over plain HTTP is: there the page's own rule (a control token
    // is kept over a view-only one) is what is left.
    return fetch_site.empty() || fetch_site == "none" || fetch_site == "same-origin";
}

Role PanelAccess::RoleOf(std::string_view token) const
{
    if (SameSecret(token, tokens_.control))
        return Role::Control;
    if (SameSecret(token, tokens_.view))
        return Role::View;
    return Role::None;
}

bool PanelAccess::LoopbackHost(std::string_view host) const
{
    std::string_view name = host, port;
    if (host.starts_with('[')) {
        std::size_t close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        name = host.substr(1, close - 1);
        std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return false;
        port = rest.empty() ? rest : rest.substr(1);
    } else if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        name = host.substr(0, colon);
        port = host.substr(colon + 1);
    }
    if (port.empty() ? port_ != 80 : port != std::to_string(port_))
        return false;
    return SameIgnoringCase(name, "localhost") || IsLoopbackAddress(name);
}

Decision PanelAccess::Decide(const Caller &caller, bool changes_something) const
{
    if (changes_something) {
        // A page of another site may send a simple request with the user's cookie; its browser says so.
        bool other_site = !caller.fetch_site.empty() && caller.fetch_site != "same-origin" && caller.fetch_site != "none";
        if (other_site || (!caller.origin.empty() && !SameIgnoringCase(caller.origin, "http://" + caller.host)))
            return {Role::None, 403, "a page of another site cannot change this live panel"};
    }
    Role role = Role::None;
    if (!caller.token.empty()) {
        role = RoleOf(caller.token);
        if (role == Role::None)
            return {Role::None, 401, "this is not the live panel's token: open the address the bench printed"};
    } else if (!tokenless_loopback_ || !caller.loopback_connection) {
        return {Role::None, 401, "this live panel needs its token: open the address the bench printed, or send "
                                 "it as Authorization: Bearer (serve writes it to its token file)"};
    } else if (!LoopbackHost(caller.host)) {
        // A page of another site whose name was made to point here (DNS rebinding) names itself.
        return {Role::None, 403, "this live panel answers only to the address it prints"};
    } else {
        role = Role::Control;
    }
    if (role == Role::View && changes_something)
        return {Role::None, 403, "this address is view-only"};
    return {role, 0, {}};
}

} // namespace bench::live
