#pragma once
// A loopback stand-in for the maker's account service: /api/login, register,
// logout, sync_pull and sync_push over real HTTP. Accounts live in memory;
// each keeps one change log in which a key's newest record replaces its older
// ones, and the cursor is the sequence number of the last record handed out.
#include "support/fake_http.h"

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace orvu::test {

class FakeAccountService {
public:
    FakeAccountService();

    std::string api_base() const { return _http.base_url() + "/api"; }
    FakeHttpServer& http() { return _http; }

    // An account that can sign in.
    void add_user(const std::string& email, const std::string& password);
    // The next login/register answers {"ok": false, "error": code} (once).
    void fail_next_sign_in(const std::string& code);
    // Records stored for |email| as if another device had pushed them.
    void seed(const std::string& email, const nlohmann::json& records);
    // Push answers with this status while > 0 times remain.
    void refuse_pushes(int status, int times);
    // A broken or hostile service: every pull says more pages follow, with the
    // cursor the client sent (SameCursor) or one past it (NextCursor).
    enum class EndlessPulls { Off, SameCursor, NextCursor };
    void set_endless_pulls(EndlessPulls mode) { std::lock_guard<std::mutex> g(_mutex); _endless = mode; }
    // Pages handed out at most this many records (the client asks for 500).
    void set_page_limit(int limit) { std::lock_guard<std::mutex> g(_mutex); _page_limit = limit; }

    // What was pushed for |email| (newest record of each key, in log order).
    nlohmann::json records(const std::string& email) const;
    int push_requests() const;
    int pull_requests() const;
    std::vector<nlohmann::json> pushed_bodies() const;  // every accepted or refused push body
    bool token_valid(const std::string& token) const;

private:
    struct Record {
        long long seq;
        nlohmann::json value;
    };
    struct Account {
        std::string password;
        std::vector<Record> log;
    };

    FakeResponse _sign_in(const FakeRequest& req, bool create);
    FakeResponse _logout(const FakeRequest& req);
    FakeResponse _pull(const FakeRequest& req);
    FakeResponse _push(const FakeRequest& req);
    std::string _user_of(const FakeRequest& req) const;
    void _append(Account& account, const nlohmann::json& record);

    mutable std::mutex _mutex;
    std::map<std::string, Account> _accounts;
    std::map<std::string, std::string> _tokens;  // token -> e-mail
    std::string _fail_code;
    int _refuse_status = 0;
    int _refuse_times = 0;
    int _page_limit = 500;
    EndlessPulls _endless = EndlessPulls::Off;
    int _pushes = 0;
    int _pulls = 0;
    long long _seq = 0;
    std::vector<nlohmann::json> _push_bodies;
    FakeHttpServer _http;  // last: stopped first, before the state it serves
};

}  // namespace orvu::test
