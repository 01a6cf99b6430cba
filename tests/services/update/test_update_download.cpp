// The package download: names, share links, https only (redirects and the
// confirmation form included), cookies, progress, failures and cancel,
// against loopback https peers with their own certificate.
#include "services/update/applier/update_package.h"
#include "services/update/update_download.h"
#include "support/fake_http.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace orvu;
using orvu::test::FakeHttpServer;
using orvu::test::FakeRequest;
using orvu::test::FakeResponse;

// The reader gives the last part of the sent name, whatever folders come before it:
// "../../etc/passwd" becomes "passwd", and backslashes separate folders too. The parameter name is
// found in any case, and the extended form loses its charset prefix but keeps %20 undecoded. A
// name that is just ".." or ends in a slash leaves nothing, and the empty result tells the caller
// to choose a name itself.
TEST(UpdateDownloadNames, ContentDisposition) {
    struct Row { const char* header; const char* name; };
    const Row rows[] = {
        {"attachment; filename=\"orvu-1.0.13.zip\"", "orvu-1.0.13.zip"},
        {"attachment; filename=plain.zip; size=3", "plain.zip"},
        {"attachment; FILENAME*=UTF-8''my%20file.zip", "my%20file.zip"},
        {"attachment; filename=\"C:\\\\tmp\\\\evil.zip\"", "evil.zip"},
        {"attachment; filename=\"../../etc/passwd\"", "passwd"},
        {"attachment; filename='single.zip'", "single.zip"},
        {"attachment; filename=\"..\"", ""},
        {"attachment; filename=\"dir/\"", ""},
        {"inline", ""},
        {"", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(content_disposition_name(r.header), QString::fromUtf8(r.name)) << r.header;
}

TEST(UpdateDownloadNames, PackageFileName) {
    struct Row { const char* header; const char* address; const char* name; };
    // A usable header name is cleaned: spaces become underscores, a leading dot goes, and a
    // semicolon ends the name even inside quotes, so "a;b.zip" gives "a". Without one, the name is
    // fixed and the address decides just the ending: .exe in either case, read without query or
    // fragment, and .zip for everything else, .tar.gz included.
    const Row rows[] = {
        {"attachment; filename=\"Orvu Player 1.0.13.zip\"", "https://h/x", "Orvu_Player_1.0.13.zip"},
        {"attachment; filename=\"../evil.zip\"", "https://h/x", "evil.zip"},
        {"attachment; filename=\".hidden.zip\"", "https://h/x", "hidden.zip"},
        {"attachment; filename=\"a;b.zip\"", "https://h/x", "a"},
        {"", "https://h/files/setup.EXE?token=1", "orvu_Player_update.exe"},
        {"", "https://h/files/pkg.zip#frag", "orvu_Player_update.zip"},
        {"", "https://h/files/pkg", "orvu_Player_update.zip"},
        {"", "https://h/files/pkg.tar.gz", "orvu_Player_update.zip"},
        {"attachment; filename=\"..\"", "https://h/a.exe", "orvu_Player_update.exe"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(package_file_name(r.header, r.address), QString::fromUtf8(r.name)) << r.header << " " << r.address;
    // The name sent is 304 characters long. It is shortened to at most 120, and the cut must come
    // before the ending, because the ending decides how the file is treated later.
    const QString long_name = package_file_name(QString("attachment; filename=%1.zip").arg(QString(300, 'a')), "");
    EXPECT_LE(long_name.size(), 120);
    EXPECT_TRUE(long_name.endsWith(".zip"));
}

TEST(UpdateDownloadNames, ShareLinks) {
    // Both ways of writing a share link, with the id in the path or in the query, lead to the same
    // direct address. A link without an id and a link on another host come back unchanged, even
    // when the latter has a /d/ part.
    const QString direct = "https://drive.usercontent.google.com/download?id=AbC_d-9&export=download&authuser=0&confirm=t";
    EXPECT_EQ(share_link_direct_address("https://drive.google.com/file/d/AbC_d-9/view?usp=sharing"), direct);
    EXPECT_EQ(share_link_direct_address("https://drive.google.com/open?id=AbC_d-9"), direct);
    EXPECT_EQ(share_link_direct_address("https://drive.google.com/drive/folders"), "https://drive.google.com/drive/folders");
    EXPECT_EQ(share_link_direct_address("https://example.org/d/xyz"), "https://example.org/d/xyz");
}

TEST(UpdateDownloadNames, ConfirmationForm) {
    // The first form is used and the second ignored. &amp;amp; in the action is decoded to a plain
    // ampersand. The field "id" appears twice: the later value DEF wins but keeps the first one's
    // place, so two fields remain and id still comes before confirm.
    const ConfirmationForm f = parse_confirmation_form(
        R"(<html><form id="f" action="https://dl.test/download?x=1&amp;y=2" method="get">)"
        R"(<input type="hidden" name="id" value="ABC"><input type="hidden" name="confirm" value="t">)"
        R"(<input type="hidden" name="id" value="DEF"></form><form action="/second"></form></html>)");
    ASSERT_TRUE(f.found);
    EXPECT_EQ(f.action, "https://dl.test/download?x=1&y=2");
    ASSERT_EQ(f.fields.size(), 2);
    EXPECT_EQ(f.fields[0].first, "id");
    EXPECT_EQ(f.fields[0].second, "DEF");
    EXPECT_EQ(f.fields[1].first, "confirm");
    EXPECT_EQ(f.fields[1].second, "t");
    EXPECT_FALSE(parse_confirmation_form("<html><p>no form</p></html>").found);
}

using orvu::test::read_all;

namespace {

// Holds a secure and a plain server for each test. The order of the members matters: the
// certificate is written into certs and must exist before the https server is built from it.
struct Peers : ::testing::Test {
    QTemporaryDir certs;
    orvu::test::TlsFiles tls = orvu::test::make_loopback_certificate(certs.path().toStdString());
    FakeHttpServer https{tls};
    FakeHttpServer http;  // a plain peer that must never be reached
    QTemporaryDir out;

    // The options are taken by value, so the caller's copy stays as it was. The certificate is
    // always set here, which is why tests about trust call run_package_download directly.
    PackageDownloadResult download(const std::string& path, PackageDownloadOptions o = {}) {
        o.ca_file = tls.cert;
        // The shared folder is filled in only when the test chose no destination. A test that
        // wants the download to make its own private folder must therefore bypass this helper.
        if (o.destination_dir.isEmpty() && o.destination_path.isEmpty())
            o.destination_dir = out.path();
        return run_package_download(QString::fromStdString(https.base_url() + path), o);
    }
    static FakeResponse package(const std::string& bytes, const std::string& disposition = {}) {
        FakeResponse r{200, bytes};
        r.content_type = "application/zip";
        if (!disposition.empty())
            r.headers["Content-Disposition"] = disposition;
        return r;
    }
    static FakeResponse redirect(const std::string& to) {
        FakeResponse r{302, ""};
        r.content_type = "text/plain";
        r.headers["Location"] = to;
        return r;
    }
};

using UpdateDownload = Peers;

}  // namespace

TEST_F(UpdateDownload, NamedFileInAPrivateFolderWithProgress) {
    const std::string bytes(300 * 1024, 'z');
    // The name carries a folder step and a space; the file must still land inside the chosen
    // folder, as Orvu_1.0.13.zip.
    https.set_response("/pkg", package(bytes, "attachment; filename=\"../Orvu 1.0.13.zip\""));
    std::vector<std::pair<qint64, qint64>> seen;
    PackageDownloadOptions o;
    o.progress = [&](qint64 done, qint64 total, double pct) {
        seen.emplace_back(done, total);
        EXPECT_DOUBLE_EQ(pct, done * 100.0 / total);
    };
    // A folder of the real kind, so that its privacy can be checked after the download. No
    // temporary-directory object owns it, so the test removes it at the end.
    const QString dir = make_private_update_dir();
    o.destination_dir = dir;
    const PackageDownloadResult r = download("/pkg", o);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.path, QDir(dir).filePath("Orvu_1.0.13.zip"));
    EXPECT_EQ(read_all(r.path).size(), static_cast<int>(bytes.size()));
    EXPECT_TRUE(is_private_dir(dir));
    // The bytes are gathered under this working name, and none of it may remain once the package
    // has its final name.
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath("download.part")));
    ASSERT_FALSE(seen.empty());
    // The last report must be the complete one, 307200 of 307200, or a progress bar would stop
    // short of its end.
    EXPECT_EQ(seen.back(), std::make_pair(qint64(bytes.size()), qint64(bytes.size())));
    const FakeRequest req = https.requests_for("/pkg").front();
    EXPECT_EQ(req.header("Accept-Language"), "tr,en-US;q=0.7,en;q=0.3");
    EXPECT_NE(req.header("User-Agent").find("Chrome/124.0.0.0"), std::string::npos);
    QDir(dir).removeRecursively();
}

TEST_F(UpdateDownload, WithoutLengthTheTotalIsZero) {
    FakeResponse r = package(std::string(200 * 1024, 'c'));
    // A chunked answer carries no length, so the receiver cannot know the total beforehand.
    r.chunked = true;
    r.chunk_bytes = 32 * 1024;
    https.set_response("/chunked.zip", r);
    // The starting values of -1 can never be expected results, so the checks below also prove that
    // progress was reported.
    qint64 last_total = -1, last_done = 0;
    double last_pct = -1;
    PackageDownloadOptions o;
    o.progress = [&](qint64 done, qint64 total, double pct) {
        last_done = done;
        last_total = total;
        last_pct = pct;
    };
    const PackageDownloadResult res = download("/chunked.zip", o);
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    // An unknown total is reported as 0 and the percentage stays 0.0 instead of being divided by
    // it, while the bytes received still count up to 204800.
    EXPECT_EQ(last_total, 0);
    EXPECT_EQ(last_pct, 0.0);
    EXPECT_EQ(last_done, 200 * 1024);
    EXPECT_TRUE(res.path.endsWith("orvu_Player_update.zip"));
}

TEST_F(UpdateDownload, HttpsOnlyAlsoOnRedirects) {
    // The plain server would answer with a good package, so a refusal can come only from the
    // scheme.
    http.set_response("/plain", package("plain"));
    // A plain address is never fetched.
    const PackageDownloadResult plain =
        run_package_download(QString::fromStdString(http.base_url() + "/plain"), PackageDownloadOptions{});
    EXPECT_FALSE(plain.ok);
    EXPECT_TRUE(plain.error.contains("HTTPS")) << plain.error.toStdString();
    // An https address that redirects to a plain one fails without reaching it.
    https.set_response("/to-plain", redirect(http.base_url() + "/plain"));
    const PackageDownloadResult hop = download("/to-plain");
    EXPECT_FALSE(hop.ok);
    EXPECT_TRUE(hop.error.contains("HTTPS")) << hop.error.toStdString();
    // Covers both attempts above: the refusal comes before a request is sent, not after an answer
    // has arrived.
    EXPECT_EQ(http.count("/plain"), 0);
    // https to https is followed.
    https.set_response("/to-secure", redirect(https.base_url() + "/pkg"));
    https.set_response("/pkg", package("zipbytes", "attachment; filename=p.zip"));
    const PackageDownloadResult ok = download("/to-secure");
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    EXPECT_EQ(read_all(ok.path), "zipbytes");
}

TEST_F(UpdateDownload, ConfirmationPageLeadsToASecondRequest) {
    // A share service may answer with a page that asks for confirmation. The download reads the
    // form, sends its fields as query parameters to /confirmed and saves what comes back.
    FakeResponse page{200, "<html><form action=\"" + https.base_url() +
                               "/confirmed\" method=\"get\"><input type=\"hidden\" name=\"id\" value=\"F1\">"
                               "<input type=\"hidden\" name=\"uuid\"  value=\"u-2\"></form></html>"};
    page.content_type = "text/html; charset=utf-8";
    // The cookie set by the page must go with the second request, as it would in a browser.
    page.headers["Set-Cookie"] = "download_warning=abc; Path=/";
    https.set_response("/share", page);
    https.set_response("/confirmed", package("real package", "attachment; filename=\"orvu.zip\""));
    std::vector<qint64> totals;
    PackageDownloadOptions o;
    o.progress = [&](qint64, qint64 total, double) { totals.push_back(total); };
    const PackageDownloadResult r = download("/share", o);
    // Only the package's bytes count as progress, not the page's.
    ASSERT_FALSE(totals.empty());
    // "real package" is 12 bytes long. A report made while the page was being read would show the
    // page's larger size instead.
    for (qint64 t : totals)
        EXPECT_EQ(t, 12);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(read_all(r.path), "real package");
    EXPECT_TRUE(r.path.endsWith("/orvu.zip"));
    const auto second = https.requests_for("/confirmed");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].param("id"), "F1");
    EXPECT_EQ(second[0].param("uuid"), "u-2");
    // The second request names the page as the place it came from, and its Accept header no longer
    // asks for a page.
    EXPECT_EQ(second[0].header("Referer"), https.base_url() + "/share");
    EXPECT_EQ(second[0].header("Accept"), "*/*");
    EXPECT_NE(second[0].header("Cookie").find("download_warning=abc"), std::string::npos);
}

