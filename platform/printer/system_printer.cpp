// The default printer through CUPS and the widths of its fonts through fontconfig and
// FreeType: the only place that includes their headers.

#include <cups/cups.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/socket.h>

#include <cstdio>
#include <string>

#include "platform/printer/print_destinations.hpp"
#include "platform/printer/printer_metrics.hpp"
#include "platform/shell/shell.hpp"
#include "platform/syslib/system_library.hpp"

namespace zeq::printer {
namespace {

// The libraries are loaded on first use, each once: most runs never ask for the printer
// and never measure a font.
struct CupsLibrary {
  // The member pointers take their types from the CUPS headers, so a call with wrong arguments
  // does not compile. The three library tables here follow the same pattern.
  syslib::SystemLibrary library{ZEQ_CUPS_LIBRARY};
  decltype(&::cupsDoRequest) cupsDoRequest = nullptr;
  decltype(&::cupsEncryption) cupsEncryption = nullptr;
  decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
  decltype(&::cupsGetNamedDest) cupsGetNamedDest = nullptr;
  decltype(&::cupsGetOption) cupsGetOption = nullptr;
  decltype(&::cupsServer) cupsServer = nullptr;
  decltype(&::httpAssembleURIf) httpAssembleURIf = nullptr;
  decltype(&::httpClose) httpClose = nullptr;
  decltype(&::httpConnect2) httpConnect2 = nullptr;
  decltype(&::httpSetTimeout) httpSetTimeout = nullptr;
  decltype(&::ippAddString) ippAddString = nullptr;
  decltype(&::ippDelete) ippDelete = nullptr;
  decltype(&::ippFindAttribute) ippFindAttribute = nullptr;
  decltype(&::ippFindNextAttribute) ippFindNextAttribute = nullptr;
  decltype(&::ippGetString) ippGetString = nullptr;
  decltype(&::ippGetCount) ippGetCount = nullptr;
  decltype(&::ippGetResolution) ippGetResolution = nullptr;
  decltype(&::ippNewRequest) ippNewRequest = nullptr;
  decltype(&::ippPort) ippPort = nullptr;

  // `connectScheduler` is the gate to these pointers: it gives up when the library is not loaded,
  // and the other functions call through them only after it has returned a connection.
  CupsLibrary() {
    library.bind(cupsDoRequest, "cupsDoRequest");
    library.bind(cupsEncryption, "cupsEncryption");
    library.bind(cupsFreeDests, "cupsFreeDests");
    library.bind(cupsGetNamedDest, "cupsGetNamedDest");
    library.bind(cupsGetOption, "cupsGetOption");
    library.bind(cupsServer, "cupsServer");
    library.bind(httpAssembleURIf, "httpAssembleURIf");
    library.bind(httpClose, "httpClose");
    library.bind(httpConnect2, "httpConnect2");
    library.bind(httpSetTimeout, "httpSetTimeout");
    library.bind(ippAddString, "ippAddString");
    library.bind(ippDelete, "ippDelete");
    library.bind(ippFindAttribute, "ippFindAttribute");
    library.bind(ippFindNextAttribute, "ippFindNextAttribute");
    library.bind(ippGetString, "ippGetString");
    library.bind(ippGetCount, "ippGetCount");
    library.bind(ippGetResolution, "ippGetResolution");
    library.bind(ippNewRequest, "ippNewRequest");
    library.bind(ippPort, "ippPort");
  }
};

// Built by the first caller and then shared.
const CupsLibrary& cups() {
  static const CupsLibrary loaded;
  return loaded;
}

struct FontconfigLibrary {
  syslib::SystemLibrary library{ZEQ_FONTCONFIG_LIBRARY};
  decltype(&::FcConfigDestroy) FcConfigDestroy = nullptr;
  decltype(&::FcConfigSubstitute) FcConfigSubstitute = nullptr;
  decltype(&::FcDefaultSubstitute) FcDefaultSubstitute = nullptr;
  decltype(&::FcFontMatch) FcFontMatch = nullptr;
  decltype(&::FcInitLoadConfigAndFonts) FcInitLoadConfigAndFonts = nullptr;
  decltype(&::FcPatternAddBool) FcPatternAddBool = nullptr;
  decltype(&::FcPatternAddDouble) FcPatternAddDouble = nullptr;
  decltype(&::FcPatternAddString) FcPatternAddString = nullptr;
  decltype(&::FcPatternCreate) FcPatternCreate = nullptr;
  decltype(&::FcPatternDestroy) FcPatternDestroy = nullptr;
  decltype(&::FcPatternGetInteger) FcPatternGetInteger = nullptr;
  decltype(&::FcPatternGetString) FcPatternGetString = nullptr;
  decltype(&::FcUtf8ToUcs4) FcUtf8ToUcs4 = nullptr;

