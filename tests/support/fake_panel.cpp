/*
 * Answers /player_api.php from an in-memory catalogue, so a test controls both the data and the
 * failures its client meets. A request enters handle, which picks at most one failure rule; unless
 * that rule supplies the whole answer, answer_ok checks the credentials and either takes a list
 * from answer_text's cache of encoded text or builds a detail record. Setters and request handlers
 * share the catalogue, rules, credentials and cache under one non-recursive mutex, so code holding
 * it must not call a method that locks it. Streams and images go to the HTTP server as plain byte
 * routes, outside the rules and the credential check.
 */
#include "support/fake_panel.h"

#include <QByteArray>

#include <ctime>
#include <algorithm>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

namespace orvu::test {

namespace {

std::string b64(const std::string& s) {
    return QByteArray::fromStdString(s).toBase64().toStdString();
}

// Brings an id to text so that records storing 5003 and "5003" both match a request parameter,
// which is text. A missing field arrives here as null and gives an empty string.
std::string id_text(const panel_json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number()) return v.dump();
    return {};
}

// Derives a repeatable file name from a number: each round mixes x again and takes one of 62
// characters from the result. The same x gives the same name on every run. Zero stays zero through
// the mixing, so x = 0 gives a name made of "0" characters only.
std::string hex_hash(std::uint64_t x, int len = 27) {
    static const char* abc = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out;
    for (int i = 0; i < len; ++i) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 29;
        out.push_back(abc[x % 62]);
    }
    return out;
}

// The lists mix Turkish and plain ASCII words, so generated names hold both multi-byte and
// single-byte characters. Adding or removing an entry changes the range pick draws from, and with
// it the catalogue a given seed produces.
const std::vector<std::string> kWordsA = {"Karanlık", "Gece", "Son", "Kayıp", "Büyük", "Sessiz", "Kırmızı", "Gizli",
                                          "Şehir", "Deniz", "Altın", "Yıldız", "Ölümcül", "Çılgın", "İlk", "Dark",
                                          "Lost", "Silent", "Golden", "Final", "Hidden", "Broken", "Wild", "Cold"};
const std::vector<std::string> kWordsB = {"Yolculuk", "Işık", "Oyun", "Savaş", "Aşk", "Sır", "Rüya", "Gölge", "Kalp",
                                          "Görev", "Köprü", "Ada", "Empire", "Storm", "River", "Hunter", "Legacy",
                                          "Signal", "Garden", "Code", "Kingdom", "Mirror", "Ocean", "Fire"};
const std::vector<std::string> kChannels = {"TRT 1", "Show TV", "Kanal D", "ATV", "Star TV", "FOX", "TV8", "NTV",
                                            "CNN Türk", "Habertürk", "beIN Sports", "S Sport", "TRT Spor",
                                            "TRT Çocuk", "Cartoon Network", "Discovery", "National Geographic",
                                            "BBC World", "Euronews", "Sky News", "Eurosport", "DMAX", "TLC",
                                            "Minika Çocuk", "Kral Pop", "Power Türk", "TV100", "Tele1"};
const std::vector<std::string> kLiveCats = {"Ulusal", "Haber", "Spor", "Çocuk", "Belgesel", "Müzik", "Sinema",
                                            "Yerel", "Almanya", "İngiltere", "Fransa", "Azerbaycan", "4K UHD"};
const std::vector<std::string> kVodCats = {"Aksiyon", "Komedi", "Dram", "Korku", "Gerilim", "Bilim Kurgu",
                                           "Animasyon", "Belgesel", "Romantik", "Yerli Filmler", "Aile",
                                           "Suç", "Macera", "Fantastik", "Tarih", "Savaş", "Western", "Müzikal"};
const std::vector<std::string> kSeriesCats = {"Yerli Diziler", "Yabancı Diziler", "Netflix", "Amazon Prime",
                                              "Disney+", "HBO", "Kore Dizileri", "Anime", "Belgesel Dizileri",
                                              "Çocuk Dizileri", "Polisiye", "Tarihi"};
const std::vector<std::string> kPrefixes = {"TR: ", "|TR| ", "TR ", "", "DE: ", "UK: ", "FR: ", "AZ: "};
const std::vector<std::string> kPeople = {"Haluk Bilginer", "Beren Saat", "Kıvanç Tatlıtuğ", "Tom Hanks",
                                          "Meryl Streep", "Nuri Bilge Ceylan", "Çağatay Ulusoy", "Cate Blanchett",
                                          "Şener Şen", "Denzel Washington", "Tuba Büyüküstün", "Brad Pitt"};
const std::vector<std::string> kGenres = {"Dram", "Gerilim", "Komedi", "Aksiyon", "Bilim Kurgu", "Romantik",
                                          "Suç", "Macera", "Korku", "Belgesel"};