TEST_F(UpdateDownload, AFormThatLeavesHttpsIsRefused) {
    http.set_response("/confirmed", package("x"));
    // The form is another way out of https besides a redirect, so its action gets the same check
    // before its fields are sent.
    FakeResponse page{200, "<form action=\"" + http.base_url() + "/confirmed\"><input name=\"a\" value=\"1\"></form>"};
    page.content_type = "text/html";
    https.set_response("/share", page);
    const PackageDownloadResult r = download("/share");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(http.count("/confirmed"), 0);
}

TEST_F(UpdateDownload, AWebPageIsNeverThePackage) {
    // The status is 200, so the type of the answer and the lack of a form have to tell that this
    // is no package.
    FakeResponse page{200, "<html><body>Quota exceeded</body></html>"};
    page.content_type = "text/html";
    https.set_response("/page", page);
    const PackageDownloadResult r = download("/page");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // The form's answer is a page too.
    FakeResponse form{200, "<form action=\"/again\"><input name=\"a\" value=\"1\"></form>"};
    form.content_type = "text/html";
    https.set_response("/form", form);
    https.set_response("/again", page);
    const PackageDownloadResult r2 = download("/form");
    EXPECT_FALSE(r2.ok);
    EXPECT_EQ(https.count("/again"), 1);
    // Both attempts used this folder, and neither may leave a partly written file in it.
    QDir d(out.path());
    EXPECT_TRUE(d.entryList(QDir::Files).isEmpty()) << d.entryList(QDir::Files).join(',').toStdString();
}

