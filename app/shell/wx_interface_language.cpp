#include "app/shell/wx_interface_language.hpp"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wx/intl.h>
#include <wx/translation.h>

namespace zeq::ui {

namespace {

bool isPlainC(const char* name) { return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0; }

// GTK looks its texts up with gettext, which follows LANGUAGE only when the messages
// locale is not the bare "C" one: a UTF-8 "C" (there on current systems) serves, else any
// UTF-8 locale the machine has. gettext forgets what it found for the language before only
// when the locale changes, so it is changed twice: to "C" and back.
void tellGettext(int language) {
  ::setenv("LANGUAGE", language == 1 ? "fr" : "en", 1);
  const char* now = std::setlocale(LC_MESSAGES, nullptr);
  const std::string kept = isPlainC(now) ? std::string() : std::string(now);
  std::setlocale(LC_MESSAGES, "C");
  if (!kept.empty() && std::setlocale(LC_MESSAGES, kept.c_str())) return;
  for (const char* name : {"C.UTF-8", "C.utf8", "fr_FR.UTF-8", "fr_CA.UTF-8", "en_US.UTF-8", "en_GB.UTF-8"})
    if (std::setlocale(LC_MESSAGES, name)) return;
}

}  // namespace

void useInterfaceLanguage(int language) {
  // No wxLocale: it would set the whole C locale, and a French one writes decimal commas.
  auto* translations = new wxTranslations;
  if (language == 1) {
    translations->SetLanguage(wxLANGUAGE_FRENCH);
    translations->AddStdCatalog();
  } else {
    translations->SetLanguage(wxLANGUAGE_ENGLISH_US);
  }
  wxTranslations::Set(translations);  // wx owns it, and deletes the one before
  tellGettext(language);
}

}  // namespace zeq::ui
