// The Windows applier's progress window as C# source: the script compiles it
// at run time (Add-Type, the C# 5 compiler of .NET Framework 4, so nothing
// newer than C# 5 is used here). It sits inside a single-quoted here-string
// of the script, so no line of it may begin with the closing "'@".
#include "services/update/update_script_texts.h"

namespace orvu {

// Paints a borderless progress window and does the unpacking and copying behind it on the same
// thread. Extract and CopyTree pass byte counts to Report, which maps them into the caller's
// p0..p1 range (10 to 60, half done, gives 35) and pumps messages, without which the window would
// freeze during the work. SetProgress sets _target, not the drawn value: each timer tick moves
// _shown 14% of the remaining gap, and OnPaint draws from _shown. CopyTree rewinds its count
// before retrying a held file and rethrows after 21 attempts, 20 pauses of 300 ms. A )CS followed
// by a double quote would end this literal early.
const char* const UPDATE_UI_CS = R"CS(using System;
using System.Diagnostics;
using System.Drawing;
using System.Drawing.Drawing2D;
using System.Drawing.Text;
using System.Globalization;
using System.IO;
using System.IO.Compression;
using System.Runtime.InteropServices;
using System.Threading;
using System.Windows.Forms;

public class OrvuUpdateForm : Form
{
    [DllImport("dwmapi.dll")]
    private static extern int DwmSetWindowAttribute(IntPtr hwnd, int attribute, ref int value, int size);
    [DllImport("user32.dll")]
    private static extern bool ReleaseCapture();
    [DllImport("user32.dll")]
    private static extern IntPtr SendMessage(IntPtr hwnd, int msg, IntPtr wParam, IntPtr lParam);
    [DllImport("gdi32.dll")]
    private static extern IntPtr CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
    [DllImport("gdi32.dll")]
    private static extern bool DeleteObject(IntPtr handle);

    private const int WM_NCLBUTTONDOWN = 0xA1;
    private const int HTCAPTION = 2;
    private const int CS_DROPSHADOW = 0x20000;
    private const int DWMWA_USE_IMMERSIVE_DARK_MODE = 20;
    private const int DWMWA_USE_IMMERSIVE_DARK_MODE_OLD = 19;
    private const int DWMWA_WINDOW_CORNER_PREFERENCE = 33;
    private const int DWMWA_BORDER_COLOR = 34;
    private const int DWMWCP_ROUND = 2;
    private const uint DWMWA_COLOR_NONE = 0xFFFFFFFE;

    private const int FormWidth = 460;
    private const int FormHeight = 196;
    private const int CornerRadius = 10;
    private const int ExtractBlock = 131072;
    private const int CopyBlock = 262144;
    private const int CopyAttempts = 21;
    private const int RetryPauseMs = 300;
    private const int TickMs = 16;

    private string _title = "Güncelleme yükleniyor…";
    private string _sub = "orvu Player güncelleniyor";
    private string _status = "Hazırlanıyor…";
    private string _sizeText = "";
    private string _hint = "Lütfen bu pencereyi kapatmayın";
    private double _target;
    private double _shown;
    private bool _indeterminate = true;
    private int _state;
    private Bitmap _logo;
    private bool _isWin11;
    private readonly Stopwatch _clock = Stopwatch.StartNew();
    private readonly System.Windows.Forms.Timer _timer;

    private readonly Font _titleFont = new Font("Segoe UI Semibold", 11.5f);
    private readonly Font _subFont = new Font("Segoe UI", 9f);
    private readonly Font _statusFont = new Font("Segoe UI", 9.5f);
    private readonly Font _percentFont = new Font("Segoe UI Semibold", 10.5f);
    private readonly Font _smallFont = new Font("Segoe UI", 8.5f);

    private static readonly Color Background = Color.FromArgb(15, 18, 26);

    public OrvuUpdateForm()
    {
        Text = "orvu Player";
        FormBorderStyle = FormBorderStyle.None;
        StartPosition = FormStartPosition.CenterScreen;
        ClientSize = new Size(FormWidth, FormHeight);
        TopMost = true;
        ShowInTaskbar = true;
        BackColor = Background;
        DoubleBuffered = true;
        SetStyle(ControlStyles.AllPaintingInWmPaint | ControlStyles.UserPaint |
                 ControlStyles.OptimizedDoubleBuffer | ControlStyles.ResizeRedraw, true);

        _timer = new System.Windows.Forms.Timer();
        _timer.Interval = TickMs;
        _timer.Tick += OnTick;
        _timer.Start();
    }

