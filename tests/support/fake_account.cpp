/*
 * Plays the server side of sign-in and record sync for tests, with the state kept in memory. Each
 * route forwards to a private handler that runs on a server thread, while the test calls the
 * public methods from its own thread, so both sides take _mutex before they touch shared state. A
 * sign-in creates a token; pull and push turn that token back into an e-mail and read or extend
 * that account's log. The mutex is not recursive: _append and _user_of do not lock it and rely on
 * the caller holding it.
 */
#include "support/fake_account.h"

#include <algorithm>
#include <random>

namespace orvu::test {
namespace {

using json = nlohmann::json;

FakeResponse _reply(const json& body, int status = 200) { return FakeResponse::json(body.dump(), status); }

// Gives 40 hex digits. The generator is one static object without a lock of its own; _sign_in
// calls this while it holds _mutex.
std::string _random_token() {
    static std::mt19937_64 rng{std::random_device{}()};
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 40; ++i)
        out += hex[rng() % 16];
    return out;
}

}  // namespace

FakeAccountService::FakeAccountService() {
    _http.route("/api/login", [this](const FakeRequest& r) { return _sign_in(r, false); });
    _http.route("/api/register", [this](const FakeRequest& r) { return _sign_in(r, true); });
    _http.route("/api/logout", [this](const FakeRequest& r) { return _logout(r); });
    _http.route("/api/sync_pull", [this](const FakeRequest& r) { return _pull(r); });
    _http.route("/api/sync_push", [this](const FakeRequest& r) { return _push(r); });
}

// For an e-mail that exists already this only replaces the password; the log stays. The length
// rule of register is not applied here.
void FakeAccountService::add_user(const std::string& email, const std::string& password) {
    std::lock_guard<std::mutex> g(_mutex);
    _accounts[email].password = password;
}

void FakeAccountService::fail_next_sign_in(const std::string& code) {
    std::lock_guard<std::mutex> g(_mutex);
    _fail_code = code;
}

// Creates the account when it is missing, with an empty password and its log filled. A later
// register for that e-mail then answers email_taken, so a test that wants to sign in uses
// add_user.
void FakeAccountService::seed(const std::string& email, const json& records) {
    std::lock_guard<std::mutex> g(_mutex);
    Account& account = _accounts[email];
    for (const json& r : records)
        _append(account, r);
}

// A second call replaces the status and the remaining count; it does not add to them.
void FakeAccountService::refuse_pushes(int status, int times) {
    std::lock_guard<std::mutex> g(_mutex);
    _refuse_status = status;
    _refuse_times = times;
}

json FakeAccountService::records(const std::string& email) const {
    std::lock_guard<std::mutex> g(_mutex);
    json out = json::array();
    const auto it = _accounts.find(email);
    if (it != _accounts.end())
        for (const Record& r : it->second.log)
            out.push_back(r.value);
    return out;
}

int FakeAccountService::push_requests() const {
    std::lock_guard<std::mutex> g(_mutex);
    return _pushes;
}

int FakeAccountService::pull_requests() const {
    std::lock_guard<std::mutex> g(_mutex);
    return _pulls;
}

std::vector<json> FakeAccountService::pushed_bodies() const {
    std::lock_guard<std::mutex> g(_mutex);
    return _push_bodies;
}

bool FakeAccountService::token_valid(const std::string& token) const {
    std::lock_guard<std::mutex> g(_mutex);
    return _tokens.count(token) > 0;
}

// Moves a key to the end of the log under a fresh number, so a client that already pulled the old
// record gets the new one. Pushing a, b, a gives 1, 2, 3 and leaves b(2), a(3). Appending with a
// growing _seq keeps each log in ascending order, which the cursor in _pull depends on. Records
// without a key count as having the key "" and replace one another.
void FakeAccountService::_append(Account& account, const json& record) {
    const std::string key = record.value("key", "");
    account.log.erase(std::remove_if(account.log.begin(), account.log.end(),
                                     [&key](const Record& r) { return r.value.value("key", "") == key; }),
                      account.log.end());
    account.log.push_back(Record{++_seq, record});
}

// An empty result means not signed in: the header is missing, has another scheme, or names an
// unknown token. Callers answer 401 to it.
std::string FakeAccountService::_user_of(const FakeRequest& req) const {
    const std::string auth = req.header("Authorization");
    const std::string prefix = "Bearer ";
    if (auth.compare(0, prefix.size(), prefix) != 0)
        return std::string();
    const auto it = _tokens.find(auth.substr(prefix.size()));
    return it == _tokens.end() ? std::string() : it->second;
}

