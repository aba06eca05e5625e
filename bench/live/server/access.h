// Who may use the live panel. Every start makes two random tokens: one for
// the control address, one for the view-only address. Every request shows
// one, in an `Authorization: Bearer` header or the address (`?token=`); the
// state feed and the hands socket, which a page opens without headers of its
// own, may instead show a ticket: single-use, short-lived, bought with the
// token just before (Tickets). A TCP connection does not tell which account
// opened it, so loopback is no token; only --no-token lets a request by one of
// this machine's loopback names, over a loopback connection, go without one.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace bench::live {

enum class Role { None, View, Control };

const char *RoleName(Role role); // "view" or "control"

struct Tokens {
    std::string control;
    std::string view;

    // Two fresh tokens of 128 random bits each, in hex.
    static Tokens Fresh();
};

// What access needs to know of one request, read from its head and its socket.
struct Caller {
    std::string host;       // the Host header
    std::string origin;     // the Origin header, "" when none was sent
    std::string fetch_site; // the Sec-Fetch-Site header, "" when none was sent
    std::string token;      // the token the request shows (its ticket's, for a ticket); "" when none
    bool loopback_connection = false; // both ends of the connection are loopback addresses
};

struct Decision {
    Role role = Role::None;
    int status = 0;      // with Role::None: 401 or 403
    std::string reason;  // with Role::None
};

// Tickets for the state feed and the hands socket, whose addresses a page
// cannot give a header: each stands for the token that bought it, once, for
// a few seconds. At most Most are outstanding; a new one ends the oldest.
class Tickets {
public:
    static constexpr std::chrono::seconds Lifetime{20};
    static constexpr std::size_t Most = 256;

    // A fresh ticket for `token`: 128 random bits, in hex.
    std::string Issue(const std::string &token);
    // The token a ticket stands for, the ticket spent; nullopt when it is unknown, spent or too old.
    std::optional<std::string> Redeem(std::string_view ticket);

private:
    struct Issued {
        std::string ticket, token;
        std::chrono::steady_clock::time_point expires;
    };
    std::mutex mutex_;
    std::deque<Issued> issued_;
};

class PanelAccess {
public:
    // `tokenless_loopback` (serve --no-token): a request without a token by a
    // loopback name over a loopback connection may control the panel.
    PanelAccess(Tokens tokens, int port, bool tokenless_loopback = false)
        : tokens_(std::move(tokens)), port_(port), tokenless_loopback_(tokenless_loopback)
    {
    }

    Decision Decide(const Caller &caller, bool changes_something) const;
    // The role a token gives, or Role::None.
    Role RoleOf(std::string_view token) const;

    const Tokens &GetTokens() const { return tokens_; }
    Tickets &GetTickets() const { return tickets_; }
    bool TokenlessLoopback() const { return tokenless_loopback_; }
    int Port() const { return port_; }
    void SetPort(int port) { port_ = port; }

private:
    bool LoopbackHost(std::string_view host) const;

    Tokens tokens_;
    int port_;
    bool tokenless_loopback_;
    mutable Tickets tickets_; // issued and spent by requests that only read the access rules
};

// A page's address may hand its token to the page (which keeps it for this
// origin alone) only when the browser says the user opened it: typed,
// bookmarked (Sec-Fetch-Site: none) or followed from the panel itself; or
// when it says nothing, as to a plain-HTTP LAN address.
bool MayTakeTokenFromAddress(std::string_view fetch_site);

// A text as the view-only role is shown it: each absolute path in it (/..., ~/..., C:\...) cut to its
// file name, so that a viewer learns what the bench took, not where this machine keeps it.
std::string WithoutFolders(std::string_view text);

// True for 127.0.0.0/8, ::1 and IPv4-mapped loopback, however the address is spelt.
bool IsLoopbackAddress(std::string_view address);

} // namespace bench::live