    protected override CreateParams CreateParams
    {
        get
        {
            CreateParams cp = base.CreateParams;
            cp.ClassStyle |= CS_DROPSHADOW;
            return cp;
        }
    }

    protected override void OnHandleCreated(EventArgs e)
    {
        base.OnHandleCreated(e);
        bool roundCorners = false;
        try
        {
            int on = 1;
            if (DwmSetWindowAttribute(Handle, DWMWA_USE_IMMERSIVE_DARK_MODE, ref on, 4) != 0)
                DwmSetWindowAttribute(Handle, DWMWA_USE_IMMERSIVE_DARK_MODE_OLD, ref on, 4);
        }
        catch { }
        try
        {
            int corner = DWMWCP_ROUND;
            roundCorners = DwmSetWindowAttribute(Handle, DWMWA_WINDOW_CORNER_PREFERENCE, ref corner, 4) == 0;
        }
        catch { roundCorners = false; }
        try
        {
            int none = unchecked((int)DWMWA_COLOR_NONE);
            DwmSetWindowAttribute(Handle, DWMWA_BORDER_COLOR, ref none, 4);
        }
        catch { }
        _isWin11 = roundCorners && BuildNumber() >= 22000;
        if (!_isWin11)
        {
            try
            {
                IntPtr rgn = CreateRoundRectRgn(0, 0, FormWidth + 1, FormHeight + 1, 2 * CornerRadius, 2 * CornerRadius);
                if (rgn != IntPtr.Zero)
                {
                    Region = Region.FromHrgn(rgn);
                    DeleteObject(rgn);
                }
            }
            catch { }
        }
    }

    private static int BuildNumber()
    {
        try
        {
            using (Microsoft.Win32.RegistryKey key = Microsoft.Win32.Registry.LocalMachine.OpenSubKey(
                       "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"))
            {
                if (key != null)
                {
                    object value = key.GetValue("CurrentBuildNumber");
                    int build;
                    if (value != null && int.TryParse(value.ToString(), NumberStyles.Integer, CultureInfo.InvariantCulture, out build))
                        return build;
                }
            }
        }
        catch { }
        try { return Environment.OSVersion.Version.Build; }
        catch { return 0; }
    }

    protected override void OnMouseDown(MouseEventArgs e)
    {
        base.OnMouseDown(e);
        if (e.Button != MouseButtons.Left)
            return;
        try
        {
            ReleaseCapture();
            SendMessage(Handle, WM_NCLBUTTONDOWN, new IntPtr(HTCAPTION), IntPtr.Zero);
        }
        catch { }
    }

    protected override void Dispose(bool disposing)
    {
        if (disposing)
        {
            _timer.Stop();
            _timer.Dispose();
            if (_logo != null) { _logo.Dispose(); _logo = null; }
            _titleFont.Dispose();
            _subFont.Dispose();
            _statusFont.Dispose();
            _percentFont.Dispose();
            _smallFont.Dispose();
        }
        base.Dispose(disposing);
    }

    // ---- operations the script calls ----

    public void SetLogo(string path)
    {
        try
        {
            if (string.IsNullOrEmpty(path) || !File.Exists(path))
                return;
            try { Icon = new Icon(path); }
            catch { }
            using (Icon closest = new Icon(path, 64, 64))
            {
                Bitmap logo = closest.ToBitmap();
                if (_logo != null) _logo.Dispose();
                _logo = logo;
            }
        }
        catch
        {
            if (_logo != null) _logo.Dispose();
            _logo = null;
        }
        Repaint();
    }

    public void SetTitle(string text) { _title = text ?? ""; Repaint(); }
    public void SetSub(string text) { _sub = text ?? ""; Repaint(); }
    public void SetStatus(string text) { _status = text ?? ""; Repaint(); }
    public void SetSizeText(string text) { _sizeText = text ?? ""; Repaint(); }

