/*
 * Fills the PowerShell script and its VBScript launcher as text and turns both into bytes ready to
 * be written to disk. Paths are escaped while the script template is filled, and the finished text
 * then goes to update_script_bytes, which adds the byte-order mark and the Windows line ends. The
 * launcher is built separately from the script's path alone, so that path has to be the one the
 * script bytes are written to. Nothing here touches the disk or starts a process.
 */
#include "services/update/update_script_texts.h"

namespace orvu {

// With 'Stop' set, a failing cmdlet throws, so a failed extraction or copy skips the start of the
// program and lands in the last catch. The window is optional: if it can't be built, $form is null
// and the steps use plain cmdlets or sleeps instead, so a new step needs both branches. Clean-up
// errors are swallowed one by one and don't stop the new version from starting. The closing '@ of
// the here-string must stay at the start of its line.
const char* const UPDATE_PS_TEMPLATE = R"PS($ErrorActionPreference = 'Stop'
$LogPath = '@@LOG@@'
$ZipPath = '@@ZIP@@'
$ExtractDir = '@@EXTRACT@@'
$CopySource = '@@COPYSRC@@'
$AppDir = '@@APPDIR@@'
$AppExe = '@@APPEXE@@'
$IconPath = '@@ICON@@'
$SelfPs = '@@PS@@'
$SelfVbs = '@@VBS@@'

function Log([string]$text) {
    try {
        $line = (Get-Date -Format 'HH:mm:ss') + '  ' + $text + "`r`n"
        [System.IO.File]::AppendAllText($LogPath, $line, (New-Object System.Text.UTF8Encoding($false)))
    } catch { }
}

Log 'Script baslatildi'
$form = $null
try {
    Add-Type -AssemblyName System.Windows.Forms
    Add-Type -AssemblyName System.Drawing
    Add-Type -AssemblyName System.IO.Compression
    Add-Type -AssemblyName System.IO.Compression.FileSystem
    $source = @'
@@CS@@
'@
    Add-Type -TypeDefinition $source -ReferencedAssemblies System.Windows.Forms, System.Drawing, System.IO.Compression, System.IO.Compression.FileSystem
    [System.Windows.Forms.Application]::EnableVisualStyles()
    $form = New-Object OrvuUpdateForm
    $form.SetLogo($IconPath)
    $form.Show()
    $form.Pump()
    Log 'Pencere gosterildi'
} catch {
    Log ('Arayuz olusturulamadi (sessiz guncelleme): ' + $_.Exception.Message)
    $form = $null
}

function Step([string]$text) {
    Log $text
    if ($form -ne $null) { $form.SetStatus($text); $form.Pump() }
}

try {
    Step 'Uygulama kapanışı bekleniyor…'
    if ($form -ne $null) { [void]$form.WaitForUnlock($AppExe, 25000, 1500) } else { Start-Sleep -Seconds 3 }

    Step 'Güncelleme dosyası açılıyor…'
    if (Test-Path -LiteralPath $ExtractDir) { Remove-Item -LiteralPath $ExtractDir -Recurse -Force }
    if ($form -ne $null) {
        $form.SetProgress(3)
        $form.Extract($ZipPath, $ExtractDir, 3, 50)
    } else {
        Expand-Archive -LiteralPath $ZipPath -DestinationPath $ExtractDir -Force
    }
    Log 'ZIP acildi'

    Step 'Dosyalar kopyalanıyor…'
    if ($form -ne $null) {
        $form.CopyTree($CopySource, $AppDir, 50, 98)
    } else {
        Get-ChildItem -LiteralPath $CopySource -Recurse -Force | ForEach-Object {
            $target = $_.FullName.Replace($CopySource, $AppDir)
            if ($_.PSIsContainer) {
                New-Item -ItemType Directory -Path $target -Force | Out-Null
            } else {
                Copy-Item -LiteralPath $_.FullName -Destination $target -Force
            }
        }
    }
    Log 'Dosyalar kopyalandi'

    Step 'Temizleniyor…'
    try { Remove-Item -LiteralPath $ExtractDir -Recurse -Force } catch { }
    try { Remove-Item -LiteralPath $ZipPath -Force } catch { }

    if ($form -ne $null) {
        $form.SetTitle('Güncelleme tamamlandı!')
        $form.SetSub('Yeni sürüm hazır')
        $form.SetSizeText('')
        $form.SetState(1)
    }
    Step 'Yeni sürüm başlatılıyor…'
    if ($form -ne $null) { $form.PumpFor(1100) } else { Start-Sleep -Milliseconds 1000 }
    if (Test-Path -LiteralPath $AppExe) {
        Log 'Yeni EXE baslatiliyor'
        Start-Process -FilePath $AppExe -WorkingDirectory $AppDir
    } else {
        Log ('EXE bulunamadi: ' + $AppExe)
    }
} catch {
    $message = $_.Exception.Message
    Log ('HATA: ' + $message)
    if ($form -ne $null) {
        $form.SetTitle('Güncelleme başarısız!')
        $form.SetSub('Mevcut sürüm değiştirilmedi veya kısmen güncellendi')
        $form.SetSizeText('')
        $form.SetState(2)
        $form.SetStatus('Hata: ' + $message)
        $form.PumpFor(6000)
    } else {
        Start-Sleep -Seconds 6
    }
}

try { if ($form -ne $null) { $form.Close(); $form.Dispose() } } catch { }
Log 'Script bitti'
try { Remove-Item -LiteralPath $SelfPs -Force } catch { }
try { Remove-Item -LiteralPath $SelfVbs -Force } catch { }
)PS";