  // Used only after `start` has found the library loaded; the same holds for the FreeType table
  // below.
  FontconfigLibrary() {
    library.bind(FcConfigDestroy, "FcConfigDestroy");
    library.bind(FcConfigSubstitute, "FcConfigSubstitute");
    library.bind(FcDefaultSubstitute, "FcDefaultSubstitute");
    library.bind(FcFontMatch, "FcFontMatch");
    library.bind(FcInitLoadConfigAndFonts, "FcInitLoadConfigAndFonts");
    library.bind(FcPatternAddBool, "FcPatternAddBool");
    library.bind(FcPatternAddDouble, "FcPatternAddDouble");
    library.bind(FcPatternAddString, "FcPatternAddString");
    library.bind(FcPatternCreate, "FcPatternCreate");
    library.bind(FcPatternDestroy, "FcPatternDestroy");
    library.bind(FcPatternGetInteger, "FcPatternGetInteger");
    library.bind(FcPatternGetString, "FcPatternGetString");
    library.bind(FcUtf8ToUcs4, "FcUtf8ToUcs4");
  }
};

const FontconfigLibrary& fontconfig() {
  static const FontconfigLibrary loaded;
  return loaded;
}

struct FreeTypeLibrary {
  syslib::SystemLibrary library{ZEQ_FREETYPE_LIBRARY};
  decltype(&::FT_Done_Face) FT_Done_Face = nullptr;
  decltype(&::FT_Done_FreeType) FT_Done_FreeType = nullptr;
  decltype(&::FT_Init_FreeType) FT_Init_FreeType = nullptr;
  decltype(&::FT_Load_Char) FT_Load_Char = nullptr;
  decltype(&::FT_New_Face) FT_New_Face = nullptr;
  decltype(&::FT_Set_Char_Size) FT_Set_Char_Size = nullptr;

  FreeTypeLibrary() {
    library.bind(FT_Done_Face, "FT_Done_Face");
    library.bind(FT_Done_FreeType, "FT_Done_FreeType");
    library.bind(FT_Init_FreeType, "FT_Init_FreeType");
    library.bind(FT_Load_Char, "FT_Load_Char");
    library.bind(FT_New_Face, "FT_New_Face");
    library.bind(FT_Set_Char_Size, "FT_Set_Char_Size");
  }
};

const FreeTypeLibrary& freetype() {
  static const FreeTypeLibrary loaded;
  return loaded;
}

// How long a scheduler may take to accept the connection and to answer: a missing one
// refuses at once; this only bounds a configured server that does not answer.
constexpr int kConnectMilliseconds = 500;
// In seconds, as httpSetTimeout takes it, whereas the connection limit is in milliseconds.
constexpr double kAnswerSeconds = 2.0;

// Gives the horizontal resolution in dots per inch, or 0 when the attribute is missing, has no
// value or is not positive. The caller takes 0 as "ask elsewhere or use the default".
int resolutionOfAttribute(ipp_attribute_t* attr) {
  if (!attr || cups().ippGetCount(attr) < 1) return 0;
  int y = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  const int x = cups().ippGetResolution(attr, 0, &y, &units);
  if (x <= 0) return 0;
  // An inch is 2.54 cm; adding 50 before the division by 100 rounds to the nearest. 236 per cm
  // gives 59944, then 59994 / 100 = 599 dots per inch.
  if (units == IPP_RES_PER_CM) return static_cast<int>((static_cast<long>(x) * 254 + 50) / 100);
  return x;
}

// The scheduler's default resolution of the destination, 0 when it has none.
int askDefaultResolution(http_t* http, cups_dest_t* dest) {
  char uri[HTTP_MAX_URI];
  // The address the scheduler gave for the queue is preferred. Only without it is one built from
  // the queue name, on the local host; httpAssembleURIf escapes characters the address could not
  // hold.
  if (const char* supported = cups().cupsGetOption("printer-uri-supported", dest->num_options, dest->options)) {
    std::snprintf(uri, sizeof uri, "%s", supported);
  } else if (cups().httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                                     cups().ippPort(), "/printers/%s", dest->name) != HTTP_URI_STATUS_OK) {
    return 0;
  }
  ipp_t* request = cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  // Names the printer the request is about. The next attribute limits the answer to the one value
  // needed.
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                      "printer-resolution-default");
  ipp_t* response = cups().cupsDoRequest(http, request, "/");  // frees the request
  int dpi = 0;
  // A null response means the request failed, and the result stays 0.
  if (response) {
    dpi = resolutionOfAttribute(cups().ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION));
    // The attribute belongs to the response, so its value has to be read before this.
    cups().ippDelete(response);
  }
  return dpi;
}