// The list must not be empty: size() - 1 would wrap round to the largest size_t and the index
// would run out of bounds. A call advances rng, so adding one in a generator changes the values
// drawn after it.
template <class R>
const std::string& pick(const std::vector<std::string>& v, R& rng) {
    return v[std::uniform_int_distribution<size_t>(0, v.size() - 1)(rng)];
}

// Builds |count| categories with consecutive ids from |first_id|, stored as strings. Names repeat
// once the list runs out, with a round number added: with 13 names, i = 13 gives the first name
// followed by " 2".
panel_json make_categories(const std::vector<std::string>& names, int count, int first_id, const std::string& adult) {
    panel_json out = panel_json::array();
    for (int i = 0; i < count; ++i) {
        std::string name = names[static_cast<size_t>(i) % names.size()];
        if (i >= static_cast<int>(names.size())) name += " " + std::to_string(i / names.size() + 1);
        // The last category takes the adult name when there are at least three. generate_catalogue
        // asks for three or more each time and relies on back() being this one when it sets
        // is_adult.
        if (i == count - 1 && count > 2) name = adult;
        out.push_back({{"category_id", std::to_string(first_id + i)}, {"category_name", name}, {"parent_id", 0}});
    }
    return out;
}

std::string plot_text(std::mt19937& rng, int sentences) {
    std::string out;
    for (int i = 0; i < sentences; ++i) {
        if (i) out += ' ';
        out += pick(kWordsA, rng) + " bir " + pick(kWordsB, rng) + " hikâyesi; " + pick(kPeople, rng) +
               " bu kez " + pick(kWordsA, rng) + " bir sırrın peşinde.";
    }
    return out;
}

}  // namespace

std::string php_escape_json(const std::string& in) {
    std::string out;
    out.reserve(in.size() + in.size() / 8);
    static const char* hex = "0123456789abcdef";
    auto u = [&](unsigned cp) {
        out += "\\u";
        out.push_back(hex[(cp >> 12) & 15]);
        out.push_back(hex[(cp >> 8) & 15]);
        out.push_back(hex[(cp >> 4) & 15]);
        out.push_back(hex[cp & 15]);
    };
    for (size_t i = 0; i < in.size();) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == '/') {
            out += "\\/";
            ++i;
        } else if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
        } else {
            unsigned cp = 0;
            int n = 0;
            if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 1; }
            else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 2; }
            else { cp = c & 0x07; n = 3; }
            for (int k = 1; k <= n && i + k < in.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(in[i + k]) & 0x3F);
            i += static_cast<size_t>(n) + 1;
            if (cp >= 0x10000) {
                cp -= 0x10000;
                u(0xD800 + (cp >> 10));
                u(0xDC00 + (cp & 0x3FF));
            } else {
                u(cp);
            }
        }
    }
    return out;
}