FakeResponse FakeAccountService::_sign_in(const FakeRequest& req, bool create) {
    // With exceptions off, a malformed body parses to a discarded value, which is not an object
    // and so ends in the 400 below.
    const json body = json::parse(req.body, nullptr, false);
    std::lock_guard<std::mutex> g(_mutex);
    // The scripted failure comes before the body is looked at, so it hits whichever login or
    // register arrives next, and it is cleared before answering. The code "-" gives a refusal
    // without an error field.
    if (!_fail_code.empty()) {
        const std::string code = _fail_code;
        _fail_code.clear();
        return code == "-" ? _reply({{"ok", false}}) : _reply({{"ok", false}, {"error", code}});
    }
    if (!body.is_object())
        return _reply({{"ok", false}, {"error", "bad_request"}}, 400);
    const std::string email = body.value("email", "");
    const std::string password = body.value("password", "");
    if (email.find('@') == std::string::npos)
        return _reply({{"ok", false}, {"error", "invalid_email"}});
    if (create) {
        if (_accounts.count(email))
            return _reply({{"ok", false}, {"error", "email_taken"}});
        if (password.size() < 8)
            return _reply({{"ok", false}, {"error", "weak_password"}});
        _accounts[email].password = password;
    } else {
        const auto it = _accounts.find(email);
        if (it == _accounts.end() || it->second.password != password)
            return _reply({{"ok", false}, {"error", "invalid_credentials"}}, 401);
    }
    // Each sign-in adds a token and leaves the account's earlier ones valid, as for several
    // devices.
    const std::string token = _random_token();
    _tokens[token] = email;
    return _reply({{"ok", true}, {"token", token}, {"email", email}, {"entitlement", {{"plan", "free"}}}});
}

FakeResponse FakeAccountService::_logout(const FakeRequest& req) {
    std::lock_guard<std::mutex> g(_mutex);
    const std::string auth = req.header("Authorization");
    // 7 is the length of "Bearer ". An unknown or absent token is answered with ok as well.
    if (auth.size() > 7)
        _tokens.erase(auth.substr(7));
    return _reply({{"ok", true}});
}

FakeResponse FakeAccountService::_pull(const FakeRequest& req) {
    std::lock_guard<std::mutex> g(_mutex);
    ++_pulls;
    const std::string user = _user_of(req);
    if (user.empty())
        return _reply({{"ok", false}, {"error", "unauthorized"}}, 401);
    long long since = 0;
    int limit = 500;
    // A missing or unreadable number keeps its default. since is read first, so when it fails
    // limit is not read either and stays 500.
    try {
        since = std::stoll(req.param("since"));
        limit = std::stoi(req.param("limit"));
    } catch (...) {
    }
    // At least 1, so a page can always move forward, and at most what the test set as page limit.
    limit = std::max(1, std::min(limit, _page_limit));
    json items = json::array();
    long long cursor = since;
    bool more = false;
    for (const Record& r : _accounts[user].log) {
        if (r.seq <= since)
            continue;
        // A full page stops only when a further newer record exists, so has_more is exact. With
        // records 1, 2, 3 and limit 2, since 0 gives 1 and 2, cursor 2 and more; since 2 gives 3,
        // cursor 3 and no more. With nothing new the cursor stays at since.
        if (static_cast<int>(items.size()) == limit) {
            more = true;
            break;
        }
        items.push_back(r.value);
        cursor = r.seq;
    }
    if (_endless != EndlessPulls::Off)
        return _reply({{"ok", true},
                       {"items", items},
                       {"cursor", _endless == EndlessPulls::NextCursor ? since + 1 : since},
                       {"has_more", true}});
    return _reply({{"ok", true}, {"items", items}, {"cursor", cursor}, {"has_more", more}});
}

FakeResponse FakeAccountService::_push(const FakeRequest& req) {
    std::lock_guard<std::mutex> g(_mutex);
    ++_pushes;
    const json body = json::parse(req.body, nullptr, false);
    // Counted and kept before any check, so a test also sees the bodies of refused pushes. A
    // malformed one is stored as a discarded value.
    _push_bodies.push_back(body);
    const std::string user = _user_of(req);
    if (user.empty())
        return _reply({{"ok", false}}, 401);
    // Comes after the token check: a push without a valid token gets 401 and does not use up a
    // scripted refusal.
    if (_refuse_times > 0) {
        --_refuse_times;
        return _reply({{"ok", false}}, _refuse_status);
    }
    // The whole push is refused above 500 items, before anything is stored.
    if (!body.is_object() || !body.contains("items") || !body["items"].is_array() || body["items"].size() > 500)
        return _reply({{"ok", false}}, 400);
    Account& account = _accounts[user];
    for (const json& r : body["items"])
        if (r.is_object())
            _append(account, r);
    return _reply({{"ok", true}});
}

}  // namespace orvu::test