class SystemPrinterMetrics final : public PrinterMetrics {
 public:
  // Keeps its own copy of the printer data, so a later change of the default destination does not
  // reach this object.
  explicit SystemPrinterMetrics(const DefaultPrinter& p) : printer_(p) {}
  ~SystemPrinterMetrics() override {
    // Both pointers are null until a measurement has set them up, so destroying an object that
    // never measured does not load either library.
    if (freetype_) freetype().FT_Done_FreeType(freetype_);
    if (fonts_) fontconfig().FcConfigDestroy(fonts_);
  }
  SystemPrinterMetrics(const SystemPrinterMetrics&) = delete;
  SystemPrinterMetrics& operator=(const SystemPrinterMetrics&) = delete;

  bool hasPrinter() const override { return printer_.present; }
  int dotsPerInch() const override { return printer_.dotsPerInch; }

  std::optional<long> textAdvance(std::string_view text, const std::string& face, int points) override {
    // FreeType takes a size of 0 as the smallest it can make: a tiny advance, not an error.
    if (points <= 0) return std::nullopt;
    // The configuration and the FreeType instance are kept between calls, but the font file is
    // matched, opened and closed again for each measurement.
    if (!start()) return std::nullopt;
    std::string file;
    int index = 0;
    if (!matchFace(face, points, file, index)) return std::nullopt;
    FT_Face ftFace = nullptr;
    if (freetype().FT_New_Face(freetype_, file.c_str(), index, &ftFace) != 0) return std::nullopt;
    // Held in a variable so that the face is released whether or not the measurement succeeded.
    std::optional<long> advance = measure(ftFace, text, points);
    freetype().FT_Done_Face(ftFace);
    return advance;
  }

 private:
  // The font configuration is loaded on the first measurement: most runs never measure.
  bool start() {
    // Has to come first: the calls below go through pointers of these two libraries. After a
    // failure the next measurement tries again, and a font configuration already loaded is kept.
    if (!fontconfig().library.loaded() || !freetype().library.loaded()) return false;
    if (!fonts_) fonts_ = fontconfig().FcInitLoadConfigAndFonts();
    if (!fonts_) return false;
    if (!freetype_ && freetype().FT_Init_FreeType(&freetype_) != 0) {
      // Left null so that the destructor does not release it and a later call can retry.
      freetype_ = nullptr;
      return false;
    }
    return true;
  }