// One generator feeds all three lists in turn, so the same counts and seed repeat the catalogue
// within one build, while another n_live also changes the films and series that follow. How the
// distributions map the generator's output is left to the standard library, so tests should not
// expect particular names from a seed.
PanelCatalogue generate_catalogue(int n_live, int n_vod, int n_series, std::uint32_t seed) {
    std::mt19937 rng(seed);
    PanelCatalogue c;
    // Category counts grow with the lists but stay within limits: 10000 channels give 10000 / 400
    // + 3 = 28, and the cap of 60 is reached at 22800. With first ids 1, 100 and 500 and caps of
    // 60, 80 and 50, the three id ranges cannot overlap.
    const int live_cats = std::max(3, std::min(60, n_live / 400 + 3));
    const int vod_cats = std::max(3, std::min(80, n_vod / 250 + 3));
    const int series_cats = std::max(3, std::min(50, n_series / 400 + 3));
    c.live_categories = make_categories(kLiveCats, live_cats, 1, "Yetişkin +18");
    c.vod_categories = make_categories(kVodCats, vod_cats, 100, "XXX Adult");
    c.series_categories = make_categories(kSeriesCats, series_cats, 500, "Adult 18+");
    std::uniform_int_distribution<int> year(1965, 2025);
    std::uniform_int_distribution<int> rating10(0, 95);
    std::uniform_int_distribution<long long> added(1500000000LL, 1765000000LL);
    // Picks a category id from the list itself, so every generated record points to a category
    // that exists.
    auto cat_of = [&](const panel_json& cats) {
        return cats[std::uniform_int_distribution<size_t>(0, cats.size() - 1)(rng)]["category_id"].get<std::string>();
    };

    c.live_streams = panel_json::array();
    for (int i = 0; i < n_live; ++i) {
        const std::string cat = cat_of(c.live_categories);
        const std::string base = pick(kChannels, rng);
        // Three of the four values add a quality suffix and the fourth adds none. Each seventh
        // channel is also marked as a spare: i = 7 gets " (Yedek 3)", from 7 % 5 + 1.
        const int quality = std::uniform_int_distribution<int>(0, 3)(rng);
        const std::string name = pick(kPrefixes, rng) + base + (quality == 0 ? " HD" : quality == 1 ? " FHD" : quality == 2 ? " 4K" : "") +
                                 (i % 7 == 0 ? " (Yedek " + std::to_string(i % 5 + 1) + ")" : "");
        const std::string slug = hex_hash(static_cast<std::uint64_t>(i) * 31 + seed, 10);
        panel_json r;
        r["num"] = i + 1;
        r["name"] = name;
        r["stream_type"] = "live";
        r["stream_id"] = 1000 + i;
        // Every ninth channel has no icon and every fourth a null EPG id, so a client meets both
        // an empty string and a null among normal values.
        r["stream_icon"] = (i % 9 == 0) ? "" : "http://logos.example.net/picons/" + slug + ".png";
        r["epg_channel_id"] = (i % 4 == 0) ? panel_json(nullptr) : panel_json(slug + ".tr");
        r["added"] = std::to_string(added(rng));
        // The last category is the adult one, as make_categories arranged. The flag is a string
        // here but a number for films, so a client has to read both forms.
        r["is_adult"] = cat == c.live_categories.back()["category_id"] ? "1" : "0";
        r["category_id"] = cat;
        r["category_ids"] = panel_json::array({std::stoi(cat)});
        r["custom_sid"] = "";
        // Every fifth channel has an archive; the duration further down uses the same test, so the
        // two fields agree.
        r["tv_archive"] = i % 5 == 0 ? 1 : 0;
        r["direct_source"] = "";
        r["tv_archive_duration"] = i % 5 == 0 ? 3 : 0;
        c.live_streams.push_back(std::move(r));
    }

    static const std::vector<std::string> exts = {"mkv", "mp4", "mp4", "mkv", "avi", "mp4"};
    c.vod_streams = panel_json::array();
    for (int i = 0; i < n_vod; ++i) {
        const std::string cat = cat_of(c.vod_categories);
        const int y = year(rng);
        const std::string title = pick(kWordsA, rng) + " " + pick(kWordsB, rng) + (i % 3 == 0 ? " " + std::to_string(i % 4 + 2) : "");
        const int r10 = rating10(rng);
        panel_json r;
        r["num"] = i + 1;
        r["name"] = (i % 6 == 0 ? "TR: " : "") + title + " (" + std::to_string(y) + ")";
        r["title"] = title;
        r["year"] = std::to_string(y);
        r["stream_type"] = "movie";
        r["stream_id"] = 200000 + i;
        r["stream_icon"] = (i % 11 == 0) ? "" : "https://image.tmdb.org/t/p/w600_and_h900_bestv2/" + hex_hash(i * 7ULL + seed) + ".jpg";
        // r10 is the rating in tenths: 87 gives "8.7" here and 87 / 20.0 = 4.35 on the five-point
        // scale. Below 5 the text is left empty, while rating_5based keeps its number, so a client
        // sees films with no rating text.
        r["rating"] = r10 < 5 ? "" : std::to_string(r10 / 10) + "." + std::to_string(r10 % 10);
        r["rating_5based"] = r10 / 20.0;
        r["tmdb"] = std::to_string(10000 + i * 3);
        r["trailer"] = "";
        r["added"] = std::to_string(added(rng));
        r["is_adult"] = cat == c.vod_categories.back()["category_id"] ? 1 : 0;
        r["category_id"] = cat;
        r["category_ids"] = panel_json::array({std::stoi(cat)});
        r["container_extension"] = exts[static_cast<size_t>(i) % exts.size()];
        r["custom_sid"] = nullptr;
        r["direct_source"] = "";
        c.vod_streams.push_back(std::move(r));
    }

    c.series = panel_json::array();
    for (int i = 0; i < n_series; ++i) {
        const std::string cat = cat_of(c.series_categories);
        const int y = year(rng);
        const std::string title = pick(kWordsA, rng) + " " + pick(kWordsB, rng);
        const int r10 = rating10(rng);
        panel_json r;
        r["num"] = i + 1;
        r["name"] = title + (i % 4 == 0 ? " (" + std::to_string(y) + ")" : "");
        r["title"] = title;
        r["year"] = std::to_string(y);
        r["stream_type"] = "series";
        r["series_id"] = 300000 + i;
        r["cover"] = (i % 13 == 0) ? "" : "https://image.tmdb.org/t/p/w600_and_h900_bestv2/" + hex_hash(i * 11ULL + seed) + ".jpg";
        r["plot"] = plot_text(rng, 2);
        r["cast"] = pick(kPeople, rng) + ", " + pick(kPeople, rng) + ", " + pick(kPeople, rng);
        r["director"] = pick(kPeople, rng);
        r["genre"] = pick(kGenres, rng) + " / " + pick(kGenres, rng);
        // Both parts have two digits for any i: the month runs from 01 to 09 and the day from 10
        // to 18. For i = 4 the date ends in "-05-14".
        r["release_date"] = std::to_string(y) + "-0" + std::to_string(i % 9 + 1) + "-1" + std::to_string(i % 9);
        // The date is given under both spellings of the key, with the same value.
        r["releaseDate"] = r["release_date"];
        r["last_modified"] = std::to_string(added(rng));
        // An unrated series says "0", where an unrated film has an empty string.
        r["rating"] = r10 < 5 ? "0" : std::to_string(r10 / 10) + "." + std::to_string(r10 % 10);
        r["rating_5based"] = r10 / 20.0;
        r["backdrop_path"] = panel_json::array({"https://image.tmdb.org/t/p/w1280/" + hex_hash(i * 13ULL + seed) + ".jpg"});
        r["youtube_trailer"] = "";
        r["tmdb"] = std::to_string(50000 + i);
        r["episode_run_time"] = std::to_string(20 + i % 40);
        r["category_id"] = cat;
        r["category_ids"] = panel_json::array({std::stoi(cat)});
        c.series.push_back(std::move(r));
    }
    return c;
}

