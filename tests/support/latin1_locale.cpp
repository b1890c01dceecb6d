/*
 * Builds the locale once per process, on first use, into a static temporary directory; later calls
 * return the remembered path or "".
 */
#include "support/latin1_locale.h"

#include <cstdlib>

#include "support/temp_files.h"

namespace cvx::test {

const std::string& latin1_locale_path() {
  static TempDir dir;
  static const std::string path = [] {
    std::string command = "localedef -i en_US -f ISO-8859-1 '" + dir / latin1_locale + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 ? dir.path : std::string();
  }();
  return path;
}

}  // namespace cvx::test