  // Finds the font file and the face index within it. Fontconfig answers with the nearest font it
  // has, so an uninstalled family usually yields the widths of a substitute rather than a failure.
  bool matchFace(const std::string& face, int points, std::string& file, int& index) {
    FcPattern* pattern = fontconfig().FcPatternCreate();
    if (!pattern) return false;
    // The face comes from a project file: it is the family and nothing else, never a
    // pattern text whose ':' and '=' would set further properties.
    const std::string family = face.substr(0, face.find('\0'));
    // Without a family the pattern goes on with only its size and the scalable wish, and the
    // configuration decides the font.
    if (!family.empty())
      fontconfig().FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    fontconfig().FcPatternAddDouble(pattern, FC_SIZE, points);
    fontconfig().FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been made on the pattern: first the
    // configured rules, then the defaults for what is still unset.
    fontconfig().FcConfigSubstitute(fonts_, pattern, FcMatchPattern);
    fontconfig().FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fontconfig().FcFontMatch(fonts_, pattern, &result);
    // The match is a pattern of its own, so the request can go now, before the early return.
    fontconfig().FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    bool found = fontconfig().FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
      // `path` points into `match`; the text is copied out before the match is destroyed.
      file = reinterpret_cast<const char*>(path);
      // A collection file holds several faces, and the index picks one. Without an index the first
      // face is used.
      if (fontconfig().FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    fontconfig().FcPatternDestroy(match);
    return found;
  }

  // Adds up the advances of the single characters, without kerning. An empty text gives 0.
  std::optional<long> measure(FT_Face face, std::string_view text, int points) {
    // A resolution of 0 or less falls back to 600.
    const int dpi = printer_.dotsPerInch > 0 ? printer_.dotsPerInch : kDefaultDotsPerInch;
    // The size is in 1/64 point, so 10 points are passed as 640. A width of 0 means "same as the
    // height". With the printer's resolution set here, one FreeType pixel is one printer dot.
    if (freetype().FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(points) * 64, static_cast<FT_UInt>(dpi),
                                    static_cast<FT_UInt>(dpi)) != 0)
      return std::nullopt;
    long sum = 0;  // 26.6 fixed point
    const auto* bytes = reinterpret_cast<const FcChar8*>(text.data());
    int left = static_cast<int>(text.size());
    while (left > 0) {
      FcChar32 code = 0;
      const int used = fontconfig().FcUtf8ToUcs4(bytes, &code, left);
      // Invalid UTF-8 fails the whole measurement rather than yielding a partial sum. Stopping at
      // 0 also keeps the loop from standing still.
      if (used <= 0) return std::nullopt;
      bytes += used;
      left -= used;
      // Hinted, as the printer driver sets the glyphs.
      if (freetype().FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) return std::nullopt;
      // The glyph slot is shared by the whole face and overwritten by the next FT_Load_Char, so
      // the advance is taken at once. A character the font lacks counts with the advance of its
      // missing-glyph sign.
      sum += face->glyph->advance.x;
    }
    // Rounded once at the end, so the fractions of single characters do not pile up. A sum of 2000
    // (31.25 dots) gives 2032 / 64 = 31, and 2016 (31.5 dots) gives 2048 / 64 = 32.
    return (sum + 32) / 64;
  }

  DefaultPrinter printer_;
  FcConfig* fonts_ = nullptr;
  FT_Library freetype_ = nullptr;
};

// Only the configured scheduler is asked, on a connection of our own with short
// time-outs; the destination enumeration would browse the network for printers.
http_t* connectScheduler(const std::string& server) {
  // Checked before cupsServer, which is itself one of the loaded functions.
  if (!cups().library.loaded()) return nullptr;
  const std::string host = server.empty() ? std::string(cups().cupsServer()) : server;
  // The 1 asks for a blocking connection. The caller owns what is returned and has to close it
  // with httpClose; null means no library or no scheduler in time.
  http_t* http = cups().httpConnect2(host.c_str(), cups().ippPort(), nullptr, AF_UNSPEC, cups().cupsEncryption(), 1,
                                     kConnectMilliseconds, nullptr);
  // No callback is given that could prolong the wait once the time is up.
  if (http) cups().httpSetTimeout(http, kAnswerSeconds, nullptr, nullptr);
  return http;
}

// Holds only the server name; each call opens and closes its own connection, so the answers
// reflect the scheduler's state at that moment.
class SystemPrintDestinations final : public PrintDestinations {
 public:
  explicit SystemPrintDestinations(std::string server) : server_(std::move(server)) {}

  std::string defaultName() override { return queryDefaultPrinter(server_).name; }