// A small catalogue with ids fixed by hand, for tests that name exact records. Its irregular
// values are part of the data: film "5003" has its id as a string and an empty extension, channel
// 102 a null EPG id, and the films carry no year or title, so get_vod_info falls back to its
// defaults for them.
PanelCatalogue small_catalogue() {
    PanelCatalogue c;
    c.live_categories = panel_json::parse(R"J([{"category_id":"1","category_name":"Spor","parent_id":0},
        {"category_id":"2","category_name":"Haber","parent_id":0}])J");
    c.vod_categories = panel_json::parse(R"J([{"category_id":"12","category_name":"Aksiyon","parent_id":0},
        {"category_id":"7","category_name":"Komedi","parent_id":0}])J");
    c.series_categories = panel_json::parse(R"J([{"category_id":"30","category_name":"Dram","parent_id":0},
        {"category_id":"31","category_name":"Bilim Kurgu","parent_id":0}])J");
    c.live_streams = panel_json::parse(R"J([
        {"num":1,"name":"TRT Spor HD","stream_type":"live","stream_id":101,"stream_icon":"http://logos.example.net/trtspor.png","epg_channel_id":"trtspor.tr","category_id":"1"},
        {"num":2,"name":"beIN Sports 1","stream_type":"live","stream_id":102,"stream_icon":"","epg_channel_id":null,"category_id":"1"},
        {"num":3,"name":"NTV","stream_type":"live","stream_id":201,"stream_icon":"http://logos.example.net/ntv.png","epg_channel_id":"ntv.tr","category_id":"2"}])J");
    c.vod_streams = panel_json::parse(R"J([
        {"num":1,"name":"Kara Şövalye (2008)","stream_type":"movie","stream_id":5001,"stream_icon":"https://image.tmdb.org/t/p/w600_and_h900_bestv2/a.jpg","rating":"8.5","rating_5based":4.25,"added":"1700000000","category_id":"12","container_extension":"mkv"},
        {"num":2,"name":"Hızlı Takip","stream_type":"movie","stream_id":5002,"stream_icon":"","rating":"6.1","added":"1700000100","category_id":"12","container_extension":"mp4"},
        {"num":3,"name":"Güldür Beni","stream_type":"movie","stream_id":"5003","stream_icon":"","rating":"","added":"1700000200","category_id":"7","container_extension":""}])J");
    c.series = panel_json::parse(R"J([
        {"num":1,"name":"Uzak Şehir","series_id":7001,"cover":"https://image.tmdb.org/t/p/w600_and_h900_bestv2/s1.jpg","plot":"Bir aile dramı.","rating":"7.9","last_modified":"1700000300","backdrop_path":["https://image.tmdb.org/t/p/w1280/b1.jpg"],"category_id":"30"},
        {"num":2,"name":"Yıldız Gemisi","series_id":7002,"cover":"","plot":"Uzayda.","rating":"8.2","last_modified":"1700000400","backdrop_path":[],"category_id":"31"}])J");
    return c;
}

// The route's handler keeps a bare pointer to this object, which must therefore stay at its
// address while the server runs.
FakePanel::FakePanel(std::string username, std::string password, int threads, int port)
    : _server(threads, port), _username(std::move(username)), _password(std::move(password)) {
    _server.route("/player_api.php", [this](const FakeRequest& req) { return handle(req); });
}

// Stops the server before the members are destroyed, because a request still being answered uses
// them through the handler's pointer.
FakePanel::~FakePanel() { _server.stop(); }

// Affects the API check from the next request on. Streams added earlier stay at paths built from
// the old name and password, so set the credentials before add_stream. The cached lists hold no
// credentials and can stay.
void FakePanel::set_credentials(std::string username, std::string password) {
    std::lock_guard<std::mutex> g(_mutex);
    _username = std::move(username);
    _password = std::move(password);
}

