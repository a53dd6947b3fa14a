/*
 * Supplies the small rules behind start-up, the main window and user notices: reading the command
 * line, timing and placing the splash, keeping the window placement, turning stored bytes into
 * screen text and wording messages. Most are plain functions that work from their arguments alone.
 * Placement and recent files go through a registry profile, pane texts arrive as bus messages, and
 * notices end in message boxes.
 */
#include "app/wx_interim.hpp"

#include <cstdlib>
#include <filesystem>

#include "app/wx_message_boxes.hpp"
#include "platform/codepage/codepage.hpp"
#include "store/app_context.hpp"
#include "store/settings_store.hpp"

namespace zeq::ui::interim {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

MessageIcon messageIcon(NoticeIcon icon) {
  switch (icon) {
    case NoticeIcon::Information: return MessageIcon::Information;
    case NoticeIcon::Warning: return MessageIcon::Warning;
    case NoticeIcon::Error: return MessageIcon::Error;
  }
  return MessageIcon::Information;
}

}  // namespace

// Parsing stops at the first refused argument, and what was read before it stays in the result.
// When several language switches are given the last one counts: "-e -F" gives 1.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (const std::string& a : args) {
    const bool dash = a.size() == 2 && a[0] == '-';
    // "/e" and "/f" are switches only where no file of that name is meant.
    const bool slash = a.size() == 2 && a[0] == '/' && !std::filesystem::exists(a);
    if ((dash || slash) && (lower(a[1]) == 'e' || lower(a[1]) == 'f')) {
      line.language = lower(a[1]) == 'f' ? 1 : 0;
      continue;
    }
    // This also refuses a lone "-" and longer options such as "-french". An unknown argument with
    // a slash, such as "/x", goes on as a file name, because it may be an absolute path.
    if (!a.empty() && a[0] == '-') {
      line.refused = a;
      return line;
    }
    if (!line.fileName.empty()) {
      line.refused = a;
      return line;
    }
    line.fileName = a;
  }
  return line;
}

std::string refusalMessage(const std::string& argument) {
  return "vantorq: the command-line argument \"" + argument +
         "\" is not accepted.\nUsage: vantorq [-e | -f] [PROJECT-FILE]\n  -e, /e   English interface\n"
         "  -f, /f   French interface\n";
}

// Unsigned subtraction keeps the result right when the tick count wraps: from 0xFFFFFF00 to
// 0x00000900 it gives 0xA00, that is 2560 ms, so the time is up.
bool splashTimeIsUp(std::uint32_t now, std::uint32_t start) {
  return static_cast<std::uint32_t>(now - start) > kSplashMilliseconds;
}

// A picture larger than the screen gets a negative origin: width 1000 on a screen of 800 starts at
// -100.
std::pair<int, int> splashOrigin(int screenWidth, int screenHeight, int width, int height) {
  return {(screenWidth - width) / 2, (screenHeight - height) / 2};
}

// "10,20,810,620" sets bottom 620, right 810, then top 20 and left 10. With "810,620" only bottom
// is set: the remaining "810" has no comma before it, so the loop ends. A stored flag other than 1
// leaves `maximised` as the caller set it.
void readPlacement(const registry::Profile& profile, Placement& placement) {
  if (profile.getInt(kSettingsSection, "WindowMaximised", 0xFFFF) == 1) placement.maximised = true;
  std::string pos = profile.getString(kSettingsSection, "WindowPos", "");
  // From the right: bottom, then right, then top with the left before it.
  int* const fields[] = {&placement.bottom, &placement.right, &placement.top};
  for (int* field : fields) {
    const std::size_t comma = pos.rfind(',');
    if (comma == std::string::npos) return;
    *field = std::atoi(pos.c_str() + comma + 1);
    pos.resize(comma);
    if (field == &placement.top) placement.left = std::atoi(pos.c_str());
  }
}

void writePlacement(registry::Profile& profile, const Placement& placement) {
  profile.writeInt(kSettingsSection, "WindowMaximised", placement.maximised ? 1 : 0);
  // The order left, top, right, bottom must match what readPlacement takes apart from the right.
  const std::string pos = std::to_string(placement.left) + "," + std::to_string(placement.top) + "," +
                          std::to_string(placement.right) + "," + std::to_string(placement.bottom);
  profile.writeString(kSettingsSection, "WindowPos", &pos);
}

