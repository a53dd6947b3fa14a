/*
 * Turns a help request into one page of a help folder and hands it to the desktop's opener or to
 * the program's own viewer. showContextHelp derives the folder from the help file path, looks the
 * topic up in the folder's topics table and falls back on index.html; showHelpPage then makes the
 * path absolute, checks that the file exists and starts xdg-open with a file URI. helpLinkTarget
 * resolves a link against the shown page, and pageForHelpWindow rewrites a page's HTML for the
 * viewer. No state is kept here between calls, so the topics table is read again for each topic
 * request.
 */
#include "ui/context_help.hpp"

#include <cerrno>
#include <charconv>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/strings/resource_ids.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/files/lines.hpp"
#include "platform/messages/message_bus.hpp"
#include "platform/shell/shell.hpp"
#include "platform/strings/string_bundle.hpp"
#include "store/system_preferences.hpp"
#include "store/workspace_calls.hpp"

namespace zeq::ui {
namespace {

// stat follows symbolic links, so a link to a regular file passes; a folder, a missing file or a
// failing stat gives false.
bool isFile(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Without a bus the message is dropped; without a bundle the English text stands in. The path is
// converted first because the payload is marked as UTF-8.
void tellInPane0(const HelpServices& s, const std::string& path) {
  if (!s.bus) return;
  messages::Message m;
  m.id = messages::kSetMessageText;
  const std::string shown = codepage::hostToUtf8(path);
  m.payload = messages::StatusText{0,
                                   s.strings ? s.strings->format(strings::ids::kHelpFileMissing, {shown})
                                             : "The help file " + shown + " was not found.",
                                   messages::TextKind::utf8};
  s.bus->send(m);
}

}  // namespace

std::string helpFilePath(const SystemPreferences& prefs, int language) {
  const std::string name = language == 0 ? "Help/ZEQTarn.chm" : "Help/PLWTarn.chm";
  if (prefs.workingFolder.empty()) return name;
  std::string folder(prefs.programFolder.view());
  // An empty program folder gets no slash, which would make the name start at the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + name;
}

std::string helpFolderOf(const std::string& helpFile) {
  std::string folder = helpFile;
  const std::size_t slash = folder.rfind('/');
  const std::size_t dot = folder.rfind('.');
  // Only a dot behind the last slash starts an extension: "a.b/help" keeps its dot, since that one
  // belongs to a folder.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) folder.erase(dot);
  return folder + "/";
}

std::map<int, std::string> readHelpTopics(const std::string& folder) {
  std::map<int, std::string> topics;
  files::Lines lines;
  // An unreadable table gives an empty map, which showContextHelp treats like an unknown topic: it
  // shows index.html.
  if (files::readFileLines(folder + "topics", lines) != 0) return topics;
  for (const std::string& raw : lines) {
    std::string line = raw;
    // A carriage return left from a DOS line end would otherwise become part of the page name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab + 1 >= line.size()) continue;
    int id = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + tab, id);
    // The number must fill the whole field before the tab: "101" is taken, while "101 " stops at
    // the space and is skipped, as are an empty field and a value too large for int.
    if (ec != std::errc() || end != line.data() + tab) continue;
    // emplace leaves an existing entry alone, so the first line for an id wins over later ones.
    topics.emplace(id, line.substr(tab + 1));
  }
  return topics;
}

std::string fileUri(const std::string& path, const std::string& anchor) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "file://";
  for (char ch : path) {
    // Unsigned, because a negative char would index outside hex below. Byte 0xC3 is 195: 195 >> 4
    // is 12 and 195 & 15 is 3, which gives "%C3".
    const auto b = static_cast<unsigned char>(ch);
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '/' ||
                       b == '-' || b == '_' || b == '.' || b == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  if (!anchor.empty()) out += "#" + anchor;
  return out;
}

std::optional<HelpLink> helpLinkTarget(const std::string& shownPage, const std::string& href) {
  const std::size_t hash = href.find('#');
  const std::string name = href.substr(0, hash);
  const std::string anchor = hash == std::string::npos ? std::string() : href.substr(hash + 1);
  if (name.empty()) {
    if (anchor.empty()) return std::nullopt;
    return HelpLink{{}, anchor};
  }
  // What passes is a bare name, so joining it to the shown page's folder cannot lead to another
  // folder.
  if (name.find('/') != std::string::npos || name.find(':') != std::string::npos || name == "." || name == "..")
    return std::nullopt;
  const std::size_t slash = shownPage.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  // The folder part keeps its slash: "/h/a.html" with the link "b.html#x" gives "/h/b.html" and
  // the anchor "x".
  return HelpLink{shownPage.substr(0, slash + 1) + name, anchor};
}

std::string pageForHelpWindow(const std::string& html) {
  const bool french = html.find("<html lang=\"fr\"") != std::string::npos;
  // UTF-8: « and a no-break space, or “; their closing ones.
  const std::string open = french ? "\xC2\xAB\xC2\xA0" : "\xE2\x80\x9C";
  const std::string close = french ? "\xC2\xA0\xC2\xBB" : "\xE2\x80\x9D";
  std::string out;
  out.reserve(html.size() + html.size() / 8);
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t lt = html.find('<', at);
    if (lt == std::string::npos) {
      out.append(html, at, std::string::npos);
      break;
    }
    out.append(html, at, lt - at);
    const std::size_t gt = html.find('>', lt);
    // A tag that is never closed is copied as it stands, with the rest of the page.
    if (gt == std::string::npos) {
      out.append(html, lt, std::string::npos);
      break;
    }
    const std::string tag = html.substr(lt, gt - lt + 1);
    at = gt + 1;
    if (tag == "<q>") {
      out += open;
      continue;
    }
    if (tag == "</q>") {
      out += close;
      continue;
    }
    out += tag;
    // End tags, comments and declarations are copied without looking for an id.
    if (tag.size() < 2 || tag[1] == '/' || tag[1] == '!') continue;
    // The leading space keeps attributes such as data-id from matching. With the space at position
    // 3 of an h2 tag, the value starts at 8, just behind the opening quote.
    const std::size_t id = tag.find(" id=\"");
    if (id == std::string::npos) continue;
    const std::size_t from = id + 5;
    const std::size_t to = tag.find('"', from);
    if (to != std::string::npos && to > from) out += "<a name=\"" + tag.substr(from, to - from) + "\"></a>";
  }
  return out;
}