// The cache is emptied under the same lock as the change. answer_text holds that lock from lookup
// to store, so it cannot put back a list made from the old catalogue.
void FakePanel::set_catalogue(PanelCatalogue catalogue) {
    std::lock_guard<std::mutex> g(_mutex);
    _catalogue = std::move(catalogue);
    _answer_cache.clear();
}

PanelCatalogue FakePanel::catalogue() const {
    std::lock_guard<std::mutex> g(_mutex);
    return _catalogue;
}

// Merges into the fields of earlier calls: a key stays set until another call gives it a new
// value. |fields| must be a JSON object, as key() throws for arrays and plain values; null changes
// nothing.
void FakePanel::set_user_info(const panel_json& fields) {
    std::lock_guard<std::mutex> g(_mutex);
    for (auto it = fields.begin(); it != fields.end(); ++it) _user_info_extra[it.key()] = it.value();
}

void FakePanel::set_moving_created_at(bool on) {
    std::lock_guard<std::mutex> g(_mutex);
    _moving_created_at = on;
}

void FakePanel::set_server_info(const panel_json& fields) {
    std::lock_guard<std::mutex> g(_mutex);
    for (auto it = fields.begin(); it != fields.end(); ++it) _server_info_extra[it.key()] = it.value();
}

// The cache holds text that is already escaped or not, so it has to be emptied when the setting
// changes.
void FakePanel::set_php_escapes(bool on) {
    std::lock_guard<std::mutex> g(_mutex);
    _php_escapes = on;
    _answer_cache.clear();
}

// Sets the rule for one action, replacing an earlier one along with what was left of its count.
// "*" covers requests that no more specific rule takes, sign-in included; an empty action names
// the sign-in alone.
void FakePanel::fail_action(const std::string& action, PanelFailure failure) {
    std::lock_guard<std::mutex> g(_mutex);
    _failures[action] = std::move(failure);
}

namespace {
// The key of an action's rule for its category lists.
std::string category_lists_key(const std::string& action) { return action + "?category_id"; }
}  // namespace

// Takes no lock here, since fail_action locks the same mutex. A rule with whole_list_only set has
// no effect under this key, because handle looks the key up only for requests with a category_id
// and skips such rules for them.
void FakePanel::fail_category_lists(const std::string& action, PanelFailure failure) {
    fail_action(category_lists_key(action), std::move(failure));
}

// Removes only the rule stored under this exact key. One set by fail_category_lists for the same
// action stays until clear_failures.
void FakePanel::clear_failure(const std::string& action) {
    std::lock_guard<std::mutex> g(_mutex);
    _failures.erase(action);
}

void FakePanel::clear_failures() {
    std::lock_guard<std::mutex> g(_mutex);
    _failures.clear();
}

// For example "movie", "u", "p", "5001" and "mkv" give /movie/u/p/5001.mkv. The parts are joined
// as they are, without URL encoding, and an empty extension still leaves the dot.
std::string FakePanel::stream_path(const std::string& kind, const std::string& user, const std::string& pass,
                                   const std::string& id, const std::string& ext) {
    return "/" + kind + "/" + user + "/" + pass + "/" + id + "." + ext;
}

// The path is fixed with the credentials of this moment, copied under the lock. The lock is
// released before the server is called.
void FakePanel::add_stream(const std::string& kind, const std::string& id, const std::string& ext, std::string bytes,
                           const std::string& content_type) {
    std::string user, pass;
    {
        std::lock_guard<std::mutex> g(_mutex);
        user = _username;
        pass = _password;
    }
    _server.serve_bytes(stream_path(kind, user, pass, id, ext), std::move(bytes), content_type);
}

// Reads the whole file into memory now, so later changes to it are not served. A file that cannot
// be opened gives an empty stream rather than an error.
void FakePanel::add_stream_file(const std::string& kind, const std::string& id, const std::string& ext,
                                const std::string& file, const std::string& content_type) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    add_stream(kind, id, ext, ss.str(), content_type);
}

void FakePanel::add_image(const std::string& path, std::string bytes, const std::string& content_type) {
    _server.serve_bytes(path, std::move(bytes), content_type);
}

std::vector<FakeRequest> FakePanel::api_requests() const { return _server.requests_for("/player_api.php"); }

std::vector<FakeRequest> FakePanel::action_requests(const std::string& action) const {
    std::vector<FakeRequest> out;
    for (auto& r : api_requests())
        if (r.param("action") == action) out.push_back(r);
    return out;
}

// Invalid UTF-8 is replaced instead of making dump() throw, which also gives php_escape_json the
// valid text it needs. This must not lock _mutex: answer_text and the detail answers call it while
// holding the lock.
std::string FakePanel::encode(const panel_json& value) const {
    std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return _php_escapes ? php_escape_json(text) : text;
}

