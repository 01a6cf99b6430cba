// The Windows applier's texts: placeholders filled in order with single
// quotes doubled, the form source verbatim, the encodings and line ends, the
// launcher's quoting, and the progress window's C# source checked as text.
#include "services/update/update_script_texts.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace orvu;

TEST(UpdateScriptTexts, PlaceholdersFilledWithQuotesDoubled) {
    UpdateScriptPaths p;
    p.log = "C:\\Users\\O'Brien\\AppData\\Local\\Temp\\iptv_update.log";
    p.zip = "C:\\Temp\\orvu_Player_update.zip";
    p.extract = "C:\\Temp\\iptv_update_extracted";
    p.copy_source = "C:\\Temp\\iptv_update_extracted\\App";
    p.app_dir = "C:\\Program Files\\Orvu's Player";
    p.app_exe = "C:\\Program Files\\Orvu's Player\\Orvu Player.exe";
    p.icon = "";
    p.ps = "C:\\Temp\\iptv_apply_update.ps1";
    p.vbs = "C:\\Temp\\iptv_launch_update.vbs";
    // The form source holds quotes and even a placeholder's name: both stay as they are.
    const QString form = "public class OrvuUpdateForm { string s = \"it's\"; /* @@ZIP@@ */ }";
    const QString s = fill_update_script(form, p);
    EXPECT_FALSE(s.contains("@@LOG@@"));
    EXPECT_FALSE(s.contains("@@APPDIR@@"));
    EXPECT_TRUE(s.contains("$AppDir = 'C:\\Program Files\\Orvu''s Player'"));
    EXPECT_TRUE(s.contains("$LogPath = 'C:\\Users\\O''Brien\\AppData\\Local\\Temp\\iptv_update.log'"));
    EXPECT_TRUE(s.contains("$IconPath = ''"));
    EXPECT_TRUE(s.contains("@'\n" + form + "\n'@")) << "verbatim in a single-quoted here-string";
    EXPECT_EQ(ps_esc("a'b''c"), "a''b''''c");
    for (const char* line : {"Script baslatildi", "ZIP acildi", "Dosyalar kopyalandi", "HATA: ", "Script bitti",
                             "Arayuz olusturulamadi (sessiz guncelleme): ", "Mevcut sürüm değiştirilmedi veya kısmen güncellendi"})
        EXPECT_TRUE(s.contains(QString::fromUtf8(line))) << line;
}

