#pragma once
// The texts the toolkits write themselves (wx's stock labels and the dialogs wx builds,
// GTK's file chooser and font chooser) in the interface language: wx's own French
// catalogue "wxstd" for a French interface, and GTK's message catalogues told the
// language. The process locale stays "C" for everything but messages: the data side reads
// and writes numbers with a decimal point whatever the language.

namespace zeq::ui {

// 0 English, 1 French; called again for a later run in the same process.
void useInterfaceLanguage(int language);

}  // namespace zeq::ui
