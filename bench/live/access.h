// Who may use the live panel. Every start makes two random tokens: one for
// the control address, one for the view-only address. A request carries its
// token in the address (`?token=`), a cookie the page trades it for, or an
// `Authorization: Bearer` header. Without a token, only a request by one of
// this machine's loopback names, over a loopback connection, is answered,
// and it may control the panel: that is the developer at the machine.
#pragma once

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
    std::string token;      // from the query, the cookie or the Authorization header; "" when none
    bool loopback_connection = false; // both ends of the connection are loopback addresses
};

struct Decision {
    Role role = Role::None;
    int status = 0;      // with Role::None: 401 or 403
    std::string reason;  // with Role::None
};

class PanelAccess {
public:
    PanelAccess(Tokens tokens, int port) : tokens_(std::move(tokens)), port_(port) {}

    Decision Decide(const Caller &caller, bool changes_something) const;
    // The role a token gives, or Role::None.
    Role RoleOf(std::string_view token) const;

    const Tokens &GetTokens() const { return tokens_; }
    // The cookie a token is traded for; named by the port, since a browser
    // keeps one cookie jar for every port of a host.
    std::string CookieName() const { return "avstack_token_" + std::to_string(port_); }
    int Port() const { return port_; }
    void SetPort(int port) { port_ = port; }

private:
    bool LoopbackHost(std::string_view host) const;

    Tokens tokens_;
    int port_;
};

// True for 127.0.0.0/8, ::1 and IPv4-mapped loopback, however the address is spelt.
bool IsLoopbackAddress(std::string_view address);

// The value of `name` among a Cookie header's pairs, if it is there.
std::optional<std::string> CookieValue(std::string_view header, std::string_view name);

} // namespace bench::live