  int setDefault(const std::string& name) override {
    // Checked before anything else because the name becomes an argument of lpoptions, where one
    // starting with '-' would be read as an option.
    if (!isPlainDestinationName(name)) return kRefusedName;
    // lpoptions would wait for a scheduler that is not there.
    http_t* http = connectScheduler(server_);
    if (!http) return kNoScheduler;
    // The connection only served to show that a scheduler answers; lpoptions makes its own.
    cups().httpClose(http);
    std::vector<std::string> args;
    // The same server has to be named to lpoptions, or it would pick its own. For the server
    // "/run/cups/cups.sock" and the name "Office" the arguments are -h /run/cups/cups.sock -d
    // Office.
    if (!server_.empty()) args = {"-h", server_};
    args.push_back("-d");
    args.push_back(name);
    const shell::RunResult r = shell::currentShell().run("lpoptions", args, true);
    return r.error == 0 && r.exitStatus == 0 ? 0 : kSetFailed;
  }

  // An empty list can mean no scheduler, a failed request or no printers; the caller cannot tell
  // these apart.
  std::vector<std::string> names() override {
    std::vector<std::string> out;
    http_t* http = connectScheduler(server_);
    if (!http) return out;
    ipp_t* request = cups().ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    cups().ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    if (ipp_t* response = cups().cupsDoRequest(http, request, "/")) {  // frees the request
      // The answer repeats the attribute once for each printer, so the loop goes from attribute to
      // attribute and takes the first value of each. The names are copied into `out` before the
      // response is deleted.
      for (ipp_attribute_t* a = cups().ippFindAttribute(response, "printer-name", IPP_TAG_NAME); a;
           a = cups().ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME))
        if (const char* n = cups().ippGetString(a, 0, nullptr)) out.emplace_back(n);
      cups().ippDelete(response);
    }
    cups().httpClose(http);
    return out;
  }

 private:
  std::string server_;
};

}  // namespace

bool isPlainDestinationName(std::string_view name) {
  // The empty test has to come first, since front() needs at least one character. A '-' is refused
  // only in front: "Office-2" passes.
  if (name.empty() || name.front() == '-') return false;
  for (char ch : name) {
    const auto b = static_cast<unsigned char>(ch);
    // The byte is unsigned here, so bytes from 0x80 up pass and a UTF-8 name is accepted.
    if (b <= 0x20 || b == 0x7F || ch == '/' || ch == '#' || ch == '\\') return false;
  }
  return true;
}

std::unique_ptr<PrintDestinations> systemPrintDestinations(const std::string& server) {
  return std::make_unique<SystemPrintDestinations>(server);
}

DefaultPrinter queryDefaultPrinter(const std::string& server) {
  DefaultPrinter result;
  http_t* http = connectScheduler(server);
  // Returns the initial values: not present, no name, 600 dots per inch.
  if (!http) return result;
  // With no name given, CUPS looks up the default destination, including the one the user set with
  // lpoptions.
  if (cups_dest_t* dest = cups().cupsGetNamedDest(http, nullptr, nullptr)) {
    result.present = true;
    result.name = dest->name ? dest->name : "";
    // The user's own choice of resolution first, then the printer's default.
    int dpi = 0;
    if (const char* chosen = cups().cupsGetOption("printer-resolution", dest->num_options, dest->options))
      dpi = resolutionFromText(chosen);
    // Asked only when the user's option is missing or unreadable, which saves a request. An option
    // of "600x1200dpi" already gives 600.
    if (dpi <= 0) dpi = askDefaultResolution(http, dest);
    result.dotsPerInch = dpi > 0 ? dpi : kDefaultDotsPerInch;
    // Frees the destination with its options, so the name is copied and the resolution settled
    // before this.
    cups().cupsFreeDests(1, dest);
  }
  cups().httpClose(http);
  return result;
}

std::unique_ptr<PrinterMetrics> systemPrinterMetrics(const DefaultPrinter& printer) {
  return std::make_unique<SystemPrinterMetrics>(printer);
}

// The default is asked for once, here; after a change of the default destination new metrics have
// to be made.
std::unique_ptr<PrinterMetrics> systemPrinterMetrics() { return systemPrinterMetrics(queryDefaultPrinter()); }

}  // namespace zeq::printer
