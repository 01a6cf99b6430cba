#pragma once
// A provider panel (Xtream Codes player interface) on 127.0.0.1 for tests,
// benchmarks and the demo panel, built on FakeHttpServer.
//
// Serves, from an in-memory catalogue:
//   GET /player_api.php?username=U&password=P                 sign-in answer
//       {"user_info":{...,"auth":1},"server_info":{...}}; wrong credentials
//       give {"user_info":{"auth":0}} (for every action too)
//   ...&action=get_live_categories | get_vod_categories | get_series_categories
//   ...&action=get_live_streams | get_vod_streams | get_series [&category_id=C]
//       without category_id: the whole kind
//   ...&action=get_vod_info&vod_id=N          {"info":{...},"movie_data":{...}}
//   ...&action=get_series_info&series_id=N    {"seasons":[...],"info":{...},"episodes":{"1":[...]}}
//   ...&action=get_short_epg&stream_id=N[&limit=K]
//       {"epg_listings":[...]} with Base64 `title` and `description`, around now
//   /live|movie|series/<user>/<pass>/<id>.<ext>   stream files (Range honoured)
//   any path added with add_image()
//
// Answers are written the way PHP panels write them ("\/" and \uXXXX escapes)
// unless set_php_escapes(false). Whole-kind answers are serialised once and
// kept, so large catalogues are cheap to serve repeatedly.
//
// Every request is logged by the underlying server (server().requests()).
#include "support/fake_http.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvu::test {

using panel_json = nlohmann::ordered_json;

struct PanelCatalogue {
    panel_json live_categories = panel_json::array();    // {"category_id","category_name","parent_id"}
    panel_json vod_categories = panel_json::array();
    panel_json series_categories = panel_json::array();
    panel_json live_streams = panel_json::array();       // every channel; "category_id" as text
    panel_json vod_streams = panel_json::array();        // every film
    panel_json series = panel_json::array();             // every series
    // Answers given instead of the generated ones, keyed by the id as text.
    std::map<std::string, panel_json> vod_info;
    std::map<std::string, panel_json> series_info;
    std::map<std::string, panel_json> short_epg;         // whole answer for get_short_epg
};

// A realistic catalogue: Turkish and international names with diacritics,
// categories of the three kinds (one adult category per kind), artwork
// addresses (some empty), ratings as text, extensions mkv/mp4/avi, series with
// plots, casts and backdrop lists. The same seed gives the same catalogue.
// Ids: channels 1000+, films 200000+, series 300000+; category ids are text.
PanelCatalogue generate_catalogue(int n_live, int n_vod, int n_series, std::uint32_t seed = 1);

// A small fixed catalogue for unit tests: 2 categories per kind, a handful of
// items each (see fake_panel.cpp: "Spor"/"Haber", "Aksiyon"/"Komedi", "Dram"/"Bilim Kurgu").
PanelCatalogue small_catalogue();

struct PanelFailure {
    int status = 500;              // status to answer with (0: answer normally after |delay_ms|)
    std::string body = "Internal Server Error";
    std::string content_type = "text/html";
    int delay_ms = 0;              // wait before answering
    bool drop = false;             // close the connection without an answer
    int times = -1;                // how many requests it applies to; -1: all
    bool whole_list_only = false;  // only requests without a category_id (the whole-catalogue list)
    // When set, only the requests it accepts (e.g. one series_id); the others
    // are answered as if this rule were not there.
    std::function<bool(const FakeRequest&)> applies_to;
    // Runs on the server's thread before the answer is made: a test may hold
    // the answer back there until its client has reached a state.
    std::function<void()> before_answer;