// Looks for a failure rule first, then answers. A rule with a status replaces the answer, even for
// wrong credentials; one with status 0 keeps the real answer and only adds its delay or drop.
FakeResponse FakePanel::handle(const FakeRequest& req) {
    const std::string action = req.param("action");
    std::optional<PanelFailure> failure;
    {
        std::lock_guard<std::mutex> g(_mutex);
        const bool one_category = req.has_param("category_id");
        std::vector<std::string> keys;
        // The most specific key comes first: the action's category lists, then the action, then
        // "*". A rule that does not apply to this request is passed over and the next key is
        // tried, and the first that applies ends the search.
        if (one_category) keys.push_back(category_lists_key(action));
        keys.push_back(action);
        keys.push_back("*");
        for (const std::string& key : keys) {
            auto it = _failures.find(key);
            if (it == _failures.end()) continue;
            if (it->second.whole_list_only && one_category) continue;
            // applies_to runs with the lock held, so it must not call panel methods that lock,
            // such as fail_action or set_catalogue.
            if (it->second.applies_to && !it->second.applies_to(req)) continue;
            // The rule is copied before it is counted down, because the next line may erase it.
            // With times = 2 it serves two requests and is gone at the second; with times = 0 it
            // stays until cleared.
            failure = it->second;
            if (it->second.times > 0 && --it->second.times == 0) _failures.erase(it);
            break;
        }
    }
    // Runs after the lock is released, so the callback may change the panel. A new catalogue set
    // here is already used by the answer to this same request.
    if (failure && failure->before_answer) failure->before_answer();
    if (failure && failure->status != 0) {
        FakeResponse r{failure->status, failure->body};
        r.content_type = failure->content_type;
        r.delay_ms = failure->delay_ms;
        r.drop = failure->drop;
        return r;
    }
    FakeResponse r = answer_ok(action, req);
    if (failure) {
        r.delay_ms = failure->delay_ms;
        r.drop = failure->drop;
    }
    return r;
}

// Returns the encoded list for an action, whole or for one category, and an empty string for an
// action that is not a list. The lock is held while encoding, so requests arriving together for a
// large list wait and then share one result instead of each building it.
std::string FakePanel::answer_text(const std::string& action, const std::string& category_id) {
    // The category is part of the key: "get_vod_streams|12" and the whole list "get_vod_streams|"
    // are cached apart.
    const std::string key = action + "|" + category_id;
    std::lock_guard<std::mutex> g(_mutex);
    auto it = _answer_cache.find(key);
    if (it != _answer_cache.end()) return *it->second;
    const panel_json* all = nullptr;
    if (action == "get_live_categories") all = &_catalogue.live_categories;
    else if (action == "get_vod_categories") all = &_catalogue.vod_categories;
    else if (action == "get_series_categories") all = &_catalogue.series_categories;
    else if (action == "get_live_streams") all = &_catalogue.live_streams;
    else if (action == "get_vod_streams") all = &_catalogue.vod_streams;
    else if (action == "get_series") all = &_catalogue.series;
    if (!all) return {};
    std::string text;
    // Category lists ignore category_id and are sent whole. For stream lists a category without
    // records gives "[]".
    if (category_id.empty() || action.find("categories") != std::string::npos) {
        text = encode(*all);
    } else {
        panel_json sub = panel_json::array();
        for (const auto& rec : *all)
            if (rec.is_object() && id_text(rec.value("category_id", panel_json())) == category_id) sub.push_back(rec);
        text = encode(sub);
    }
    auto shared = std::make_shared<const std::string>(std::move(text));
    _answer_cache[key] = shared;
    return *shared;
}