    public void SetProgress(double percent)
    {
        _indeterminate = false;
        _target = Math.Max(0.0, Math.Min(100.0, percent));
        Repaint();
    }

    public void SetState(int state)
    {
        _state = state;
        if (state == 1)
        {
            _indeterminate = false;
            _target = 100.0;
        }
        Repaint();
    }

    public void Pump()
    {
        Application.DoEvents();
    }

    public void PumpFor(int ms)
    {
        Stopwatch sw = Stopwatch.StartNew();
        while (sw.ElapsedMilliseconds < ms)
        {
            Pump();
            Thread.Sleep(10);
        }
    }

    public bool WaitForUnlock(string path, int maxMs, int minMs)
    {
        Stopwatch sw = Stopwatch.StartNew();
        while (true)
        {
            Pump();
            long elapsed = sw.ElapsedMilliseconds;
            if (elapsed >= minMs && IsFree(path))
                return true;
            if (elapsed >= maxMs)
                return false;
            Thread.Sleep(40);
        }
    }

    private static bool IsFree(string path)
    {
        if (!File.Exists(path))
            return true;
        try
        {
            FileStream probe = new FileStream(path, FileMode.Open, FileAccess.ReadWrite, FileShare.None);
            probe.Dispose();
            return true;
        }
        catch (IOException) { return false; }
        catch (UnauthorizedAccessException) { return false; }
    }

    public void Extract(string zipPath, string destDir, double p0, double p1)
    {
        Directory.CreateDirectory(destDir);
        string root = Path.GetFullPath(destDir);
        string sep = Path.DirectorySeparatorChar.ToString();
        if (!root.EndsWith(sep))
            root += sep;
        using (ZipArchive zip = ZipFile.OpenRead(zipPath))
        {
            long total = 0;
            foreach (ZipArchiveEntry entry in zip.Entries)
                total += entry.Length;
            if (total < 1)
                total = 1;
            long done = 0;
            byte[] buffer = new byte[ExtractBlock];
            foreach (ZipArchiveEntry entry in zip.Entries)
            {
                string name = entry.FullName;
                string relative = name.Replace('/', Path.DirectorySeparatorChar).Replace('\\', Path.DirectorySeparatorChar);
                string target = Path.GetFullPath(Path.Combine(root, relative));
                // Nothing is written outside the folder: absolute names and ".." climbs end up elsewhere.
                if (!target.StartsWith(root, StringComparison.OrdinalIgnoreCase))
                    continue;
                if (name.EndsWith("/") || name.EndsWith("\\") || entry.Name.Length == 0)
                {
                    Directory.CreateDirectory(target);
                    continue;
                }
                string parent = Path.GetDirectoryName(target);
                if (!string.IsNullOrEmpty(parent))
                    Directory.CreateDirectory(parent);
                using (Stream input = entry.Open())
                using (FileStream output = new FileStream(target, FileMode.Create, FileAccess.Write, FileShare.None))
                {
                    int n;
                    while ((n = input.Read(buffer, 0, buffer.Length)) > 0)
                    {
                        output.Write(buffer, 0, n);
                        done += n;
                        Report(p0, p1, done, total);
                    }
                }
                try { File.SetLastWriteTime(target, entry.LastWriteTime.DateTime); }
                catch { }
            }
            SetSizeText(SizeText(total, total));
        }
    }