int showContextHelp(const void* /*owner*/, const std::string& helpFile, int command, int topic,
                    const HelpServices& services) {
  const std::string folder = helpFolderOf(helpFile);
  std::string page = "index.html";
  std::string anchor;
  // Any other command, and a topic the table does not hold, keeps index.html without an anchor.
  if (command == kHelpShowTopic) {
    const auto topics = readHelpTopics(folder);
    if (auto it = topics.find(topic); it != topics.end()) {
      page = it->second;
      if (const std::size_t hash = page.find('#'); hash != std::string::npos) {
        // The anchor is copied before the erase below cuts it off the page name.
        anchor = page.substr(hash + 1);
        page.erase(hash);
      }
    }
  }
  // The topics file names pages of its own folder only.
  if (page.empty() || page.front() == '/' || page.find("..") != std::string::npos) {
    // The anchor belonged to the refused page, so it is dropped with it. An entry that is only
    // "#name" also ends here, as its page is empty.
    page = "index.html";
    anchor.clear();
  }
  return showHelpPage(folder + page, anchor, services);
}

int showHelpPage(std::string path, const std::string& anchor, const HelpServices& services) {
  if (!path.empty() && path.front() != '/') {
    // A relative help path (no working folder known) is taken from the current folder.
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
  }
  if (!isFile(path)) {
    tellInPane0(services, path);
    return 0;
  }
  shell::Shell& sh = services.shell ? *services.shell : shell::currentShell();
  // Not waited for: on a plain desktop xdg-open runs the browser in its own process and
  // would hold the program until the browser quits. A failed start is known here; an
  // opener that finds no browser says so by its exit status, later.
  HelpPageViewer* viewer = services.viewer;
  shell::RunResult r;
  if (viewer) {
    // showPageLater is called now, before the opener starts, so the callback holds the function it
    // returned and not the viewer, which may be gone by the time the exit status arrives.
    r = sh.start("xdg-open", {fileUri(path, anchor)}, [later = viewer->showPageLater(path, anchor)](int status) {
      if (status != 0) later();
    });
  } else {
    r = sh.run("xdg-open", {fileUri(path, anchor)}, false);
  }
  if (r.error == 0) return 1;
  // The opener did not start, so its callback cannot be relied on to show the page; the viewer
  // shows it at once.
  if (viewer) {
    viewer->showPage(path, anchor);
    return 1;
  }
  // Only a missing opener is told to the user; other start errors are seen in the returned 0
  // alone.
  if (r.error == ENOENT && services.notices)
    services.notices->notice(strings::ids::kNoDesktopOpener, {}, NoticeIcon::Warning);
  return 0;
}

}  // namespace zeq::ui