TEST_F(UpdateDownload, FailuresAndCancel) {
    https.set_response("/missing", FakeResponse::text("nope", 404));
    const PackageDownloadResult missing = download("/missing");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.error.contains("404")) << missing.error.toStdString();
    // An address of spaces counts as empty.
    EXPECT_FALSE(run_package_download("  ", {}).ok);
    EXPECT_EQ(run_package_download("", {}).error, "İndirme bağlantısı bulunamadı.");

    // A certificate we were not told to trust fails: checks stay on.
    https.set_response("/pkg", package("bytes"));
    // These options name no certificate file, and the call goes past the helper, which would add
    // it. The server and the package are good, so the unknown certificate is what must make this
    // fail.
    PackageDownloadOptions strict;
    strict.destination_dir = out.path();
    const PackageDownloadResult untrusted =
        run_package_download(QString::fromStdString(https.base_url() + "/pkg"), strict);
    EXPECT_FALSE(untrusted.ok);

    // 256 KB in 16 KB chunks is 16 chunks at 20 ms each, about a third of a second, so a cancel at
    // the first report comes while most of the package is still to be sent.
    FakeResponse slow = package(std::string(256 * 1024, 's'));
    slow.chunked = true;
    slow.chunk_bytes = 16 * 1024;
    slow.chunk_interval_ms = 20;
    https.set_response("/slow", slow);
    // The flag belongs to the caller and is read by the download while it runs, so it must outlive
    // the call; being atomic, it could also be set from another thread.
    std::atomic<bool> cancel{false};
    PackageDownloadOptions o;
    o.cancel = &cancel;
    o.progress = [&](qint64, qint64, double) { cancel.store(true); };
    const PackageDownloadResult cancelled = download("/slow", o);
    // A cancel is told apart from a failure by its own flag, and the error stays empty because the
    // user asked for it and needs no message.
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.error.isEmpty());
}