    static PanelFailure status_code(int status, std::string body = {}) {
        PanelFailure f;
        f.status = status;
        f.body = std::move(body);
        return f;
    }
    static PanelFailure delayed(int ms) {  // slow but normal answer
        PanelFailure f;
        f.status = 0;
        f.delay_ms = ms;
        return f;
    }
    static PanelFailure dropped() {
        PanelFailure f;
        f.drop = true;
        return f;
    }
    static PanelFailure body_text(std::string body, int status = 200, std::string content_type = "text/html") {
        PanelFailure f;
        f.status = status;
        f.body = std::move(body);
        f.content_type = std::move(content_type);
        return f;
    }
};

class FakePanel {
public:
    // |port| 0 takes an ephemeral port (see FakeHttpServer).
    explicit FakePanel(std::string username = "demo", std::string password = "secret", int threads = 8,
                       int port = 0);
    ~FakePanel();
    FakePanel(const FakePanel&) = delete;
    FakePanel& operator=(const FakePanel&) = delete;

    FakeHttpServer& server() { return _server; }
    std::string base_url() const { return _server.base_url(); }  // the panel address
    std::string api_path() const { return "/player_api.php"; }
    const std::string& username() const { return _username; }
    const std::string& password() const { return _password; }

    void set_credentials(std::string username, std::string password);
    void set_catalogue(PanelCatalogue catalogue);
    PanelCatalogue catalogue() const;  // a copy
    // Keys merged into the generated user_info / server_info of the sign-in answer.
    void set_user_info(const panel_json& fields);
    // The account's creation stamp computed anew at every sign-in answer, as
    // "now minus a year" (as some panels send it), instead of a fixed one.
    void set_moving_created_at(bool on);
    void set_server_info(const panel_json& fields);
    void set_php_escapes(bool on);

    // Scripted failure for one action ("" = sign-in without action, "*" = every
    // panel request). A later call for the same action replaces it.
    void fail_action(const std::string& action, PanelFailure failure);
    // The same for the requests of |action| that name a category_id (one
    // category's list); it goes before the action's own rule.
    void fail_category_lists(const std::string& action, PanelFailure failure);
    void clear_failure(const std::string& action);
    void clear_failures();

    // Stream files at /<kind>/<user>/<pass>/<id>.<ext> with the credentials set
    // at the time of the call; kind is "live", "movie" or "series".
    void add_stream(const std::string& kind, const std::string& id, const std::string& ext, std::string bytes,
                    const std::string& content_type = "video/mp4");
    void add_stream_file(const std::string& kind, const std::string& id, const std::string& ext,
                         const std::string& file, const std::string& content_type = "video/mp4");
    static std::string stream_path(const std::string& kind, const std::string& user, const std::string& pass,
                                   const std::string& id, const std::string& ext);
    // Any other file (artwork) at an exact path.
    void add_image(const std::string& path, std::string bytes, const std::string& content_type = "image/png");

    // Requests to player_api.php, optionally only those of one action ("" = sign-in).
    std::vector<FakeRequest> api_requests() const;
    std::vector<FakeRequest> action_requests(const std::string& action) const;
    int action_count(const std::string& action) const { return static_cast<int>(action_requests(action).size()); }

    // Answer texts as served (for tests and benchmarks that want the byte size).
    std::string answer_text(const std::string& action, const std::string& category_id = {});

private:
    FakeResponse handle(const FakeRequest& req);
    FakeResponse answer_ok(const std::string& action, const FakeRequest& req);
    std::string encode(const panel_json& value) const;

    FakeHttpServer _server;
    mutable std::mutex _mutex;
    std::string _username;
    std::string _password;
    PanelCatalogue _catalogue;
    panel_json _user_info_extra = panel_json::object();
    bool _moving_created_at = false;
    panel_json _server_info_extra = panel_json::object();
    bool _php_escapes = true;
    std::map<std::string, PanelFailure> _failures;
    std::map<std::string, std::shared_ptr<const std::string>> _answer_cache;  // action|category -> text
};

// PHP json_encode style: "/" as "\/", non-ASCII as \uXXXX (surrogate pairs above U+FFFF).
std::string php_escape_json(const std::string& json_text);

}  // namespace orvu::test
