#pragma once
// The facts of the machine the program runs on, behind an interface so that tests give
// their own.

#include <string>

namespace zeq::environment {

class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::string currentFolder() = 0;      // empty when it cannot be read
  virtual std::string programPath() = 0;        // the running executable; empty when unknown
  virtual std::string documentsFolder() = 0;    // XDG_DOCUMENTS_DIR, else $HOME/Documents when it exists, else empty
  virtual std::string installDataFolder() = 0;  // <prefix>/share of the installed program
  virtual std::string sourceDataFolder() = 0;   // the source tree's data folder of a build-tree program, else empty
  // The build tree's folder of the data files the build makes (<build tree>/data) for a
  // program in its build tree, else empty. For those files it comes before the source
  // tree's folder, which the build never writes.
  virtual std::string buildDataFolder() { return {}; }
  // Where per-user data files go: $XDG_DATA_HOME when it is an absolute path, else
  // $HOME/.local/share; empty without a home folder. Callers add their own folders below.
  virtual std::string dataHomeFolder() { return {}; }
  virtual std::string homeFolder() = 0;
  virtual std::string userName() = 0;
  virtual std::string hostName() = 0;
  // The program's own converter-module folder: <build tree>/converters for a program in
  // its build tree, else <prefix>/lib/<program>/converters. Empty where a machine has none.
  virtual std::string converterFolder() { return {}; }
  // The program's own folder of the modules it loads at their first use: <build tree>/lib
  // for a program in its build tree, else <prefix>/lib/<program>.
  virtual std::string moduleFolder() { return {}; }
};

// The real machine (getcwd, /proc/self/exe, user-dirs.dirs, getpwuid_r, gethostname).
Environment& systemEnvironment();

}  // namespace zeq::environment