TEST_F(UpdateDownload, AFailedDownloadLeavesNoFolderBehind) {
    // The private folder is made in the temporary directory: here one of the test's own.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // The variable belongs to the whole process, so its old value is kept and put back at the end
    // for the tests that follow.
    const QByteArray old_tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    // Hidden entries are listed as well, so a leftover cannot go unseen because of its name.
    const auto left = [&] {
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    https.set_response("/missing", FakeResponse::text("nope", 404));
    FakeResponse page{200, "<html><body>no form here</body></html>"};
    page.content_type = "text/html";
    https.set_response("/page", page);
    for (const char* path : {"/missing", "/page"}) {
        SCOPED_TRACE(path);
        // No destination is given, so the download makes its own private folder and has to remove
        // it again when it fails, be it by the status or by the kind of answer.
        PackageDownloadOptions o;
        o.ca_file = tls.cert;
        const PackageDownloadResult r = run_package_download(QString::fromStdString(https.base_url() + path), o);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(left(), QStringList());
    }
    // A package that came keeps its private folder.
    https.set_response("/pkg", package("zipbytes", "attachment; filename=p.zip"));
    PackageDownloadOptions o;
    o.ca_file = tls.cert;
    const PackageDownloadResult ok = run_package_download(QString::fromStdString(https.base_url() + "/pkg"), o);
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    // After a success the folder belongs to the caller: exactly one entry is left, and it is
    // removed by hand below.
    EXPECT_EQ(left().size(), 1);
    EXPECT_TRUE(is_private_dir(QFileInfo(ok.path).absolutePath()));
    QDir(QFileInfo(ok.path).absolutePath()).removeRecursively();
    // A variable that was not set before is removed again, since setting it to an empty value
    // would not be the same state.
    if (old_tmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", old_tmp);
}