TEST(UpdateScriptTexts, EncodingsAndLineEnds) {
    const QByteArray script = update_script_bytes("a\nb\r\nç");
    EXPECT_EQ(script, QByteArray("\xEF\xBB\xBF" "a\r\nb\r\n\xC3\xA7"));
    const QByteArray vbs = update_launcher_bytes("C:\\Temp\\x\"y.ps1");
    EXPECT_FALSE(vbs.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(vbs, QByteArray("Set sh = CreateObject(\"WScript.Shell\")\r\n"
                              "sh.Run \"powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -WindowStyle Hidden "
                              "-File \"\"C:\\Temp\\x\"\"y.ps1\"\"\", 0, False\r\n"));
}

namespace {

QString form_source() { return QString::fromUtf8(UPDATE_UI_CS); }

// The C# text with comments, strings and character literals blanked out, so
// what is left is code whose brackets can be counted.
QString code_only(const QString& cs) {
    QString out;
    int i = 0;
    const int n = cs.size();
    auto at = [&](int k) { return k < n ? cs[k] : QChar(); };
    while (i < n) {
        const QChar c = cs[i];
        if (c == u'/' && at(i + 1) == u'/') {
            while (i < n && cs[i] != u'\n')
                ++i;
        } else if (c == u'/' && at(i + 1) == u'*') {
            const int end = cs.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out += u' ';
        } else if (c == u'@' && at(i + 1) == u'"') {  // verbatim string: "" is a quote
            i += 2;
            while (i < n && !(cs[i] == u'"' && at(i + 1) != u'"'))
                i += cs[i] == u'"' ? 2 : 1;
            ++i;
            out += QStringLiteral("\"\"");
        } else if (c == u'"' || c == u'\'') {
            ++i;
            while (i < n && cs[i] != c && cs[i] != u'\n')
                i += cs[i] == u'\\' ? 2 : 1;
            ++i;
            out += QStringLiteral("\"\"");
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

// "" when every bracket closes the one opened last; otherwise where it fails.
QString bracket_fault(const QString& code) {
    QString stack;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'(' || c == u'{' || c == u'[') {
            stack += c;
        } else if (c == u')' || c == u'}' || c == u']') {
            const QChar open = c == u')' ? u'(' : c == u'}' ? u'{' : u'[';
            if (stack.isEmpty() || stack.back() != open)
                return QStringLiteral("unmatched %1 near: %2").arg(c).arg(code.mid(std::max(0, i - 60), 80));
            stack.chop(1);
        }
    }
    return stack.isEmpty() ? QString() : QStringLiteral("unclosed: %1").arg(stack);
}

// Arguments in one call's argument text, counted at the top level.
int argument_count(const QString& args) {
    if (args.trimmed().isEmpty())
        return 0;
    int depth = 0, count = 1;
    QChar quote;
    for (const QChar c : args) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (c == u',' && depth == 0) {
            ++count;
        }
    }
    return count;
}

}  // namespace

TEST(UpdateFormSource, CheckerFindsBracketFaults) {
    EXPECT_EQ(bracket_fault(code_only("void F() { G(\")\"); /* { */ H('}'); }")), QString());
    EXPECT_EQ(bracket_fault(code_only("string s = @\"a \"\" ) b\"; // (")), QString());
    EXPECT_NE(bracket_fault(code_only("void F() { G(); ")), QString());
    EXPECT_NE(bracket_fault(code_only("void F() { G(]; }")), QString());
}

TEST(UpdateFormSource, WellFormedCSharpFiveText) {
    const QString cs = form_source();
    EXPECT_EQ(bracket_fault(code_only(cs)), QString());
    EXPECT_TRUE(cs.contains(QLatin1String("public class OrvuUpdateForm : Form")));
    // It stands inside @' … '@ of the script: no line may close the here-string.
    for (const QString& line : cs.split(u'\n'))
        EXPECT_FALSE(line.trimmed().startsWith(QLatin1String("'@"))) << line.toStdString();
    // Windows PowerShell compiles it with the C# 5 compiler, which treats
    // warnings as errors and knows nothing newer.
    const QString code = code_only(cs);
    for (const char* newer : {"$\"", "?.", "nameof(", "=>"})
        EXPECT_FALSE(code.contains(QLatin1String(newer))) << newer;
    EXPECT_FALSE(QRegularExpression(QStringLiteral("catch\\s*\\([^)]*\\)\\s*when")).match(code).hasMatch());
    for (const char* ns : {"System.Windows.Forms", "System.Drawing", "System.IO.Compression"})
        EXPECT_TRUE(cs.contains(QStringLiteral("using %1;").arg(QLatin1String(ns)))) << ns;
}

TEST(UpdateFormSource, SizesBlocksRetriesAndColours) {
    const QString code = code_only(form_source());
    const QString cs = form_source();
    // Whole numbers as they stand in the code: size, blocks, attempts and
    // pauses, drag message and hit code, DWM attributes and values.
    for (const char* number : {"460", "196", "131072", "262144", "21", "300", "16", "0xA1", "0x20000", "20", "19",
                               "33", "34", "0xFFFFFFFE", "22000", "1048576.0", "40", "10"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(number)))
                        .match(code)
                        .hasMatch())
            << number;
    for (const char* colour : {"15, 18, 26", "59, 130, 246", "56, 189, 248", "34, 197, 94", "74, 222, 128",
                               "239, 68, 68", "248, 113, 113", "252, 165, 165", "203, 213, 225", "248, 250, 252",
                               "148, 163, 184", "100, 116, 139", "30, 36, 52", "19, 22, 32"})
        EXPECT_TRUE(code.contains(QLatin1String(colour))) << colour;
    for (const char* text : {"Güncelleme yükleniyor…", "orvu Player güncelleniyor", "Hazırlanıyor…",
                             "Lütfen bu pencereyi kapatmayın", "\"orvu Player\"", "\" MB\"", "\" / \"",
                             "Segoe UI Semibold"})
        EXPECT_TRUE(cs.contains(QString::fromUtf8(text))) << text;
    // The round-region fallback, the drag and the 16 ms smoothing.
    EXPECT_TRUE(code.contains(QLatin1String("CreateRoundRectRgn(0, 0, FormWidth + 1, FormHeight + 1")));
    EXPECT_TRUE(code.contains(QLatin1String("SendMessage(Handle, WM_NCLBUTTONDOWN, new IntPtr(HTCAPTION)")));
    EXPECT_TRUE(code.contains(QLatin1String("gap * 0.14")));
}

