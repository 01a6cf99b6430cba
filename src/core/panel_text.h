#pragma once
// Panel texts read as the panel means them.
//
// Many panels store their texts HTML-escaped ("Tom &amp; Jerry", "&quot;özet&quot;",
// "&#039;") and some put markup into plots ("<b>Yeni</b> sezon<br />"). The
// answers are read once, where they arrive, so that every screen, the search,
// the stores and the offline cache see the same plain text: entities are
// decoded and, in plot-like texts, tags are dropped (a line break tag becomes
// a line break). Panel text is never shown as rich text anyway; this only
// keeps the tags from being shown as text.
//
// PHP panels with notices switched on print them before their JSON
// ("<br />\n<b>Notice</b>:  Undefined index: ... on line <b>12</b><br />\n{...}");
// such a prefix is dropped so that the JSON after it is read.
//
// No widget headers here.
#include <QString>

#include <string>
#include <string_view>

namespace orvu {

// |text| with HTML character references decoded: the common named ones
// (&amp; &quot; &apos; &lt; &gt; &nbsp; and a few more), decimal (&#039;) and
// hexadecimal (&#x27;) ones. A reference that is unknown, not closed by ";" or
// names no character (a surrogate, zero, beyond U+10FFFF) stays as written;
// control characters other than tab and line breaks are dropped. One pass:
// "&amp;amp;" gives "&amp;".
QString decode_html_entities(const QString& text);
// |text| without HTML markup tags ("<b>", "</i>", "<a href=...>", "<br />"):
// line break and paragraph tags become a line break; other tags are dropped.
// Only a bracket that opens a tag of an HTML element is markup: "a < b",
// "<3" and "<yok>" stay as they are. Line breaks left at the start and the
// end go.
QString strip_html_tags(const QString& text);
// Both, references first: markup that the panel escaped ("&lt;br&gt;",
// "&lt;b&gt;...&lt;/b&gt;") goes as the markup it is, while brackets it
// escaped around no markup ("&lt;yok&gt;", "a &lt; b &gt; c") stay as text.
QString plain_panel_text(const QString& text);

// Whether a record key names a text whose markup is dropped (plots and
// descriptions).
bool is_markup_text_key(std::string_view key);
// Whether a record key names an address or a credential, whose text is kept
// byte for byte.
bool is_verbatim_text_key(std::string_view key);

// The same on a panel's JSON answer, in place, before it is parsed: every
// string value is decoded as decode_html_entities decodes its text, except
// those of address and credential keys; plot-like values are made plain as
// plain_panel_text makes them. Keys, numbers and the structure are left as
// they are, so a valid answer stays valid with the same records; the text
// only gets shorter. Nothing is moved when no string holds a "&" or, in a
// plot, a "<" (written as they are or as escapes); the text is not walked
// at all when it holds no "<", no "&" followed closely enough by a ";" to
// end a reference and no escape of either. A string that is not JSON, and a
// container nested too deep, are left for the parser to refuse.
void decode_panel_json_text(std::string& text);

// Drops a block of PHP notices/warnings ("Notice", "Warning", "Deprecated",
// "Strict Standards") printed before the JSON of |body|: true when such a
// prefix was found and removed. A body that begins with JSON, or whose
// prefix is anything else (an HTML page), is left alone.
bool strip_php_messages(std::string& body);

// Whether a 200 body is a web page (a proxy's maintenance or error page)
// rather than panel data: after blanks and a byte order mark it begins with
// "<" (and no JSON was found in it).
bool looks_like_web_page(std::string_view body);

// A stream extension as panels write it (".mp4", " MKV ") in the form the
// addresses use: blanks and leading dots dropped, lower-cased. Whether the
// result is usable is decided where the address is built.
QString normal_extension(const QString& extension);

// A panel address as the user typed it: blanks dropped and "http://" put in
// front when it names no scheme ("panel.example.com:8080").
QString panel_address_with_scheme(const QString& address);

}  // namespace orvu
