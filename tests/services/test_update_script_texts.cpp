// The Windows applier's texts: placeholders filled in order with single
// quotes doubled, the form source verbatim, the encodings and line ends, and
// the launcher's quoting.
#include "services/update_script_texts.h"

#include <gtest/gtest.h>

using namespace orvu;

// Checks the texts built for the Windows update: a PowerShell script filled with paths and form
// source, and a VBScript launcher that starts it. Paths land in single-quoted literals, where a
// quote is written twice, while the form sits in a here-string that takes quotes as they are.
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
    // If the zip path were filled in after the form, the @@ZIP@@ inside the form's comment would
    // be replaced too.
    const QString s = fill_update_script(form, p);
    EXPECT_FALSE(s.contains("@@LOG@@"));
    EXPECT_FALSE(s.contains("@@APPDIR@@"));
    EXPECT_TRUE(s.contains("$AppDir = 'C:\\Program Files\\Orvu''s Player'"));
    EXPECT_TRUE(s.contains("$LogPath = 'C:\\Users\\O''Brien\\AppData\\Local\\Temp\\iptv_update.log'"));
    EXPECT_TRUE(s.contains("$IconPath = ''"));
    // PowerShell wants a line break after the opening mark and the closing mark at the very start
    // of a line.
    EXPECT_TRUE(s.contains("@'\n" + form + "\n'@")) << "verbatim in a single-quoted here-string";
    // Each quote is doubled by itself: one becomes two, two become four.
    EXPECT_EQ(ps_esc("a'b''c"), "a''b''''c");
    for (const char* line : {"Script baslatildi", "ZIP acildi", "Dosyalar kopyalandi", "HATA: ", "Script bitti",
                             "Arayuz olusturulamadi (sessiz guncelleme): ", "Mevcut sürüm değiştirilmedi veya kısmen güncellendi"})
        EXPECT_TRUE(s.contains(QString::fromUtf8(line))) << line;
}

TEST(UpdateScriptTexts, EncodingsAndLineEnds) {
    // The input mixes both line ends; an existing \r\n must not grow a second \r. Windows
    // PowerShell needs the byte order mark to read the ç as UTF-8.
    const QByteArray script = update_script_bytes("a\nb\r\nç");
    // The literal is split after the mark because the a would otherwise be read as another hex
    // digit of \xBF.
    EXPECT_EQ(script, QByteArray("\xEF\xBB\xBF" "a\r\nb\r\n\xC3\xA7"));
    const QByteArray vbs = update_launcher_bytes("C:\\Temp\\x\"y.ps1");
    EXPECT_FALSE(vbs.startsWith("\xEF\xBB\xBF"));
    // In VBScript a doubled quote stands for one, so the path reaches PowerShell in quotes. The 0
    // hides the window and False returns without waiting.
    EXPECT_EQ(vbs, QByteArray("Set sh = CreateObject(\"WScript.Shell\")\r\n"
                              "sh.Run \"powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -WindowStyle Hidden "
                              "-File \"\"C:\\Temp\\x\"\"y.ps1\"\"\", 0, False\r\n"));
}