QString ps_esc(const QString& text) {
    QString out = text;
    // PowerShell reads the pair back as one quote: C:\it's becomes C:\it''s in the script and is
    // C:\it's again when it runs.
    out.replace(u'\'', QStringLiteral("''"));
    return out;
}

QString fill_update_script(const QString& form_source, const UpdateScriptPaths& p) {
    // One pass over the template: what is inserted (the form source, a path
    // that happens to hold "@@...@@") is never read again for placeholders.
    const std::pair<const char*, QString> values[] = {
        {"@@CS@@", form_source},           {"@@LOG@@", ps_esc(p.log)},         {"@@ZIP@@", ps_esc(p.zip)},
        {"@@EXTRACT@@", ps_esc(p.extract)}, {"@@COPYSRC@@", ps_esc(p.copy_source)}, {"@@APPDIR@@", ps_esc(p.app_dir)},
        {"@@APPEXE@@", ps_esc(p.app_exe)}, {"@@ICON@@", ps_esc(p.icon)},       {"@@PS@@", ps_esc(p.ps)},
        {"@@VBS@@", ps_esc(p.vbs)},
    };
    // The template holds Turkish letters in its window texts, so it must be decoded as UTF-8.
    const QString templ = QString::fromUtf8(UPDATE_PS_TEMPLATE);
    QString out;
    // The 1024 is only spare room for the paths; longer ones still fit, at the cost of another
    // allocation.
    out.reserve(templ.size() + form_source.size() + 1024);
    int i = 0;
    while (i < templ.size()) {
        bool matched = false;
        if (templ[i] == u'@') {
            // The closing "@@" keeps one key from being the start of another, so the order of the
            // table doesn't affect which one matches.
            for (const auto& [key, value] : values) {
                const QLatin1String k(key);
                if (QStringView(templ).mid(i).startsWith(k)) {
                    out += value;
                    // The step is the key's length, not the value's: "@@ZIP@@" moves i on by 7
                    // however long the path is.
                    i += k.size();
                    matched = true;
                    break;
                }
            }
        }
        // An @ that begins no known key, such as the here-string's own marks, is copied like any
        // other character.
        if (!matched)
            out += templ[i++];
    }
    return out;
}

namespace {

// Existing pairs are first reduced to \n, or the second replace would turn \r\n into \r\r\n.
// "a\r\nb\nc" comes out as "a\r\nb\r\nc".
QByteArray crlf_utf8(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text.toUtf8();
}

}  // namespace

// Windows PowerShell takes a script without the mark to be in the system's ANSI code page, which
// would garble the Turkish texts and non-ASCII paths.
QByteArray update_script_bytes(const QString& script) { return QByteArray("\xEF\xBB\xBF") + crlf_utf8(script); }

QByteArray update_launcher_bytes(const QString& ps_path) {
    // Inside the VBScript string a double quote is written twice: the path's
    // own and the two around it.
    QString path = ps_path;
    // This has to come before the path is put into the command, whose own doubled quotes must not
    // be doubled again.
    path.replace(u'"', QStringLiteral("\"\""));
    const QString command = QStringLiteral(
        "powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -WindowStyle Hidden -File \"\"%1\"\"")
                                .arg(path);
    const QString text = QStringLiteral("Set sh = CreateObject(\"WScript.Shell\")\n") +
                         QStringLiteral("sh.Run \"%1\", 0, False\n").arg(command);
    return crlf_utf8(text);
}

}  // namespace orvu
