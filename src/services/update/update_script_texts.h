#pragma once
// The Windows form of the applier, kept as text: the PowerShell script the
// program writes for an archive package (with its placeholders), the
// two-line VBScript launcher that starts it hidden, and the helpers that fill
// them in. This platform runs orvu-update-applier instead; the texts are
// generated and checked as text so the Windows build has them ready.
#include <QByteArray>
#include <QString>

namespace orvu {

// The script template; "@@CS@@", "@@LOG@@", "@@ZIP@@", "@@EXTRACT@@",
// "@@COPYSRC@@", "@@APPDIR@@", "@@APPEXE@@", "@@ICON@@", "@@PS@@", "@@VBS@@".
extern const char* const UPDATE_PS_TEMPLATE;

// The C# source of the script's progress window, the class OrvuUpdateForm
// (update_form_cs.cpp): what "@@CS@@" is filled with.
extern const char* const UPDATE_UI_CS;

// Every single quote doubled: the text then stands inside a single-quoted
// PowerShell literal.
QString ps_esc(const QString& text);

struct UpdateScriptPaths {
    QString log, zip, extract, copy_source, app_dir, app_exe, icon, ps, vbs;
};

// The template with its placeholders replaced in order: |form_source| first
// and verbatim (it sits in a single-quoted here-string), then every path
// through ps_esc.
QString fill_update_script(const QString& form_source, const UpdateScriptPaths& paths);

// The script's bytes: UTF-8 with a byte-order mark and Windows line ends.
QByteArray update_script_bytes(const QString& script);

// The launcher's bytes (UTF-8 without a byte-order mark, Windows line ends):
// it starts powershell.exe hidden, without waiting, on the script at |ps_path|.
QByteArray update_launcher_bytes(const QString& ps_path);

}  // namespace orvu