TEST(UpdateFormSource, ScriptCarriesTheFormAndCallsOnlyItsOperations) {
    UpdateScriptPaths p;
    p.log = "C:\\T\\iptv_update.log";
    p.zip = "C:\\T\\u.zip";
    p.extract = "C:\\T\\iptv_update_extracted";
    p.copy_source = p.extract;
    p.app_dir = "C:\\Apps\\orvu";
    p.app_exe = "C:\\Apps\\orvu\\Orvu Player.exe";
    p.icon = "C:\\Apps\\orvu\\assets\\icon.ico";
    p.ps = "C:\\T\\iptv_apply_update.ps1";
    p.vbs = "C:\\T\\iptv_launch_update.vbs";
    const QString cs = form_source();
    const QString script = fill_update_script(cs, p);
    EXPECT_TRUE(script.contains("@'\n" + cs + "\n'@")) << "the form source verbatim in the here-string";
    // The here-string ends at the first line that begins with '@: that must be the template's own.
    const QString crlf = QString::fromUtf8(update_script_bytes(script));
    const int open = crlf.indexOf(QLatin1String("@'\r\n"));
    const int close = crlf.indexOf(QLatin1String("\r\n'@"), open);
    ASSERT_GT(open, 0);
    EXPECT_EQ(crlf.mid(open + 4, close - open - 4), QString(cs).replace(QLatin1String("\n"), QLatin1String("\r\n")));

    // Every $form.Name(args) the script makes is Form's own (Show, Close,
    // Dispose) or a public operation of the class with as many parameters.
    const QSet<QString> inherited = {"Show", "Close", "Dispose"};
    QSet<QString> called;
    QRegularExpression call(QStringLiteral("\\$form\\.(\\w+)\\(([^()]*(?:\\([^()]*\\)[^()]*)*)\\)"));
    for (auto it = call.globalMatch(script); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1);
        called.insert(name);
        if (inherited.contains(name))
            continue;
        const QRegularExpression decl(QStringLiteral("public\\s+(?:void|bool)\\s+%1\\s*\\(([^)]*)\\)").arg(name));
        const auto d = decl.match(cs);
        ASSERT_TRUE(d.hasMatch()) << "no public operation " << name.toStdString();
        EXPECT_EQ(argument_count(d.captured(1)), argument_count(m.captured(2))) << name.toStdString();
    }
    for (const char* op : {"SetLogo", "SetTitle", "SetSub", "SetStatus", "SetSizeText", "SetProgress", "SetState", "Pump",
                           "PumpFor", "WaitForUnlock", "Extract", "CopyTree", "Show", "Close", "Dispose"})
        EXPECT_TRUE(called.contains(op)) << "the script uses " << op;
    EXPECT_FALSE(QRegularExpression(QStringLiteral("\\$form\\.\\w+\\s*=")).match(script).hasMatch())
        << "the form is driven through its operations, not properties";
}

// Where a C# compiler is at hand (Mono's mcs), the form must compile as the
// script's Add-Type compiles it: C# 5, warnings as errors, against the
// assemblies the script loads. Elsewhere the text checks above stand alone.
TEST(UpdateFormSource, CompilesAsCSharpFiveWhereACompilerIsAtHand) {
    const QString mcs = QStandardPaths::findExecutable(QStringLiteral("mcs"));
    if (mcs.isEmpty())
        GTEST_SKIP() << "no C# compiler (mcs) on this machine";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile source(dir.filePath(QStringLiteral("OrvuUpdateForm.cs")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(UPDATE_UI_CS);
    source.close();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(mcs, {"-langversion:5", "-warn:4", "-warnaserror+", "-target:library", "-nologo",
                  "-r:System.Windows.Forms.dll", "-r:System.Drawing.dll", "-r:System.IO.Compression.dll",
                  "-r:System.IO.Compression.FileSystem.dll", "-out:" + dir.filePath(QStringLiteral("form.dll")),
                  source.fileName()});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(p.readAll());
    if (output.contains(QLatin1String("CS0006")))  // an assembly of the script is not installed
        GTEST_SKIP() << output.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << output.toStdString();
}