    public void CopyTree(string srcDir, string dstDir, double p0, double p1)
    {
        string source = Path.GetFullPath(srcDir).TrimEnd(Path.DirectorySeparatorChar, Path.AltDirectorySeparatorChar);
        string[] files = Directory.GetFiles(source, "*", SearchOption.AllDirectories);
        long total = 0;
        foreach (string file in files)
            total += new FileInfo(file).Length;
        if (total < 1)
            total = 1;
        long done = 0;
        byte[] buffer = new byte[CopyBlock];
        foreach (string file in files)
        {
            string relative = file.Substring(source.Length).TrimStart(Path.DirectorySeparatorChar, Path.AltDirectorySeparatorChar);
            string target = Path.Combine(dstDir, relative);
            string parent = Path.GetDirectoryName(target);
            if (!string.IsNullOrEmpty(parent))
                Directory.CreateDirectory(parent);
            long start = done;
            for (int attempt = 1; ; attempt++)
            {
                Exception failure = null;
                try
                {
                    using (FileStream input = new FileStream(file, FileMode.Open, FileAccess.Read, FileShare.Read))
                    using (FileStream output = new FileStream(target, FileMode.Create, FileAccess.Write, FileShare.None))
                    {
                        int n;
                        while ((n = input.Read(buffer, 0, buffer.Length)) > 0)
                        {
                            output.Write(buffer, 0, n);
                            done += n;
                            Report(p0, p1, done, total);
                        }
                    }
                }
                catch (IOException ex) { failure = ex; }
                catch (UnauthorizedAccessException ex) { failure = ex; }
                if (failure == null)
                    break;
                if (attempt >= CopyAttempts)
                    throw failure;
                // A file still held by the closing program: wait and try again from its start.
                done = start;
                SetProgress(p0 + (p1 - p0) * done / total);
                PumpFor(RetryPauseMs);
            }
            try { File.SetLastWriteTime(target, File.GetLastWriteTime(file)); }
            catch { }
        }
        SetSizeText(SizeText(total, total));
    }

    // ---- helpers ----

    private void Report(double p0, double p1, long done, long total)
    {
        SetProgress(p0 + (p1 - p0) * done / total);
        SetSizeText(SizeText(done, total));
        Pump();
    }

    private static string Megabytes(long bytes)
    {
        double mb = bytes / 1048576.0;
        string number = mb >= 10.0 ? mb.ToString("0", CultureInfo.InvariantCulture)
                                   : mb.ToString("0.0", CultureInfo.InvariantCulture);
        return number + " MB";
    }

    private static string SizeText(long done, long total)
    {
        return Megabytes(done) + " / " + Megabytes(total);
    }

    private void Repaint()
    {
        if (!IsDisposed)
            Invalidate();
    }

    private void OnTick(object sender, EventArgs e)
    {
        double gap = _target - _shown;
        if (Math.Abs(gap) < 0.04)
            _shown = _target;
        else
            _shown += gap * 0.14;
        Repaint();
    }

    private Color Accent1()
    {
        if (_state == 1) return Color.FromArgb(34, 197, 94);
        if (_state == 2) return Color.FromArgb(239, 68, 68);
        return Color.FromArgb(59, 130, 246);
    }

    private Color Accent2()
    {
        if (_state == 1) return Color.FromArgb(74, 222, 128);
        if (_state == 2) return Color.FromArgb(248, 113, 113);
        return Color.FromArgb(56, 189, 248);
    }

    private static GraphicsPath RoundRect(RectangleF r, float radius)
    {
        GraphicsPath path = new GraphicsPath();
        float rr = Math.Min(radius, Math.Min(r.Width, r.Height) / 2f);
        if (rr <= 0f)
        {
            path.AddRectangle(r);
            return path;
        }
        float d = 2f * rr;
        path.AddArc(r.X, r.Y, d, d, 180f, 90f);
        path.AddArc(r.Right - d, r.Y, d, d, 270f, 90f);
        path.AddArc(r.Right - d, r.Bottom - d, d, d, 0f, 90f);
        path.AddArc(r.X, r.Bottom - d, d, d, 90f, 90f);
        path.CloseFigure();
        return path;
    }

    private static Pen RoundPen(Color color, float width)
    {
        Pen pen = new Pen(color, width);
        pen.StartCap = LineCap.Round;
        pen.EndCap = LineCap.Round;
        pen.LineJoin = LineJoin.Round;
        return pen;
    }

    private static void DrawLine(Graphics g, string text, Font font, Color color, RectangleF rect, StringAlignment align)
    {
        using (StringFormat format = new StringFormat(StringFormatFlags.NoWrap))
        using (SolidBrush brush = new SolidBrush(color))
        {
            format.Trimming = StringTrimming.EllipsisCharacter;
            format.Alignment = align;
            format.LineAlignment = StringAlignment.Center;
            g.DrawString(text, font, brush, rect, format);
        }
    }

    // ---- painting ----

