// The default printer through CUPS and the widths of its fonts through fontconfig and
// FreeType: the only place that includes their headers.

#include <cups/cups.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <sys/socket.h>

#include <cstdio>
#include <string>

#include "platform/printer/printer_metrics.hpp"

namespace zeq::printer {
namespace {

// How long a scheduler may take to accept the connection and to answer: a missing one
// refuses at once; this only bounds a configured server that does not answer.
constexpr int kConnectMilliseconds = 500;
constexpr double kAnswerSeconds = 2.0;

int resolutionOfAttribute(ipp_attribute_t* attr) {
  if (!attr || ippGetCount(attr) < 1) return 0;
  int y = 0;
  ipp_res_t units = IPP_RES_PER_INCH;
  const int x = ippGetResolution(attr, 0, &y, &units);
  if (x <= 0) return 0;
  if (units == IPP_RES_PER_CM) return static_cast<int>((static_cast<long>(x) * 254 + 50) / 100);
  return x;
}

// The scheduler's default resolution of the destination, 0 when it has none.
int askDefaultResolution(http_t* http, cups_dest_t* dest) {
  char uri[HTTP_MAX_URI];
  if (const char* supported = cupsGetOption("printer-uri-supported", dest->num_options, dest->options)) {
    std::snprintf(uri, sizeof uri, "%s", supported);
  } else if (httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                              "/printers/%s", dest->name) != HTTP_URI_STATUS_OK) {
    return 0;
  }
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
               "printer-resolution-default");
  ipp_t* response = cupsDoRequest(http, request, "/");  // frees the request
  int dpi = 0;
  if (response) {
    dpi = resolutionOfAttribute(ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION));
    ippDelete(response);
  }
  return dpi;
}

class SystemPrinterMetrics final : public PrinterMetrics {
 public:
  explicit SystemPrinterMetrics(const DefaultPrinter& p) : printer_(p) {}
  ~SystemPrinterMetrics() override {
    if (freetype_) FT_Done_FreeType(freetype_);
    if (fonts_) FcConfigDestroy(fonts_);
  }
  SystemPrinterMetrics(const SystemPrinterMetrics&) = delete;
  SystemPrinterMetrics& operator=(const SystemPrinterMetrics&) = delete;

  bool hasPrinter() const override { return printer_.present; }
  int dotsPerInch() const override { return printer_.dotsPerInch; }

  std::optional<long> textAdvance(std::string_view text, const std::string& face, int points) override {
    // FreeType takes a size of 0 as the smallest it can make: a tiny advance, not an error.
    if (points <= 0) return std::nullopt;
    if (!start()) return std::nullopt;
    std::string file;
    int index = 0;
    if (!matchFace(face, points, file, index)) return std::nullopt;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(freetype_, file.c_str(), index, &ftFace) != 0) return std::nullopt;
    std::optional<long> advance = measure(ftFace, text, points);
    FT_Done_Face(ftFace);
    return advance;
  }

 private:
  // The font configuration is loaded on the first measurement: most runs never measure.
  bool start() {
    if (!fonts_) fonts_ = FcInitLoadConfigAndFonts();
    if (!fonts_) return false;
    if (!freetype_ && FT_Init_FreeType(&freetype_) != 0) {
      freetype_ = nullptr;
      return false;
    }
    return true;
  }

  bool matchFace(const std::string& face, int points, std::string& file, int& index) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return false;
    // The face comes from a project file: it is the family and nothing else, never a
    // pattern text whose ':' and '=' would set further properties.
    const std::string family = face.substr(0, face.find('\0'));
    if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(pattern, FC_SIZE, points);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(fonts_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(fonts_, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* path = nullptr;
    bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (found) {
      file = reinterpret_cast<const char*>(path);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    }
    FcPatternDestroy(match);
    return found;
  }

  std::optional<long> measure(FT_Face face, std::string_view text, int points) {
    const int dpi = printer_.dotsPerInch > 0 ? printer_.dotsPerInch : kDefaultDotsPerInch;
    if (FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(points) * 64, static_cast<FT_UInt>(dpi),
                         static_cast<FT_UInt>(dpi)) != 0)
      return std::nullopt;
    long sum = 0;  // 26.6 fixed point
    const auto* bytes = reinterpret_cast<const FcChar8*>(text.data());
    int left = static_cast<int>(text.size());
    while (left > 0) {
      FcChar32 code = 0;
      const int used = FcUtf8ToUcs4(bytes, &code, left);
      if (used <= 0) return std::nullopt;
      bytes += used;
      left -= used;
      // Hinted, as the printer driver sets the glyphs.
      if (FT_Load_Char(face, code, FT_LOAD_DEFAULT) != 0) return std::nullopt;
      sum += face->glyph->advance.x;
    }
    return (sum + 32) / 64;
  }

  DefaultPrinter printer_;
  FcConfig* fonts_ = nullptr;
  FT_Library freetype_ = nullptr;
};

}  // namespace

DefaultPrinter queryDefaultPrinter(const std::string& server) {
  DefaultPrinter result;
  // Only the configured scheduler is asked, on a connection of our own with short
  // time-outs; the destination enumeration would browse the network for printers.
  const std::string host = server.empty() ? std::string(cupsServer()) : server;
  http_t* http = httpConnect2(host.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMilliseconds,
                              nullptr);
  if (!http) return result;
  httpSetTimeout(http, kAnswerSeconds, nullptr, nullptr);
  if (cups_dest_t* dest = cupsGetNamedDest(http, nullptr, nullptr)) {
    result.present = true;
    result.name = dest->name ? dest->name : "";
    // The user's own choice of resolution first, then the printer's default.
    int dpi = 0;
    if (const char* chosen = cupsGetOption("printer-resolution", dest->num_options, dest->options))
      dpi = resolutionFromText(chosen);
    if (dpi <= 0) dpi = askDefaultResolution(http, dest);
    result.dotsPerInch = dpi > 0 ? dpi : kDefaultDotsPerInch;
    cupsFreeDests(1, dest);
  }
  httpClose(http);
  return result;
}

std::unique_ptr<PrinterMetrics> systemPrinterMetrics(const DefaultPrinter& printer) {
  return std::make_unique<SystemPrinterMetrics>(printer);
}

std::unique_ptr<PrinterMetrics> systemPrinterMetrics() { return systemPrinterMetrics(queryDefaultPrinter()); }

}  // namespace zeq::printer