// Gaps close up, so a path's index in the result need not match its "File" number.
std::vector<std::string> readRecentFiles(const registry::Profile& profile) {
  std::vector<std::string> files;
  for (int i = 1; i <= kRecentFileCount; ++i) {
    std::string path = profile.getString("Recent File List", "File" + std::to_string(i), "");
    if (!path.empty()) files.push_back(std::move(path));
  }
  return files;
}

namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(const std::string& s) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = at(i);
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    // Lead bytes 0xC0 and 0xC1 could only start overlong forms, and those above 0xF4 only values
    // beyond U+10FFFF, so both fall through to the refusal. For 0xE0, 0xED, 0xF0 and 0xF4 the
    // narrower second-byte range does the same work: ED A0 80, a surrogate, fails because A0 is
    // above 9F.
    if (c < 0x80) n = 1;
    else if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
      n = 3;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // A sequence cut off by the end of the string is refused here, before the loop below would
    // read past it.
    if (i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char b = at(i + k);
      if (k == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

}  // namespace

std::string screenText(const std::string& bytes, messages::TextKind kind) {
  switch (kind) {
    case messages::TextKind::oem: return codepage::cp437ToUtf8(bytes);
    case messages::TextKind::ansi: return codepage::cp1252ToUtf8(bytes);
    case messages::TextKind::utf8: return bytes;
    // For example, "caf" followed by the single byte E9 is not valid UTF-8, so the whole string is
    // converted from Windows-1252 and ends in "é".
    case messages::TextKind::host: return validUtf8(bytes) ? bytes : codepage::cp1252ToUtf8(bytes);
  }
  return bytes;
}

std::string composeTitle(const std::string& programName, const std::string& documentName) {
  return documentName.empty() ? programName : programName + " - " + documentName;
}

// The handlers keep a reference to the bundle, which must therefore outlive them on the bus; the
// setter is copied into each. Messages with another payload type are ignored.
void installPaneMessages(messages::MessageBus& bus, const strings::ResourceBundle& bundle, PaneSetter setPane) {
  bus.setHandler(messages::kSetMessageText, [&bundle, setPane](const messages::Message& m) -> std::intptr_t {
    const auto* status = std::get_if<messages::StatusText>(&m.payload);
    if (!status) return 0;
    // A text takes precedence over a string id. An empty text with id 0 clears the pane, and so
    // does an id that the bundle lacks.
    if (!status->text.empty() || status->stringId == 0) {
      setPane(0, status->text, status->kind);
    } else {
      const std::string* text = bundle.strings().text(status->stringId);
      setPane(0, text ? *text : std::string(), messages::TextKind::utf8);
    }
    return 0;
  });
  const std::pair<int, int> panes[] = {
      {messages::kSetPane1Text, 1}, {messages::kSetPane2Text, 2}, {messages::kSetPane3Text, 3}};
  for (const auto& [id, pane] : panes) {
    bus.setHandler(id, [setPane, pane = pane](const messages::Message& m) -> std::intptr_t {
      if (const auto* text = std::get_if<messages::PaneText>(&m.payload)) setPane(pane, text->text, text->kind);
      return 0;
    });
  }
}

// Any language value other than 1 gets the English page. An empty folder gives a path relative to
// the current directory.
std::string helpContentsPage(const std::string& programFolder, int language) {
  std::string folder = programFolder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + (language == 1 ? "Help/PLWTarn/index.html" : "Help/ZEQTarn/index.html");
}

// A string missing from the bundle still yields a readable line: id 12 with arguments "a" and "b"
// gives "notice 12: a b".
std::string Notices::text(int stringId, const std::vector<std::string>& args) const {
  if (bundle_.strings().text(stringId)) return bundle_.strings().format(stringId, args);
  std::string line = "notice " + std::to_string(stringId) + ":";
  for (const auto& a : args) line += " " + a;
  return line;
}

void Notices::information(int stringId, const std::vector<std::string>& args) {
  boxes_.message(text(stringId, args), {}, MessageIcon::Information);
}

void Notices::notice(int stringId, const std::vector<std::string>& args, NoticeIcon icon) {
  boxes_.message(text(stringId, args), {}, messageIcon(icon));
}

void Notices::warning(const std::string& text, const std::string& caption, NoticeIcon icon) {
  boxes_.message(text, caption, messageIcon(icon));
}

// The wording is built here rather than taken from the bundle, so it is English in both languages.
void Notices::fileError(const std::string& path, int code) {
  boxes_.message("The file " + path + " could not be used (rc=" + std::to_string(code) + ").", {},
                 MessageIcon::Error);
}

}  // namespace zeq::ui::interim