    protected override void OnPaint(PaintEventArgs e)
    {
        Graphics g = e.Graphics;
        g.SmoothingMode = SmoothingMode.AntiAlias;
        g.PixelOffsetMode = PixelOffsetMode.HighQuality;
        g.TextRenderingHint = TextRenderingHint.AntiAliasGridFit;
        g.InterpolationMode = InterpolationMode.HighQualityBicubic;

        double t = _clock.Elapsed.TotalSeconds;
        bool running = _state == 0;
        Color a1 = Accent1();
        Color a2 = Accent2();

        g.Clear(Background);

        // Corner glow, clipped to the rounded window.
        using (GraphicsPath window = RoundRect(new RectangleF(0f, 0f, FormWidth, FormHeight), CornerRadius))
        using (GraphicsPath glow = new GraphicsPath())
        {
            glow.AddEllipse(-150f, -170f, 470f, 340f);
            using (PathGradientBrush brush = new PathGradientBrush(glow))
            {
                brush.CenterColor = Color.FromArgb(46, a1);
                brush.SurroundColors = new Color[] { Color.FromArgb(0, a1) };
                Region old = g.Clip;
                g.SetClip(window, CombineMode.Intersect);
                g.FillPath(brush, glow);
                g.Clip = old;
                old.Dispose();
            }
        }

        // Border.
        using (GraphicsPath border = RoundRect(new RectangleF(0.5f, 0.5f, 459f, 195f), 9.5f))
        using (Pen pen = new Pen(Color.FromArgb(34, 255, 255, 255), 1f))
            g.DrawPath(pen, border);

        // Logo tile.
        RectangleF tile = new RectangleF(28f, 28f, 46f, 46f);
        using (GraphicsPath tilePath = RoundRect(tile, 13f))
        {
            RectangleF gradientRect = new RectangleF(tile.X, tile.Y - 1f, tile.Width, tile.Height + 2f);
            using (LinearGradientBrush brush = new LinearGradientBrush(gradientRect, Color.FromArgb(30, 36, 52),
                                                                       Color.FromArgb(19, 22, 32), LinearGradientMode.Vertical))
                g.FillPath(brush, tilePath);
            using (Pen pen = new Pen(Color.FromArgb(46, 255, 255, 255), 1f))
                g.DrawPath(pen, tilePath);
        }
        if (_logo != null)
        {
            g.DrawImage(_logo, new RectangleF(37f, 37f, 28f, 28f));
        }
        else
        {
            using (Pen pen = RoundPen(a2, 2.4f))
            {
                g.DrawLine(pen, 51f, 42f, 51f, 54f);
                g.DrawLines(pen, new PointF[] { new PointF(45f, 48f), new PointF(51f, 54f), new PointF(57f, 48f) });
                g.DrawLine(pen, 43f, 60f, 59f, 60f);
            }
        }

        // Ring and spinner.
        using (GraphicsPath ring = RoundRect(new RectangleF(23f, 23f, 56f, 56f), 17f))
        using (Pen pen = new Pen(Color.FromArgb(running ? 26 : 150, a1), 2f))
            g.DrawPath(pen, ring);
        if (running)
        {
            using (Pen pen = new Pen(a2, 2.6f))
            {
                pen.StartCap = LineCap.Round;
                pen.EndCap = LineCap.Round;
                float start = (float)((300.0 * t) % 360.0);
                g.DrawArc(pen, new RectangleF(27f, 27f, 48f, 48f), start, 70f);
            }
        }

        // Title and subtitle.
        DrawLine(g, _title, _titleFont, Color.FromArgb(248, 250, 252), new RectangleF(92f, 30f, 340f, 24f), StringAlignment.Near);
        DrawLine(g, _sub, _subFont, Color.FromArgb(148, 163, 184), new RectangleF(92f, 54f, 340f, 20f), StringAlignment.Near);

        // Status dot with its pulse.
        double pulse = 0.5 + 0.5 * Math.Sin(4.2 * t);
        float cx = 32f;
        float cy = 119f;
        if (running)
        {
            float halo = (float)(4.0 + 5.0 * pulse);
            int haloAlpha = Math.Max(0, Math.Min(255, (int)Math.Round(70.0 * (1.0 - pulse))));
            using (SolidBrush brush = new SolidBrush(Color.FromArgb(haloAlpha, a2)))
                g.FillEllipse(brush, cx - halo, cy - halo, 2f * halo, 2f * halo);
        }
        int dotAlpha = running ? Math.Max(0, Math.Min(255, (int)Math.Round(150.0 + 105.0 * pulse))) : 255;
        using (SolidBrush brush = new SolidBrush(Color.FromArgb(dotAlpha, a2)))
            g.FillEllipse(brush, cx - 3.5f, cy - 3.5f, 7f, 7f);

        // Status line and percentage.
        Color statusColor = _state == 2 ? Color.FromArgb(252, 165, 165) : Color.FromArgb(203, 213, 225);
        DrawLine(g, _status, _statusFont, statusColor, new RectangleF(46f, 108f, 326f, 22f), StringAlignment.Near);
        if (!_indeterminate)
        {
            string percent = "%" + ((int)Math.Round(_shown, MidpointRounding.AwayFromZero)).ToString(CultureInfo.InvariantCulture);
            DrawLine(g, percent, _percentFont, Color.FromArgb(248, 250, 252), new RectangleF(372f, 108f, 60f, 22f), StringAlignment.Far);
        }

        // Track and fill.
        RectangleF track = new RectangleF(28f, 142f, 404f, 8f);
        using (GraphicsPath trackPath = RoundRect(track, 4f))
        using (SolidBrush brush = new SolidBrush(Color.FromArgb(24, 255, 255, 255)))
            g.FillPath(brush, trackPath);

        RectangleF fill;
        if (_indeterminate)
        {
            float segment = track.Width * 0.32f;
            float position = (float)((0.85 * t) % 1.0);
            float left = track.X - segment + (track.Width + segment) * position;
            fill = RectangleF.Intersect(new RectangleF(left, track.Y, segment, track.Height), track);
        }
        else
        {
            float width = (float)(track.Width * _shown / 100.0);
            if (_shown > 0.0 && width < 8f)
                width = 8f;
            fill = new RectangleF(track.X, track.Y, Math.Min(width, track.Width), track.Height);
        }
        if (fill.Width > 0.5f)
        {
            RectangleF glowRect = fill;
            glowRect.Inflate(2f, 3f);
            using (GraphicsPath glowPath = RoundRect(glowRect, 7f))
            using (SolidBrush brush = new SolidBrush(Color.FromArgb(38, a1)))
                g.FillPath(brush, glowPath);
            using (GraphicsPath fillPath = RoundRect(fill, 4f))
            {
                RectangleF gradientRect = new RectangleF(fill.X - 1f, fill.Y, fill.Width + 2f, fill.Height);
                using (LinearGradientBrush brush = new LinearGradientBrush(gradientRect, a1, a2, LinearGradientMode.Horizontal))
                    g.FillPath(brush, fillPath);
                if (running)
                {
                    float band = 46f;
                    float position = (float)((0.7 * t) % 1.0);
                    float bandLeft = fill.X - band + (fill.Width + 2f * band) * position;
                    RectangleF bandRect = new RectangleF(bandLeft, fill.Y, band, fill.Height);
                    using (LinearGradientBrush shimmer = new LinearGradientBrush(bandRect, Color.Transparent, Color.Transparent,
                                                                                 LinearGradientMode.Horizontal))
                    {
                        ColorBlend blend = new ColorBlend(3);
                        blend.Colors = new Color[] { Color.FromArgb(0, 255, 255, 255), Color.FromArgb(90, 255, 255, 255),
                                                     Color.FromArgb(0, 255, 255, 255) };
                        blend.Positions = new float[] { 0f, 0.5f, 1f };
                        shimmer.InterpolationColors = blend;
                        Region old = g.Clip;
                        g.SetClip(fillPath, CombineMode.Intersect);
                        g.FillRectangle(shimmer, bandRect);
                        g.Clip = old;
                        old.Dispose();
                    }
                }
            }
        }

        // Size text and hint.
        Color small = Color.FromArgb(100, 116, 139);
        DrawLine(g, _sizeText, _smallFont, small, new RectangleF(28f, 160f, 170f, 20f), StringAlignment.Near);
        if (running)
            DrawLine(g, _hint, _smallFont, small, new RectangleF(190f, 160f, 242f, 20f), StringAlignment.Far);
    }
}
)CS";

}  // namespace orvu