FakeResponse FakePanel::answer_ok(const std::string& action, const FakeRequest& req) {
    // Only the copy is made under the lock, because answer_text, called further down, locks the
    // mutex itself.
    std::string user, pass;
    {
        std::lock_guard<std::mutex> g(_mutex);
        user = _username;
        pass = _password;
    }
    const bool authed = req.param("username") == user && req.param("password") == pass;
    // Wrong credentials get status 200 with auth 0, whatever the action, so a client must read the
    // body to notice the refusal.
    if (!authed) return FakeResponse::json(R"({"user_info":{"auth":0}})");

    // No action means sign-in. The expiry is counted from the current time, so the account has 180
    // days left whenever the test runs, unless set_user_info says otherwise.
    if (action.empty()) {
        const long long now = static_cast<long long>(std::time(nullptr));
        panel_json ui = {{"username", user},
                         {"password", pass},
                         {"message", "Hoş geldiniz"},
                         {"auth", 1},
                         {"status", "Active"},
                         {"exp_date", std::to_string(now + 86400LL * 180)},
                         {"is_trial", "0"},
                         {"active_cons", "0"},
                         {"created_at", "1700000000"},  // the account's own stamp: the same at every sign-in
                         {"max_connections", "2"},
                         {"allowed_output_formats", panel_json::array({"m3u8", "ts"})}};
        panel_json si = {{"url", "127.0.0.1"},
                         {"port", std::to_string(_server.port())},
                         {"https_port", ""},
                         {"server_protocol", "http"},
                         {"rtmp_port", ""},
                         {"timezone", "Europe/Istanbul"},
                         {"timestamp_now", now},
                         {"time_now", "2026-01-01 00:00:00"}};
        {
            // The test's own fields are applied last and so win over the defaults, and over the
            // moving created_at as well. That stamp is one year before now and changes as the
            // clock moves between sign-ins.
            std::lock_guard<std::mutex> g(_mutex);
            if (_moving_created_at) ui["created_at"] = std::to_string(now - 365LL * 86400);
            for (auto it = _user_info_extra.begin(); it != _user_info_extra.end(); ++it) ui[it.key()] = it.value();
            for (auto it = _server_info_extra.begin(); it != _server_info_extra.end(); ++it) si[it.key()] = it.value();
        }
        return FakeResponse::json(encode(panel_json{{"user_info", ui}, {"server_info", si}}));
    }

    // These lists must be answered before the lock below is taken: answer_text locks the same
    // mutex, and a thread cannot lock it twice.
    if (action == "get_live_categories" || action == "get_vod_categories" || action == "get_series_categories" ||
        action == "get_live_streams" || action == "get_vod_streams" || action == "get_series") {
        return FakeResponse::json(answer_text(action, req.param("category_id")));
    }

    std::lock_guard<std::mutex> g(_mutex);
    if (action == "get_vod_info") {
        const std::string id = req.param("vod_id");
        // A prepared answer wins over the built one, and works even for an id that is not in the
        // film list.
        auto over = _catalogue.vod_info.find(id);
        if (over != _catalogue.vod_info.end()) return FakeResponse::json(encode(over->second));
        for (const auto& rec : _catalogue.vod_streams) {
            if (id_text(rec.value("stream_id", panel_json())) != id) continue;
            // The defaults of value() cover only missing keys; a field that is present with
            // another type, such as a null or numeric rating, makes it throw. Custom catalogues
            // must therefore keep these fields as strings. Film 5001 of the small catalogue has no
            // year, so its release date is "2020-05-01".
            panel_json info = {{"movie_image", rec.value("stream_icon", "")},
                               {"cover_big", rec.value("stream_icon", "")},
                               {"tmdb_id", rec.value("tmdb", "")},
                               {"backdrop_path", panel_json::array({"https://image.tmdb.org/t/p/w1280/bd" + id + ".jpg"})},
                               {"youtube_trailer", ""},
                               {"genre", "Aksiyon, Gerilim"},
                               {"plot", "Bir adam, bir şehir ve bitmeyen bir gece."},
                               {"cast", "Haluk Bilginer, Beren Saat, Tom Hanks"},
                               {"rating", rec.value("rating", "")},
                               {"director", "Nuri Bilge Ceylan"},
                               {"releasedate", rec.value("year", "2020") + "-05-01"},
                               {"duration_secs", 6420},
                               {"duration", "01:47:00"},
                               {"name", rec.value("name", "")},
                               {"o_name", rec.value("title", rec.value("name", ""))},
                               {"age", "13+"},
                               {"country", "Türkiye"}};
            // The id is copied in its stored type, so a film listed with a string id has a string
            // here too. An empty extension also stays empty, as "mp4" is used only when the key is
            // absent.
            panel_json data = {{"stream_id", rec["stream_id"]},
                               {"name", rec.value("name", "")},
                               {"added", rec.value("added", "")},
                               {"category_id", rec.value("category_id", "")},
                               {"container_extension", rec.value("container_extension", "mp4")},
                               {"custom_sid", ""},
                               {"direct_source", ""}};
            return FakeResponse::json(encode(panel_json{{"info", info}, {"movie_data", data}}));
        }
        // An unknown id gets an empty array where a known one gets an object, still with status
        // 200.
        return FakeResponse::json("[]");
    }
    if (action == "get_series_info") {
        const std::string id = req.param("series_id");
        auto over = _catalogue.series_info.find(id);
        if (over != _catalogue.series_info.end()) return FakeResponse::json(encode(over->second));
        for (size_t idx = 0; idx < _catalogue.series.size(); ++idx) {
            const auto& rec = _catalogue.series[idx];
            if (id_text(rec.value("series_id", panel_json())) != id) continue;
            const long long sid = std::atoll(id.c_str());
            // Sizes follow from the id, so the same series looks the same at each request: one to
            // three seasons of three to eight episodes. Series 7001 gives 7001 % 3 + 1 = 3
            // seasons, with 3, 4 and 5 episodes.
            const int seasons = static_cast<int>(sid % 3) + 1;
            panel_json season_list = panel_json::array();
            panel_json episodes = panel_json::object();
            for (int s = 1; s <= seasons; ++s) {
                const int count = 3 + static_cast<int>((sid + s) % 6);
                season_list.push_back({{"air_date", "2020-0" + std::to_string(s) + "-01"},
                                       {"episode_count", count},
                                       {"id", sid * 10 + s},
                                       {"name", "Sezon " + std::to_string(s)},
                                       {"overview", ""},
                                       {"season_number", s},
                                       {"cover", rec.value("cover", "")},
                                       {"cover_big", rec.value("cover", "")}});
                panel_json eps = panel_json::array();
                for (int e = 1; e <= count; ++e) {
                    char label[32];
                    std::snprintf(label, sizeof label, "S%02dE%02d", s, e);
                    // Built from the series' position in the list, not its id: the first series,
                    // season 2, episode 3 is 1000203. Season and episode add at most 308, below
                    // the step of 1000, so ids do not collide between series, but reordering the
                    // list changes them.
                    const long long eid = 1000000 + static_cast<long long>(idx) * 1000 + s * 100 + e;
                    eps.push_back({{"id", std::to_string(eid)},
                                   {"episode_num", e},
                                   {"title", rec.value("name", "") + " - " + label + " - Bölüm " + std::to_string(e)},
                                   {"container_extension", e % 2 ? "mkv" : "mp4"},
                                   {"info",
                                    {{"movie_image", "https://image.tmdb.org/t/p/w300/ep" + std::to_string(eid) + ".jpg"},
                                     {"plot", "Bölüm " + std::to_string(e) + " özeti."},
                                     {"duration_secs", 2400 + e * 60},
                                     {"duration", "00:4" + std::to_string(e % 10) + ":00"},
                                     {"rating", 7.5},
                                     {"season", s},
                                     {"releasedate", "2020-01-0" + std::to_string(e % 9 + 1)}}},
                                   {"custom_sid", ""},
                                   {"added", "1700000000"},
                                   {"season", s},
                                   {"direct_source", ""}});
                }
                // Episodes are grouped in an object under the season number as text, "1", "2" and
                // so on, not in an array.
                episodes[std::to_string(s)] = eps;
            }
            // The list record serves as the info block without its id and number, so the client
            // has to keep the id it asked with.
            panel_json info = rec;
            info.erase("series_id");
            info.erase("num");
            return FakeResponse::json(
                encode(panel_json{{"seasons", season_list}, {"info", info}, {"episodes", episodes}}));
        }
        return FakeResponse::json("[]");
    }
    if (action == "get_short_epg") {
        const std::string id = req.param("stream_id");
        auto over = _catalogue.short_epg.find(id);
        if (over != _catalogue.short_epg.end()) return FakeResponse::json(encode(over->second));
        // Four programmes when no limit is given. A negative or non-numeric limit becomes 0 and
        // gives an empty list. A prepared guide, returned above, ignores the limit.
        const int limit = req.has_param("limit") ? std::max(0, std::atoi(req.param("limit").c_str())) : 4;
        const long long now = static_cast<long long>(std::time(nullptr));
        const long long slot = 1800;
        // Rounds down to the half hour, so the first programme is the one on air. At 1700000100
        // the remainder is 900 and the guide starts at 1699999200.
        long long start = now - now % slot;
        panel_json list = panel_json::array();
        static const std::vector<std::string> shows = {"Ana Haber", "Maç Önü", "Belgesel Kuşağı", "Çizgi Film Saati",
                                                       "Gece Sineması", "Spor Bülteni", "Hava Durumu"};
        for (int i = 0; i < limit; ++i) {
            const long long s = start + i * slot, e = s + slot;
            auto fmt = [](long long t) {
                std::time_t tt = static_cast<std::time_t>(t);
                std::tm tm{};
                // The start and end texts are in UTC, whatever the machine's time zone, and name
                // the same moments as the two timestamps.
                gmtime_r(&tt, &tm);
                char buf[32];
                std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
                return std::string(buf);
            };
            // The channel id shifts the starting point, so neighbouring channels show different
            // programmes: 101 % 7 = 3 starts at the fourth title, and the next slots go on from
            // there. The id is not checked against the catalogue, so an unknown channel gets a
            // guide too.
            const std::string title = shows[static_cast<size_t>(std::atoll(id.c_str()) + i) % shows.size()];
            list.push_back({{"id", std::to_string(90000 + i)},
                            {"epg_id", id},
                            {"title", b64(title)},
                            {"lang", "tr"},
                            {"start", fmt(s)},
                            {"end", fmt(e)},
                            {"description", b64(title + " açıklaması")},
                            {"channel_id", id + ".tr"},
                            {"start_timestamp", std::to_string(s)},
                            {"stop_timestamp", std::to_string(e)}});
        }
        return FakeResponse::json(encode(panel_json{{"epg_listings", list}}));
    }
    // An action not handled above gets an empty list with status 200, not an error.
    return FakeResponse::json("[]");
}

}  // namespace orvu::test
